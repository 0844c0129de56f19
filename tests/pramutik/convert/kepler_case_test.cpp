// The conversions on the Keplerian limit c = 0, where the intermediate orbit is
// the two-body ellipse: l is the mean anomaly, g the argument of pericentre plus
// pi/2 and h the node minus pi/2. The records are made by hand here, so these
// tests do not depend on the orbit construction.
#include <cmath>

#include "pramutik/convert/conversion.hpp"
#include "tests/support/earth.hpp"
#include "tests/support/extended_compare.hpp"
#include "tests/support/reference_motion.hpp"

namespace pramutik {

namespace {

using reference::degree;
using reference::pi;

// The shipped model's Earth (tests/support/earth.hpp).
const extended mu = earth::JGM3().mu;  // km^3/s^2
const extended re = earth::JGM3().re;  // km

// The two-body ellipse as the record holds it for c = 0.
EulerOrbit KeplerRecord(extended a, extended e, extended incl) {
    EulerOrbit o;
    o.mu = mu;
    o.re = re;
    const extended p = a * (1 - e * e);
    const extended angularMomentum = std::sqrt(mu * p);
    o.energyInt = -mu / a;
    o.thirdInt = -(mu * p);
    o.areaInt = angularMomentum * std::cos(incl);
    o.a = a;
    o.e = e;
    o.s = std::sin(incl);
    o.alpha = std::cos(incl);
    o.eAnom = e;
    o.eKep = e;
    o.gEta = angularMomentum;
    o.gRho = angularMomentum;
    o.kPsi = 1;
    o.nKep = std::sqrt(mu / (a * a * a));
    o.nL = o.nKep;
    o.lScale = 1;
    return o;
}

// node, argument of pericentre, mean anomaly in degrees. The angles from a state
// are taken from cosines alone, which loses half the digits where the sine is
// near zero (at the apsides and at the extreme latitudes); these sets stay at
// least 10 degrees clear of that, and the round trip of positions below covers
// the apsides.
struct AngleSet {
    extended node;
    extended peri;
    extended M;
};

const AngleSet kAngles[] = {
    {30, 20, 50}, {200, 300, 100}, {359, 123, 250}, {77, 211, 320}, {145, 75, 160},
};

reference::Kepler KeplerOf(const EulerOrbit& o, const earth::TestOrbit& co, const AngleSet& as) {
    return {o.a, o.e, co.inclDeg * degree, as.node * degree, as.peri * degree, as.M * degree};
}

// f(o, k) for the Kepler record o of every catalogue orbit and the classical
// elements k of each angle set on it.
template <class F>
void ForEachKeplerCase(F f) {
    for (const earth::TestOrbit& co : earth::testOrbits) {
        const EulerOrbit o = KeplerRecord(co.aOverRe * re, co.e, co.inclDeg * degree);
        for (const AngleSet& as : kAngles) {
            SCOPED_TRACE("a/re = " + Show(co.aOverRe) + ", node " + Show(as.node) + ", M " + Show(as.M));
            f(o, KeplerOf(o, co, as));
        }
    }
}

TEST(KeplerCase, ElementsToStateGivesTheTwoBodyState) {
    ForEachKeplerCase([](const EulerOrbit& o, const reference::Kepler& k) {
        Vector3 wantR, wantV;
        reference::KeplerState(k, mu, wantR, wantV);
        Vector3 r, v;
        ElementsToState(o, k.M, k.peri + pi / 2, k.node - pi / 2, r, v);
        // Rounding level of positions of 7000 to 26000 km and speeds of a few km/s.
        for (int j = 0; j < 3; ++j) {
            EXPECT_EXT_NEAR(r[j], wantR[j], 1e-11L);
            EXPECT_EXT_NEAR(v[j], wantV[j], 1e-14L);
        }
    });
}

TEST(KeplerCase, AnglesOfStateGiveMeanAnomalyPericentreAndNode) {
    ForEachKeplerCase([](const EulerOrbit& o, const reference::Kepler& k) {
        Vector3 r, v;
        reference::KeplerState(k, mu, r, v);
        extended l = 0, g = 0, h = 0;
        AnglesOfState(r, v, o, l, g, h);
        // l is within half a turn of phi (the true anomaly in [0, 2pi)), g and h
        // are differences of angles: all three agree modulo one turn.
        EXPECT_EXT_NEAR(reference::Wrapped(l - k.M), 0, 1e-15L);
        EXPECT_EXT_NEAR(reference::Wrapped(g - (k.peri + pi / 2)), 0, 1e-15L);
        EXPECT_EXT_NEAR(reference::Wrapped(h - (k.node - pi / 2)), 0, 1e-15L);
        EXPECT_LT(std::fabs(l - k.M), 2 * pi);
    });
}

TEST(KeplerCase, RoundTripAtTheApsidesKeepsHalfTheDigits) {
    // At pericentre and apocentre E and phi come from their cosines alone, each
    // with an error of order sqrt(rounding / e), independently of each other. The
    // radius is stationary there, but the mismatch of phi and E moves the point
    // along the track by about a e dE = a sqrt(e rounding): 5e-8 km for e = 0.001,
    // 1e-5 km for e = 0.7 (rounding = 2^-64). This bounds that loss: a wrong sign
    // or a lost half-turn at the apsides would be off by kilometres.
    const extended rounding = std::ldexp(1.0L, -64);
    for (const earth::TestOrbit& co : earth::testOrbits) {
        const EulerOrbit o = KeplerRecord(co.aOverRe * re, co.e, co.inclDeg * degree);
        const extended bound = 4 * o.a * std::sqrt(co.e * rounding);
        for (const extended M : {0.0L, 1e-12L, pi, -1e-12L}) {
            SCOPED_TRACE("a/re = " + Show(co.aOverRe) + ", M = " + Show(M));
            reference::Kepler k{o.a, o.e, co.inclDeg * degree, 40 * degree, 30 * degree, M};
            Vector3 r0, v0;
            reference::KeplerState(k, mu, r0, v0);
            extended l = 0, g = 0, h = 0;
            AnglesOfState(r0, v0, o, l, g, h);
            Vector3 r, v;
            ElementsToState(o, l, g, h, r, v);
            EXPECT_EXT_NEAR(reference::Distance(r, r0), 0, bound);
            EXPECT_EXT_NEAR(reference::Distance(v, v0), 0, bound * reference::Norm(v0) / o.a);
        }
    }
}

TEST(KeplerCase, AnglesBeyondOneTurnGiveTheSameState) {
    const earth::TestOrbit co = earth::testOrbits[5];  // e = 0.7
    const EulerOrbit o = KeplerRecord(co.aOverRe * re, co.e, co.inclDeg * degree);
    const extended l = 1.3L, g = -0.4L, h = 2.9L;
    Vector3 r0, v0;
    ElementsToState(o, l, g, h, r0, v0);
    for (const int turns : {1, -1, 3, 50}) {
        SCOPED_TRACE(turns);
        const extended t = turns * 2 * pi;
        Vector3 r, v;
        ElementsToState(o, l + t, g - t, h + t, r, v);
        // The turns enter as rounding of angles of up to 300 rad.
        const extended scale = std::fabs(t) * 1e-18L;
        EXPECT_EXT_NEAR(reference::Distance(r, r0), 0, 3e4L * scale + 1e-12L);
        EXPECT_EXT_NEAR(reference::Distance(v, v0), 0, 10 * scale + 1e-15L);
    }
}

}  // namespace

} // namespace pramutik
