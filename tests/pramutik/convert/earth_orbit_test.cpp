// The conversions on real intermediate orbits of the Earth (c and sigma from the
// J2 and J3 of the shipped JGM-3 model): the state comes back from its own angles, and a state
// made from angles advanced in time is a true solution of the two-centre
// problem, since it keeps the three integrals of the orbit and its velocity is
// the time derivative of its position.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fenv.h>

#include "pramutik/convert/conversion.hpp"
#include "tests/support/earth.hpp"
#include "tests/support/extended_compare.hpp"
#include "tests/support/reference_motion.hpp"

namespace pramutik {

namespace {

using reference::degree;
using reference::pi;

// The shipped model's Earth (tests/support/earth.hpp).
const earth::Constants jgm3 = earth::JGM3();
const extended mu = jgm3.mu;  // km^3/s^2
const extended re = jgm3.re;  // km

// node, argument of pericentre, mean anomaly in whole degrees, as the
// experiments draw them; the apsides M = 0 and 180 included.
struct AngleSet {
    int node, peri, M;
};

const AngleSet kAngles[] = {
    {30, 20, 50}, {200, 300, 100}, {359, 123, 250}, {0, 0, 0},
    {77, 211, 180}, {145, 75, 359}, {268, 90, 1}, {5, 270, 179},
};

struct Case {
    EulerOrbit orbit;
    Vector3 r0, v0;
    extended l, g, h;
    std::string name;
};

// The Keplerian state of a catalogue orbit, converted to its intermediate orbit.
Case MakeCase(const earth::TestOrbit& co, const AngleSet& as) {
    Case k;
    reference::Kepler kep{co.aOverRe * re, co.e, co.inclDeg * degree, as.node * degree,
                          as.peri * degree, as.M * degree};
    reference::KeplerState(kep, mu, k.r0, k.v0);
    k.orbit.mu = mu;
    k.orbit.re = re;
    k.orbit.c = jgm3.c;
    k.orbit.sigma = jgm3.sigma;
    StateToElements(k.r0, k.v0, k.orbit, k.l, k.g, k.h);
    char name[96];
    std::snprintf(name, sizeof name, "a/re %.1Lf e %.3Lf i %.1Lf, angles %d %d %d", co.aOverRe, co.e,
                  co.inclDeg, as.node, as.peri, as.M);
    k.name = name;
    return k;
}

template <class F>
void ForEachCase(F f) {
    for (const earth::TestOrbit& co : earth::testOrbits)
        for (const AngleSet& as : kAngles) {
            const Case k = MakeCase(co, as);
            SCOPED_TRACE(k.name);
            f(k);
        }
}

// The state dt seconds after the case's own, the angles moved by AdvanceAngles.
void StateAt(const Case& k, extended dt, Vector3& r, Vector3& v) {
    const EulerAngles now = AdvanceAngles(k.orbit, {k.l, k.g, k.h}, dt);
    ElementsToState(k.orbit, now.l, now.g, now.h, r, v);
}

TEST(EarthOrbit, StateToElementsStoresTheIntegralsOfTheState) {
    // Against the potential summed over the two complex-conjugate centres.
    ForEachCase([](const Case& k) {
        const reference::Integrals in =
            reference::IntegralsOf(k.r0, k.v0, mu, k.orbit.c, k.orbit.sigma);
        EXPECT_EXT_REL(k.orbit.energyInt, in.energy, 1e-17L);
        EXPECT_EXT_REL(k.orbit.thirdInt, in.third, 1e-17L);
        EXPECT_EXT_NEAR(k.orbit.areaInt, in.area, 1e-17L * std::sqrt(-in.third));
        EXPECT_LT(k.orbit.energyInt, 0);
        EXPECT_LT(k.orbit.thirdInt, 0);
    });
}

TEST(EarthOrbit, RoundTripReproducesTheState) {
    extended worstR = 0, worstV = 0;
    ForEachCase([&](const Case& k) {
        Vector3 r, v;
        ElementsToState(k.orbit, k.l, k.g, k.h, r, v);
        const extended dr = reference::Distance(r, k.r0);
        const extended dv = reference::Distance(v, k.v0);
        worstR = std::max(worstR, dr);
        worstV = std::max(worstV, dv);
        // Positions of 7000 to 43000 km; near the apsides and the extreme latitudes
        // the angles come from cosines alone and lose some digits (1e-11 km seen).
        EXPECT_EXT_NEAR(dr, 0, 1e-10L);
        EXPECT_EXT_NEAR(dv, 0, 1e-12L);
    });
    std::printf("round trip: largest position difference %.3Le km, velocity %.3Le km/s\n",
                worstR, worstV);
}

TEST(EarthOrbit, MotionKeepsTheThreeIntegrals) {
    extended worst[3] = {0, 0, 0};
    ForEachCase([&](const Case& k) {
        const EulerOrbit& o = k.orbit;
        for (const extended dt : {1.0L, 600.0L, 3600.0L, 86400.0L, 10 * 86400.0L, 500 * 86400.0L}) {
            SCOPED_TRACE("dt = " + Show(dt) + " s");
            Vector3 r, v;
            StateAt(k, dt, r, v);
            const reference::Integrals in = reference::IntegralsOf(r, v, mu, o.c, o.sigma);
            const extended dE = std::fabs(in.energy / o.energyInt - 1);
            const extended dT = std::fabs(in.third / o.thirdInt - 1);
            const extended dA = std::fabs(in.area - o.areaInt) / std::sqrt(-o.thirdInt);
            worst[0] = std::max(worst[0], dE);
            worst[1] = std::max(worst[1], dT);
            worst[2] = std::max(worst[2], dA);
            // Relative to the size of each integral (for the area integral, the
            // total angular momentum): rounding level of sums of a few terms, and
            // far below the J2 part of the energy (1e-3) that an error of the
            // series would show.
            EXPECT_LT(dE, 1e-16L);
            EXPECT_LT(dT, 1e-16L);
            EXPECT_LT(dA, 1e-17L);
        }
    });
    std::printf("integrals along the orbit: largest relative change energy %.2Le, third %.2Le, "
                "area %.2Le\n", worst[0], worst[1], worst[2]);
}

TEST(EarthOrbit, VelocityIsTheTimeDerivativeOfPosition) {
    // Fourth-order central difference: (8 (r(t+h) - r(t-h)) - (r(t+2h) - r(t-2h)))/(12 h).
    // Its truncation error is about (n h)^4 v/30: with h = 0.5 s and angular rates
    // n up to 1.2e-3 rad/s (the lowest orbit, and the pericentre of e = 0.7) that
    // is 3e-14 km/s; the rounding of positions (about 1e-14 km) adds about 3e-14 km/s.
    // Later times are kept within two days: there l reaches 190 rad, and the
    // rounding of the angles themselves (4e-17 rad, 3e-13 km) enters the quotient
    // as 1e-12 km/s, a property of the time argument and not of the conversion.
    const extended hStep = 0.5L;
    extended worst = 0;
    ForEachCase([&](const Case& k) {
        for (const extended t : {0.0L, 1234.5L, 86400.0L, 2 * 86400.0L}) {
            SCOPED_TRACE("t = " + Show(t) + " s");
            Vector3 r[5], v[5];
            for (int j = -2; j <= 2; ++j) StateAt(k, t + j * hStep, r[j + 2], v[j + 2]);
            Vector3 diff;
            for (int c = 0; c < 3; ++c)
                diff[c] = (8 * (r[3][c] - r[1][c]) - (r[4][c] - r[0][c])) / (12 * hStep);
            const extended dv = reference::Distance(diff, v[2]);
            worst = std::max(worst, dv);
            EXPECT_EXT_NEAR(dv, 0, 1e-12L);
        }
    });
    std::printf("velocity against the difference quotient: largest difference %.3Le km/s\n",
                worst);
}

TEST(EarthOrbit, AnglesBeyondOneTurnGiveTheSameState) {
    ForEachCase([](const Case& k) {
        Vector3 r0, v0;
        ElementsToState(k.orbit, k.l, k.g, k.h, r0, v0);
        for (const int turns : {1, -1, 7}) {
            SCOPED_TRACE(turns);
            const extended t = turns * 2 * pi;
            Vector3 r, v;
            ElementsToState(k.orbit, k.l + t, k.g - t, k.h + t, r, v);
            EXPECT_EXT_NEAR(reference::Distance(r, r0), 0, 1e-11L);
            EXPECT_EXT_NEAR(reference::Distance(v, v0), 0, 1e-14L);
        }
    });
}

TEST(EarthOrbit, ARecordOfAnotherOrbitIsRebuiltCompletely) {
    // A record that held variant 6 gives, for a state of variant 1, exactly what a
    // fresh record gives: nothing of the old orbit but mu, c, sigma is read.
    const Case fresh = MakeCase(earth::testOrbits[0], kAngles[1]);
    Case reused = MakeCase(earth::testOrbits[5], kAngles[2]);
    extended l = 0, g = 0, h = 0;
    StateToElements(fresh.r0, fresh.v0, reused.orbit, l, g, h);
    EXPECT_EQ(l, fresh.l);
    EXPECT_EQ(g, fresh.g);
    EXPECT_EQ(h, fresh.h);
    // The record is a run of reals (the 83 fields and the unused element 0 of
    // each series array).
    constexpr int n = sizeof(EulerOrbit) / sizeof(extended);
    static_assert(n * sizeof(extended) == sizeof(EulerOrbit));
    const extended* a = &fresh.orbit.mu;
    const extended* b = &reused.orbit.mu;
    for (int j = 0; j < n; ++j) EXPECT_EQ(a[j], b[j]) << "real " << j;
}

TEST(EarthOrbit, KeplerLimitThroughTheConstruction) {
    // With c = 0 the construction gives the two-body ellipse, and the angles are
    // the mean anomaly, the argument of pericentre + pi/2 and the node - pi/2.
    for (const earth::TestOrbit& co : earth::testOrbits) {
        reference::Kepler kep{co.aOverRe * re, co.e, co.inclDeg * degree, 33 * degree, 44 * degree,
                              55 * degree};
        Vector3 r0, v0;
        reference::KeplerState(kep, mu, r0, v0);
        EulerOrbit o;
        o.mu = mu;
        o.re = re;
        extended l = 0, g = 0, h = 0;
        StateToElements(r0, v0, o, l, g, h);
        SCOPED_TRACE("a/re = " + Show(co.aOverRe));
        // e comes from sqrt(1 - q) with q = 1 - e^2 from the integrals, so it carries
        // a relative error of about rounding/e^2 (5e-14 for e = 0.001), and so do l
        // and g separately; their sum, the mean argument of latitude, does not.
        const extended split = 4 * std::ldexp(1.0L, -64) / (co.e * co.e);
        EXPECT_EXT_NEAR(reference::Wrapped(l - kep.M), 0, 1e-15L + split);
        EXPECT_EXT_NEAR(reference::Wrapped(g - (kep.peri + pi / 2)), 0, 1e-15L + split);
        EXPECT_EXT_NEAR(reference::Wrapped((l + g) - (kep.M + kep.peri + pi / 2)), 0, 1e-15L);
        EXPECT_EXT_NEAR(reference::Wrapped(h - (kep.node - pi / 2)), 0, 1e-15L);
        Vector3 r, v;
        ElementsToState(o, l, g, h, r, v);
        EXPECT_EXT_NEAR(reference::Distance(r, r0), 0, 1e-11L);
    }
}

// Converts every case with the floating-point traps unmasked and exits with 0.
[[noreturn]] void ConvertWithTraps() {
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    ForEachCase([](const Case& k) {
        Vector3 r, v;
        ElementsToState(k.orbit, k.l, k.g, k.h, r, v);
        StateAt(k, 500 * 86400.0L, r, v);
    });
    for (const earth::TestOrbit& co : earth::testOrbits) {
        reference::Kepler kep{co.aOverRe * re, co.e, co.inclDeg * degree, 0, 0, pi};
        Vector3 r0, v0;
        reference::KeplerState(kep, mu, r0, v0);
        EulerOrbit o;
        o.mu = mu;
        extended l = 0, g = 0, h = 0;
        StateToElements(r0, v0, o, l, g, h);
        Vector3 r, v;
        ElementsToState(o, l, g, h, r, v);
        ElementsToState(o, 0, 0, 0, r, v);
    }
    std::exit(0);
}

TEST(EarthOrbit, NoFloatingPointFaultOnValidStates) {
    // The program runs with the invalid-operation, division-by-zero and overflow
    // traps unmasked: no intermediate value of either conversion may raise one,
    // at the apsides (M = 0, 180) included, nor for the Kepler limit c = 0.
    EXPECT_EXIT(ConvertWithTraps(), ::testing::ExitedWithCode(0), "");
}

}  // namespace

} // namespace pramutik
