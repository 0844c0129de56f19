// The tesseral correction against numerical integrations in rotating fields,
// its velocity against the time derivative of its position, its zero for
// fields without tesseral terms, and its element conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "pramutik/base/error.hpp"
#include "pramutik/convert/conversion.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/model/two_centre.hpp"
#include "pramutik/corrections/tesseral_correction.hpp"
#include "tests/support/earth.hpp"
#include "tests/support/reference_motion.hpp"
#include "tests/pramutik/corrections/orbit_start.hpp"
#include "pramutik/integration/force_field.hpp"
#include "pramutik/integration/propagation.hpp"

namespace pramutik {

namespace {

using reference::degree;

// The shipped model with its coefficient table (tests/support/earth.hpp).
GravityModel Jgm3() { return earth::ShippedFullModel(); }

// The same model with its tesseral table cut to degree n (and order <= n).
GravityModel CutTo(GravityModel m, int n, int order) {
    for (std::size_t k = 1; k < m.tesseral.size(); ++k)
        if (m.tesseral[k].n > n || m.tesseral[k].m > order) m.tesseral[k].C = m.tesseral[k].S = 0;
    return m;
}

extended Distance(const Vector3& a, const Vector3& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// Integrates the field from the start, every `step` seconds for `days`, and
// returns the largest distance between the integrated position and the
// intermediate orbit, without (plain) and with the correction (corrected).
struct Residuals {
    extended plain = 0, corrected = 0;
};
Residuals Compare(const ForceField& field, const OrbitStart& s, const TesseralCorrection& tc, extended step,
                  extended days) {
    Propagator p;
    InitPropagator(p, field, IntegrationSettings{});
    OrbitState x = {s.r[0], s.r[1], s.r[2], s.v[0], s.v[1], s.v[2]};
    Residuals res;
    const long n = std::lround(days * 86400 / step);
    for (long k = 1; k <= n; ++k) {
        PropagationFailure failure;
        const extended t0 = (k - 1) * step;
        if (!AdvanceState(p, t0, step, x, failure)) {
            ADD_FAILURE() << failure.reason;
            return res;
        }
        const extended t = k * step;
        const EulerAngles at = AdvanceAngles(s.orbit, s.angles, t);
        Vector3 r, v, dr, dv;
        ElementsToState(s.orbit, at.l, at.g, at.h, r, v);
        TesseralCorrectionAt(tc, t, dr, dv);
        const Vector3 xr = {x[0], x[1], x[2]};
        const Vector3 rc = {r[0] + dr[0], r[1] + dr[1], r[2] + dr[2]};
        res.plain = std::max(res.plain, Distance(xr, r));
        res.corrected = std::max(res.corrected, Distance(xr, rc));
    }
    return res;
}

// A model whose zonal harmonics are those of the two centres (so that the
// intermediate orbit solves the axial part exactly) with the tesseral terms of
// JGM-3 up to degree and order n.
GravityModel TwoCentreZonalsWithTesseral(int n) {
    GravityModel m = CutTo(Jgm3(), n, n);
    for (int k = 1; k <= MaxDegree; ++k) m.J[k] = k <= TwoCentreDegrees ? m.twoCentreJ[k] : 0;
    return m;
}

// A low near-equatorial orbit (400 km, e = 1e-3, i = 3 degrees), whose
// pericentre turns by some 2 rad in 7 days.
OrbitStart LowNearEquatorialStart(const GravityModel& m) {
    return StartFromKepler(m, {m.re + 400, 1e-3, 3 * degree, 10 * degree, 80 * degree, 200 * degree});
}

// The tesseral terms to degree and order 8, Greenwich at 100 degrees at the start.
TesseralSettings DegreeEightSettings() {
    TesseralSettings set;
    set.degree = set.order = 8;
    set.greenwich0 = 100 * degree;
    return set;
}

TEST(TesseralCorrection, SectorialTwoTwoBesideTheTwoCentreZonalsIsNearlyExact) {
    // Only C22, S22 beside the zonals of the two centres: the intermediate
    // orbit is exact for the axial part, and the first-order theory leaves
    // the J2 x C22 coupling and the frozen ellipse, a few parts in 1e3 of the
    // (2, 2) effect, plus metres. One day, every 300 s.
    GravityModel m = TwoCentreZonalsWithTesseral(2);
    struct Case {
        int variant;
        extended minEffect; // km, the (2, 2) effect must be visible
    };
    for (const Case c : {Case{1, 0.05L}, Case{5, 0.05L}, Case{6, 1.0L}}) {
        SCOPED_TRACE("orbit " + std::to_string(c.variant));
        const OrbitStart s = CatalogueStart(m, c.variant);
        TesseralSettings set;
        set.degree = set.order = 2;
        const TesseralCorrection tc = MakeTesseralCorrection(m, s.orbit, s.angles, s.r, s.v, set);
        const ForceField field = MakeFullField(m, TwoCentreDegrees, 2, set.earthRate, 0);
        const Residuals res = Compare(field, s, tc, 300, 1);
        EXPECT_GT(res.plain, c.minEffect);
        EXPECT_LT(res.corrected, 0.004L * res.plain + 0.001L) << "plain " << double(res.plain);
    }
}

TEST(TesseralCorrection, MeetsItsTargetsOnADegreeEightFieldOverADay) {
    // JGM-3's tesseral terms to degree 8 beside the two-centre zonals, one day
    // every 300 s: the correction removes at least 99 percent of the effect
    // (measured: 99.8 to 99.9) for a low near-circular orbit, an eccentric one
    // and the near-resonant orbit 6 (near 2:1 with the Earth's rotation).
    GravityModel m = TwoCentreZonalsWithTesseral(8);
    for (int variant : {1, 5, 6}) {
        SCOPED_TRACE("orbit " + std::to_string(variant));
        const OrbitStart s = CatalogueStart(m, variant);
        TesseralSettings set;
        set.degree = set.order = 8;
        set.greenwich0 = 100 * degree;
        const TesseralCorrection tc = MakeTesseralCorrection(m, s.orbit, s.angles, s.r, s.v, set);
        const ForceField field = MakeFullField(m, TwoCentreDegrees, 8, set.earthRate, set.greenwich0);
        const Residuals res = Compare(field, s, tc, 300, 1);
        EXPECT_LT(res.corrected, 0.01L * res.plain) << "plain " << double(res.plain);
        EXPECT_LT(res.corrected, 0.02L);
        EXPECT_GT(tc.terms.size(), 0u);
    }
}

TEST(TesseralCorrection, StartOffsetTurnsWithThePericentreAndDrivesTheMeanMotionOverAWeek) {
    // A low near-equatorial orbit (400 km, e = 1e-3, i = 3 degrees), whose
    // pericentre turns by some 2 rad in 7 days, with JGM-3's tesseral terms to
    // degree 8 beside the two-centre zonals, every 600 s. The constant part of
    // the eccentricity vector's correction (the start's short-period offset)
    // has to turn with the pericentre, or a chord of the turned offset is
    // left; the start offset of a, which sets the mean motion, has to be taken
    // on the start's own ellipse, or an along-track drift is left. Measured:
    // plain 42.4 km; corrected 0.053 km; 0.113 km with the offset of a on the
    // mean ellipse; 1.62 km with the eccentricity offset carried as a line.
    const GravityModel m = TwoCentreZonalsWithTesseral(8);
    const OrbitStart s = LowNearEquatorialStart(m);
    TesseralSettings set = DegreeEightSettings();
    const TesseralCorrection tc = MakeTesseralCorrection(m, s.orbit, s.angles, s.r, s.v, set);
    EXPECT_GT(std::fabs(tc.ratePeri) * 7 * 86400, 1.5) << "the pericentre must turn far";
    const ForceField field = MakeFullField(m, TwoCentreDegrees, 8, set.earthRate, set.greenwich0);
    const Residuals res = Compare(field, s, tc, 600, 7);
    EXPECT_GT(res.plain, 1.0L);
    EXPECT_LT(res.corrected, 0.0018L * res.plain) << "plain " << double(res.plain);
}

TEST(TesseralCorrection, SampledPericentresAgreeWithTheFrozenOneAndCutTheirError) {
    // The same low near-equatorial orbit and field as above, the rates also
    // sampled in 8 directions of the pericentre (terms j L + k w - m lambda,
    // each at its own frequency): the e-dependent terms then follow the
    // turning pericentre. Both forms describe the same field, so they agree
    // to the frozen form's own error, and the sampled one is closer.
    const GravityModel m = TwoCentreZonalsWithTesseral(8);
    const OrbitStart s = LowNearEquatorialStart(m);
    TesseralSettings set = DegreeEightSettings();
    const TesseralCorrection frozen = MakeTesseralCorrection(m, s.orbit, s.angles, s.r, s.v, set);
    set.pericentres = 8;
    const TesseralCorrection turning = MakeTesseralCorrection(m, s.orbit, s.angles, s.r, s.v, set);
    EXPECT_EQ(turning.pericentres, 8);
    int withK = 0;
    for (const TesseralSeriesTerm& t : turning.terms) withK += t.k != 0;
    EXPECT_GT(withK, 0) << "terms in the pericentre must be kept";
    const ForceField field = MakeFullField(m, TwoCentreDegrees, 8, set.earthRate, set.greenwich0);
    const Residuals a = Compare(field, s, frozen, 600, 7), b = Compare(field, s, turning, 600, 7);
    EXPECT_LT(b.corrected, a.corrected);
    for (extended t : {3600.0L, 86400.0L, 6.0e5L}) {
        Vector3 r1, v1, r2, v2;
        TesseralCorrectionAt(frozen, t, r1, v1);
        TesseralCorrectionAt(turning, t, r2, v2);
        EXPECT_LT(Distance(r1, r2), 0.2L) << "t = " << double(t);
    }
}

TEST(TesseralCorrection, CorrectionsBuiltOnManyThreadsAtOnceAreThoseBuiltAlone) {
    // Several threads build corrections at once, as study does (FFTW's planner
    // is shared); each is the same to the bit as the one built alone.
    const GravityModel m = CutTo(Jgm3(), 12, 12);
    const OrbitStart s = CatalogueStart(m, 1);
    TesseralSettings set;
    set.degree = set.order = 12;
    set.threads = 1;
    const TesseralCorrection alone = MakeTesseralCorrection(m, s.orbit, s.angles, s.r, s.v, set);
    std::vector<TesseralCorrection> built(6);
    std::vector<std::thread> pool;
    for (auto& b : built) pool.emplace_back([&] { b = MakeTesseralCorrection(m, s.orbit, s.angles, s.r, s.v, set); });
    for (auto& t : pool) t.join();
    for (const TesseralCorrection& b : built) {
        ASSERT_EQ(b.terms.size(), alone.terms.size());
        for (std::size_t n = 0; n < b.terms.size(); ++n)
            for (int q = 0; q < 6; ++q) {
                EXPECT_EQ(b.terms[n].re[q], alone.terms[n].re[q]);
                EXPECT_EQ(b.terms[n].im[q], alone.terms[n].im[q]);
            }
    }
}

TEST(TesseralCorrection, VelocityIsTheTimeDerivativeOfThePosition) {
    // Five-point difference quotient with h = 0.5 s: truncation h^4 w^4/30 of
    // a term of frequency w, below 1e-7 relative up to the highest harmonics
    // kept (about 70 n for orbit 1, 0.07 rad/s); rounding: dr is a difference of
    // two positions of up to 43000 km held in double, about 1e-11 km, which the
    // quotient turns into 4e-11 km/s. Near-circular, eccentric and
    // near-resonant orbits, at the start and later.
    const GravityModel m = CutTo(Jgm3(), 20, 20);
    for (int variant : {1, 4, 6}) {
        const OrbitStart s = CatalogueStart(m, variant);
        TesseralSettings set;
        set.degree = set.order = 20;
        set.greenwich0 = 250 * degree;
        set.startTime = 1000;
        const TesseralCorrection tc = MakeTesseralCorrection(m, s.orbit, s.angles, s.r, s.v, set);
        for (extended t : {1000.0L, 4321.5L, 86400.0L, 6.0e5L}) {
            SCOPED_TRACE("orbit " + std::to_string(variant) + ", t = " + std::to_string(double(t)));
            const extended h = 0.5L;
            Vector3 r[5], v[5];
            for (int k = 0; k < 5; ++k) TesseralCorrectionAt(tc, t + (k - 2) * h, r[k], v[k]);
            const Vector3& r0 = r[2];
            const Vector3& v0 = v[2];
            double scale = 0;
            for (int c = 0; c < 3; ++c) scale = std::max(scale, std::fabs(double(v0[c])));
            for (int c = 0; c < 3; ++c) {
                const double quotient =
                    double((8 * (r[3][c] - r[1][c]) - (r[4][c] - r[0][c])) / (12 * h));
                EXPECT_NEAR(double(v0[c]), quotient, 1e-6 * scale + 5e-11);
            }
            if (t == set.startTime) {
                for (int c = 0; c < 3; ++c) EXPECT_EQ(r0[c], 0.0L) << "the correction starts at zero";
            }
        }
    }
}

TEST(TesseralCorrection, PositionAloneIsThePositionOfTheFullCorrection) {
    // The positions-only evaluation forms the same sums in the same order and
    // the same Kepler positions without their derivatives: the same dr to a
    // few ulps of the positions (1e-11 km), with the pericentre frozen and
    // sampled, at the start and over a week.
    const GravityModel m = CutTo(Jgm3(), 20, 20);
    for (int pericentres : {1, 8}) {
        for (int variant : {1, 4, 6}) {
            const OrbitStart s = CatalogueStart(m, variant);
            TesseralSettings set;
            set.degree = set.order = 20;
            set.pericentres = pericentres;
            set.greenwich0 = 250 * degree;
            const TesseralCorrection tc = MakeTesseralCorrection(m, s.orbit, s.angles, s.r, s.v, set);
            for (extended t : {0.0L, 4321.5L, 86400.0L, 6.0e5L}) {
                SCOPED_TRACE("orbit " + std::to_string(variant) + ", pericentres " + std::to_string(pericentres) +
                             ", t = " + std::to_string(double(t)));
                Vector3 dr, dv, alone;
                TesseralCorrectionAt(tc, t, dr, dv);
                TesseralPositionCorrectionAt(tc, t, alone);
                EXPECT_LT(Distance(dr, alone), 1e-11L);
                if (t == 0) {
                    EXPECT_EQ(Distance(alone, {0, 0, 0}), 0.0L);
                }
            }
        }
    }
}

TEST(TesseralCorrection, IsExactlyZeroWithoutTesseralTerms) {
    // A zonal-only model (the table empty) and a table of zeros: no term, and
    // zero corrections at any time (not a difference of two equal states).
    GravityModel zonal = Jgm3();
    zonal.tesseral.clear();
    zonal.tesseralLoaded = false;
    const GravityModel zeros = CutTo(Jgm3(), 0, 0);
    for (const GravityModel* m : {static_cast<const GravityModel*>(&zonal), &zeros}) {
        const OrbitStart s = CatalogueStart(*m, 1);
        const TesseralCorrection tc = MakeTesseralCorrection(*m, s.orbit, s.angles, s.r, s.v, {});
        EXPECT_TRUE(tc.terms.empty());
        for (extended t : {0.0L, 5000.0L, 6.0e5L}) {
            Vector3 dr, dv;
            TesseralCorrectionAt(tc, t, dr, dv);
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(dr[c], 0.0L);
                EXPECT_EQ(dv[c], 0.0L);
            }
        }
    }
}

TEST(TesseralCorrection, ZonalOnlyFieldLeavesTheIntermediateOrbitUnchanged) {
    // Against an integration of the two-centre field itself, the correction of
    // a model without tesseral terms keeps the residual at the integration's
    // own level (the intermediate orbit is exact there).
    GravityModel m = Jgm3();
    m.tesseral.clear();
    const OrbitStart s = CatalogueStart(m, 3);
    const TesseralCorrection tc = MakeTesseralCorrection(m, s.orbit, s.angles, s.r, s.v, {});
    const Residuals res = Compare(MakeTwoCentreField(m), s, tc, 600, 0.25L);
    EXPECT_EQ(res.corrected, res.plain);
    EXPECT_LT(res.plain, 1e-9L);
}

TEST(TesseralCorrection, NonsingularElementsReturnTheirState) {
    const double mu = double(Jgm3().mu);
    for (int variant = 1; variant <= 6; ++variant) {
        const GravityModel& m = Jgm3();
        const OrbitStart s = CatalogueStart(m, variant);
        const NonsingularElements E = OsculatingNonsingular(mu, s.r, s.v);
        double r[3], v[3];
        NonsingularToState(mu, E, r, v);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(r[c], double(s.r[c]), 1e-11 * E.a);
            EXPECT_NEAR(v[c], double(s.v[c]), 1e-14 * E.a);
        }
        EXPECT_NEAR(std::hypot(E.ex, E.ey), double(earth::testOrbits[variant - 1].e), 1e-12);
        EXPECT_NEAR(E.i, double(earth::testOrbits[variant - 1].inclDeg * degree), 1e-13);
    }
}

TEST(TesseralCorrection, RefusesSettingsOutsideItsDomain) {
    const GravityModel& m = Jgm3();
    const OrbitStart s = CatalogueStart(m, 1);
    auto codeOf = [&](TesseralSettings set, const Vector3& r, const Vector3& v) {
        try {
            MakeTesseralCorrection(m, s.orbit, s.angles, r, v, set);
        } catch (const Error& e) {
            return std::string(ErrorCodeName(e.code()));
        }
        return std::string("no error");
    };
    struct Case {
        int degree, order, samples;
        double tolerance;
        int pericentres = 1;
    };
    for (const Case c : {Case{70, 0, 0, 1e-5}, Case{70, 71, 0, 1e-5}, Case{5, 6, 0, 1e-5}, Case{0, 0, 0, 1e-5},
                         Case{70, 70, 0, 0}, Case{70, 70, 1000, 1e-5}, Case{70, 70, 32, 1e-5},
                         Case{70, 70, 0, 1e-5, 0}, Case{70, 70, 0, 1e-5, 6}, Case{70, 70, 0, 1e-5, 128}}) {
        TesseralSettings set;
        set.degree = c.degree;
        set.order = c.order;
        set.samples = c.samples;
        set.tolerance = c.tolerance;
        set.pericentres = c.pericentres;
        EXPECT_EQ(codeOf(set, s.r, s.v), "InvalidArgument")
            << c.degree << " " << c.order << " " << c.samples << " " << c.pericentres;
    }
    EXPECT_EQ(codeOf({}, {7000, 0, 0}, {0, 7.5L, 0}), "Equatorial");
    EXPECT_EQ(codeOf({}, {7000, 0, 0}, {0, 7.0L, 11}), "NotBound");
    EXPECT_EQ(codeOf({}, {7000, 0, 0}, {0, 1.0L, 1}), "Collision");
}

} // namespace

} // namespace pramutik
