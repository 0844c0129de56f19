// Keplerian initial states: closed-form special cases and the integrals of the
// two-body problem recovered from the state.
#include "pramutik/orbit/kepler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/support/earth.hpp"
#include "tests/support/extended_compare.hpp"

namespace pramutik {

namespace {

constexpr extended pi = std::numbers::pi_v<extended>;

extended Dot(const Vector3& a, const Vector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
extended Norm(const Vector3& a) { return std::sqrt(Dot(a, a)); }
Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The angle reduced to (-pi, pi].
extended Reduced(extended x) { return std::remainder(x, 2.0L * pi); }

// The catalogue for the shipped model, as the batch program's run state holds it.
class KeplerTest : public ::testing::Test {
protected:
    void SetUp() override {
        run.keplerMu = earth::JGM3().mu;
        for (int v = 1; v <= TestOrbitCount; ++v) {
            const KeplerElements k = TestOrbitElements(v, earth::JGM3().re);
            run.testA[v] = k[0], run.testE[v] = k[1], run.testIncl[v] = k[2];
        }
    }
    struct {
        extended keplerMu = 0;
        extended testA[TestOrbitCount + 1] = {}, testE[TestOrbitCount + 1] = {}, testIncl[TestOrbitCount + 1] = {};
    } run;
};

TEST(SolveKepler, CircularOrbitGivesTheMeanAnomalyItself) {
    for (extended M : {0.0L, 0.5L, 3.0L, -2.0L, 100.0L}) EXPECT_EQ(SolveKepler(0.0L, M), M) << Show(M);
}

// The residual of Kepler's equation is at the rounding level of E; a mean
// anomaly far outside one turn (where the absolute tolerance is below one unit
// in the last place of E) still ends at the iteration limit with a root.
TEST(SolveKepler, SolvesKeplersEquation) {
    for (extended e : {0.001L, 0.2L, 0.7L, 0.95L}) {
        for (int deg = 0; deg < 360; deg += 7) {
            const extended M = rad * deg;
            const extended E = SolveKepler(e, M);
            EXPECT_EXT_NEAR(E - e * std::sin(E) - M, 0.0L, 1e-18L) << "e " << Show(e) << " M " << deg;
        }
        for (extended M : {1e4L, 1e6L, -3e7L}) {
            const extended E = SolveKepler(e, M);
            EXPECT_EXT_NEAR(E - e * std::sin(E) - M, 0.0L, 8.0L * std::fabs(M) * 1.1e-19L)
                << "e " << Show(e) << " M " << Show(M);
        }
    }
}

TEST_F(KeplerTest, CircularOrbitHasCircularSpeedAndNoRadialMotion) {
    const extended a = run.testA[1];
    Vector3 r, v;
    KeplerToState(run.keplerMu, {a, 0.0L, 51.2L}, {30.0L, 40.0L, 123.0L}, r, v);
    EXPECT_EXT_REL(Norm(r), a, 1e-18L);
    EXPECT_EXT_REL(Norm(v), std::sqrt(run.keplerMu / a), 1e-18L);
    EXPECT_EXT_NEAR(Dot(r, v) / (Norm(r) * Norm(v)), 0.0L, 1e-18L);
}

// M = 0 is the pericentre: r = a (1 - e), no radial motion, the speed of the
// vis-viva law there.
TEST_F(KeplerTest, ZeroMeanAnomalyIsThePericentre) {
    for (int variant = 1; variant <= TestOrbitCount; ++variant) {
        const extended a = run.testA[variant], e = run.testE[variant];
        EXPECT_EQ(SolveKepler(e, 0.0L), 0.0L);
        Vector3 r, v;
        KeplerToState(run.keplerMu, {a, e, run.testIncl[variant]}, {200.0L, 75.0L, 0.0L}, r, v);
        EXPECT_EXT_REL(Norm(r), a * (1.0L - e), 1e-18L) << "variant " << variant;
        EXPECT_EXT_REL(Norm(v), std::sqrt(run.keplerMu / (a * (1.0L - e * e))) * (1.0L + e), 1e-18L)
            << "variant " << variant;
        EXPECT_EXT_NEAR(Dot(r, v) / (Norm(r) * Norm(v)), 0.0L, 1e-18L) << "variant " << variant;
    }
}

// In the equator with all angles zero the pericentre lies on the x axis and the
// motion starts along y.
TEST_F(KeplerTest, AllAnglesZeroInTheEquator) {
    const extended a = run.testA[6], e = run.testE[6];
    Vector3 r, v;
    KeplerToState(run.keplerMu, {a, e, 0.0L}, {0.0L, 0.0L, 0.0L}, r, v);
    EXPECT_EXT_ULPS(r[0], a * (1.0L - e), 1);
    EXPECT_EQ(r[1], 0.0L);
    EXPECT_EQ(r[2], 0.0L);
    EXPECT_EQ(v[0], 0.0L);
    EXPECT_EXT_ULPS(v[1], std::sqrt(run.keplerMu / ((1.0L - e * e) * a)) * (1.0L + e), 2);
    EXPECT_EQ(v[2], 0.0L);
}

// The true anomaly from the one-argument arctangent of tan(v - E) must lie in
// the half-turn of E. For e = 0.7 |v - E| reaches about 0.841 rad; the direction
// of the position in the orbital plane is checked against the half-angle formula
// all round the orbit, including both sides of the apocentre.
TEST_F(KeplerTest, TrueAnomalyStaysInTheHalfTurnOfTheEccentricAnomaly) {
    const extended a = run.testA[6], e = 0.7L;
    extended largest = 0;
    for (int tenth = 0; tenth < 3600; ++tenth) {
        const extended Mdeg = tenth / 10.0L;
        const extended E = SolveKepler(e, rad * Mdeg);
        const extended vTrue = 2.0L * std::atan2(std::sqrt(1.0L + e) * std::sin(E / 2.0L),
                                                 std::sqrt(1.0L - e) * std::cos(E / 2.0L));
        largest = std::fmax(largest, std::fabs(Reduced(vTrue - E)));
        Vector3 r, v;
        KeplerToState(run.keplerMu, {a, e, 0.0L}, {0.0L, 0.0L, Mdeg}, r, v);
        EXPECT_EXT_NEAR(Reduced(std::atan2(r[1], r[0]) - vTrue), 0.0L, 1e-17L) << "M " << Show(Mdeg);
        EXPECT_EXT_REL(Norm(r), a * (1.0L - e * std::cos(E)), 1e-18L) << "M " << Show(Mdeg);
    }
    EXPECT_GT(largest, 0.835L);
    EXPECT_LT(largest, 0.845L);
}

// Two-body integrals recovered from the state: energy -mu/(2a), angular momentum
// sqrt(mu a (1 - e^2)) with its polar component giving cos i, the eccentricity
// vector's length e, and the node line at the angle Omega from the x axis.
// Angles beyond one turn and negative ones act through their sines and cosines.
TEST_F(KeplerTest, StateCarriesTheTwoBodyIntegrals) {
    const KeplerAngles angleCases[] = {
        {0.0L, 0.0L, 0.0L}, {17.0L, 250.0L, 359.0L}, {359.0L, 359.0L, 180.0L},
        {123.0L, 45.0L, 271.0L}, {-40.0L, 725.0L, 1000.0L},
    };
    const extended mu = run.keplerMu;
    for (int variant = 1; variant <= TestOrbitCount; ++variant) {
        const extended a = run.testA[variant], e = run.testE[variant], incl = run.testIncl[variant];
        for (const KeplerAngles& angles : angleCases) {
            Vector3 r, v;
            KeplerToState(run.keplerMu, {a, e, incl}, angles, r, v);
            const extended energy = Dot(v, v) / 2.0L - mu / Norm(r);
            const Vector3 hVec = Cross(r, v);
            const extended h = Norm(hVec);
            Vector3 eVec;
            const Vector3 vxh = Cross(v, hVec);
            for (int j = 0; j < 3; ++j) eVec[j] = vxh[j] / mu - r[j] / Norm(r);
            SCOPED_TRACE(::testing::Message() << "variant " << variant << " angles "
                                              << Show(angles[0]) << " " << Show(angles[1]) << " "
                                              << Show(angles[2]));
            EXPECT_EXT_REL(energy, -mu / (2.0L * a), 1e-17L);
            EXPECT_EXT_REL(h, std::sqrt(mu * a * (1.0L - e * e)), 1e-17L);
            EXPECT_EXT_NEAR(hVec[2] / h, std::cos(rad * incl), 1e-17L);
            EXPECT_EXT_NEAR(Norm(eVec), e, 1e-16L);
            // The ascending node lies along (cos Omega, sin Omega, 0) = z x h / |z x h|.
            const extended nNorm = std::hypot(hVec[0], hVec[1]);
            EXPECT_EXT_NEAR(-hVec[1] / nNorm, std::cos(rad * angles[0]), 1e-17L);
            EXPECT_EXT_NEAR(hVec[0] / nNorm, std::sin(rad * angles[0]), 1e-17L);
        }
    }
}

} // namespace

} // namespace pramutik
