// The fast evaluation path against the extended one: the double state on
// reduced angles stays within the bound of fast_state.hpp's error analysis
// (30 units of 2^-53 of the orbit's size in the position, of its speed over
// |cos i| in the velocity, and the extended angles' own rounding, 4 |l| a 2^-64)
// at random times over 7 days for the six catalogue orbits, and the
// reduction of the angles is exact to the rounding of the extended angle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pramutik/base/error.hpp"
#include "pramutik/convert/conversion.hpp"
#include "pramutik/convert/fast_state.hpp"
#include "pramutik/convert/orbit_state.hpp"
#include "tests/support/earth.hpp"
#include "tests/support/extended_compare.hpp"
#include "tests/support/reference_motion.hpp"

namespace pramutik {

namespace {

using reference::degree;

const earth::Constants jgm3 = earth::JGM3();
constexpr extended u53 = 0x1p-53L; // the unit roundoff of double
constexpr extended kappa = 30;     // roundings of the analysis

struct Case {
    EulerOrbit orbit;
    EulerAngles angles;
    extended rMax = 0; // km, apocentre distance
    extended vMax = 0; // km/s, speed at pericentre
};

Case CatalogueCase(const earth::TestOrbit& co) {
    Case k;
    const extended a = co.aOverRe * jgm3.re;
    reference::Kepler kep{a, co.e, co.inclDeg * degree, 123 * degree, 45 * degree, 67 * degree};
    Vector3 r, v;
    reference::KeplerState(kep, jgm3.mu, r, v);
    FillOrbitConstants(k.orbit, jgm3.mu, jgm3.re, jgm3.c, jgm3.sigma);
    k.orbit = OrbitOfState(k.orbit, {r, v}, k.angles);
    k.rMax = a * (1 + co.e);
    k.vMax = std::sqrt(jgm3.mu / a * (1 + co.e) / (1 - co.e));
    return k;
}

extended Distance(const Vector3& a, const Vector3& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

TEST(FastState, StaysWithinTheBoundOfTheExtendedStateOverSevenDays) {
    std::mt19937_64 random(20261225);
    std::uniform_real_distribution<double> days(0, 7);
    for (const earth::TestOrbit& co : earth::testOrbits) {
        const Case k = CatalogueCase(co);
        SCOPED_TRACE("catalogue orbit a/re " + Show(co.aOverRe) + " e " + Show(co.e));
        const FastOrbit fast = NarrowOrbit(k.orbit);
        const extended lMax = std::fabs(k.angles.l) + 7 * 86400 * k.orbit.nL;
        const extended rBound = kappa * k.rMax * u53 + 4 * lMax * k.orbit.a * 0x1p-64L;
        const extended vBound = kappa * k.vMax * u53 / std::sqrt(1 - k.orbit.s * k.orbit.s);
        ASSERT_LE(rBound, 1e-9L); // the analysis' bound within the path's promise
        extended drMax = 0, dvMax = 0;
        for (int i = 0; i < 300; ++i) {
            const extended dt = static_cast<extended>(days(random)) * 86400;
            const EulerAngles at = AdvanceAngles(k.orbit, k.angles, dt);
            Vector3 r, v, rf, vf;
            ElementsToState(k.orbit, at.l, at.g, at.h, r, v);
            ASSERT_TRUE(FastElementsToState(fast, at.l, at.g, at.h, rf, vf));
            drMax = std::fmax(drMax, Distance(rf, r));
            dvMax = std::fmax(dvMax, Distance(vf, v));
        }
        std::printf("a/re %.1Lf: largest |dr| %.2Le km (bound %.2Le), |dv| %.2Le km/s (bound %.2Le)\n",
                    co.aOverRe, drMax, rBound, dvMax, vBound);
        EXPECT_LE(drMax, rBound);
        EXPECT_LE(dvMax, vBound);
        // Not exact either: a fast path that fell back on the extended one
        // would give no difference at all.
        EXPECT_GT(drMax, 0);
    }
}

TEST(FastState, CheckedCallChoosesThePathAndRefusesAnglesBeyondTheReduction) {
    const Case k = CatalogueCase(earth::testOrbits[0]);
    const EulerAngles at = AdvanceAngles(k.orbit, k.angles, 3 * 86400.0L);
    const StateVector exact = StateOfOrbit(k.orbit, at, Precision::extended);
    const StateVector plain = StateOfOrbit(k.orbit, at);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(exact.position[c], plain.position[c]);
    const StateVector fast = StateOfOrbit(k.orbit, at, Precision::fast);
    EXPECT_LE(Distance(fast.position, exact.position), 2 * kappa * k.rMax * u53);
    EXPECT_GT(Distance(fast.position, exact.position), 0);
    const StateVector later = StateAfter(k.orbit, k.angles, 3 * 86400.0L, Precision::fast);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(later.position[c], fast.position[c]);

    for (const extended bad : {0x1p34L, -0x1p33L, static_cast<extended>(NAN)}) {
        EulerAngles far = at;
        far.h = bad;
        try {
            StateOfOrbit(k.orbit, far, Precision::fast);
            ADD_FAILURE() << "an angle of " << Show(bad) << " rad was accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::InvalidArgument) << e.what();
        }
    }
}

// The reduced angle of x + 2 pi k is that of x for whole turns k up to 2^30,
// to the rounding of the extended sum (|x + 2 pi k| 2^-64), and lies in
// [-pi, pi).
TEST(FastState, ReductionRemovesWholeTurnsExactly) {
    const extended twoPi = 2 * reference::pi;
    for (const extended x : {0.0L, 0.5L, -3.0L, 3.1415926535L, -3.1415926535L, 1e-12L}) {
        for (const extended k : {1.0L, -7.0L, 1000.0L, 123456.0L, -1048575.0L, 1073741823.0L}) {
            const extended y = x + k * twoPi;
            const extended reduced = ReduceAngle(y);
            SCOPED_TRACE("x = " + Show(x) + ", k = " + Show(k));
            // y is x + 2 pi k to the roundings of the product, the sum and 2 pi
            // itself (each within |y| 2^-64); the reduction adds one more.
            const extended tolerance = 4 * std::fabs(y) * 0x1p-64L + 0x1p-64L;
            EXPECT_EXT_NEAR(reduced, x, tolerance);
            EXPECT_GE(reduced, -reference::pi);
            EXPECT_LT(reduced, reference::pi);
        }
    }
    // The half-open interval at its ends.
    EXPECT_LT(ReduceAngle(reference::pi), 0);
    EXPECT_EXT_NEAR(ReduceAngle(-reference::pi), -reference::pi, 0x1p-62L);
}

// The whole number of turns is nearbyint's (ties to even): the same bits as
// the reduction with the library's rounding, at random angles and where
// x / (2 pi) is exactly half-way between two whole numbers.
TEST(FastState, ReductionRoundsTheTurnsAsNearbyint) {
    constexpr extended twoPiHead = 6.2831853069365024566650390625L;
    constexpr extended twoPiTail = 2.43084020260247704059005768394e-10L;
    constexpr extended pi = 3.14159265358979323846264338328L;
    const auto withLibrary = [&](extended x) {
        const extended k = std::nearbyint(x * (1 / (2 * pi)));
        extended r = (x - k * twoPiHead) - k * twoPiTail;
        if (r >= pi) r -= 2 * pi;
        if (r < -pi) r += 2 * pi;
        return r;
    };
    std::vector<extended> xs;
    unsigned long long state = 12345;
    const auto next = [&state] { return (state = state * 6364136223846793005ULL + 1442695040888963407ULL) >> 11; };
    for (int i = 0; i < 20000; ++i) {
        const extended u = static_cast<extended>(next()) * 0x1p-53L; // [0, 1)
        xs.push_back((u - 0.5L) * 0x1p34L * (i % 3 == 0 ? 1e-6L : 1)); // to 2^33 rad
        // near a half turn count: (k + 1/2) 2 pi and its neighbours
        const extended y = std::floor((u - 0.5L) * 1e6L) + 0.5L;
        extended x = y * (2 * pi);
        for (int j = 0; j < 4; ++j, x = std::nextafter(x, 1e30L)) xs.push_back(x);
    }
    int halves = 0;
    for (const extended x : xs) {
        const extended y = x * (1 / (2 * pi));
        halves += y - std::floor(y) == 0.5L;
        const extended a = ReduceAngle(x), b = withLibrary(x);
        ASSERT_EQ(std::memcmp(&a, &b, 10), 0) << "x = " << Show(x);
    }
    EXPECT_GT(halves, 100); // the ties were there
}

} // namespace

} // namespace pramutik
