// The first-order zonal correction: the mean of the left-out potential and its
// derivatives, the rates of Lagrange's equations against the classical closed
// form for J4, and the zero correction of a model that is the two centres.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pramutik/base/error.hpp"
#include "pramutik/convert/conversion.hpp"
#include "pramutik/corrections/zonal_corrected_orbit.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/model/two_centre.hpp"
#include "pramutik/corrections/zonal_correction.hpp"
#include "tests/pramutik/orbit/orbit_fixtures.hpp"
#include "tests/support/extended_compare.hpp"

namespace pramutik {

namespace {

using namespace orbit_test;

GravityModel Jgm3() { return earth::ShippedModel(); }

struct State {
    Vector3 r{};
    Vector3 v{};
};

// Two-body state of a, e, inclination, node, argument of pericentre, mean anomaly (rad).
State KeplerState(extended mu, extended a, extended e, extended incl, extended node, extended argp,
                  extended meanAnomaly) {
    State s;
    reference::KeplerState({a, e, incl, node, argp, meanAnomaly}, mu, s.r, s.v);
    return s;
}

// A left-out potential of J4 alone.
LeftOutZonals PureJ4(extended dJ4) {
    LeftOutZonals z;
    z.mu = earthMu;
    z.re = earthRe;
    z.degree = 4;
    z.dJ[4] = dJ4;
    return z;
}

// The secular J4 rates (Kozai 1959, Brouwer 1959; Vallado 4th ed., chapter 9): with
// s = sin i, k = J4 n (R/p)^4 and Q = 35 s^4 - 40 s^2 + 8,
//   dOmega/dt = -(15/16) k (1 + 3/2 e^2)(7 s^2 - 4) cos i
//   domega/dt = (3/64) k [-(10 + 15/2 e^2) Q + (1 + 3/2 e^2)(140 s^2 - 80) cos^2 i]
//   dM/dt - n = -(45/128) k eta e^2 Q.
ZonalRates ClosedFormJ4Rates(extended J4, extended a, extended e, extended incl) {
    const extended n = std::sqrt(earthMu / (a * a * a));
    const extended eta2 = 1 - e * e;
    const extended p = a * eta2;
    const extended q = earthRe / p;
    const extended k = J4 * n * q * q * q * q;
    const extended s = std::sin(incl), ci = std::cos(incl);
    const extended s2 = s * s;
    const extended Q = 35 * s2 * s2 - 40 * s2 + 8;
    const extended f = 1 + 1.5L * e * e;
    ZonalRates r;
    r.node = -15.0L / 16 * k * f * (7 * s2 - 4) * ci;
    r.pericentre = 3.0L / 64 * k * (-(10 + 7.5L * e * e) * Q + f * (140 * s2 - 80) * ci * ci);
    r.meanAnomaly = -45.0L / 128 * k * std::sqrt(eta2) * e * e * Q;
    return r;
}

TEST(ZonalCorrection, PureJ4RatesAreTheClassicalSecularRates) {
    // The average of a J4 term keeps a long-period part in e^2 cos 2 omega; the
    // closed form is the secular part alone, so the rates are averaged over
    // omega = 0, pi/4, pi/2, 3pi/4, which removes cos 2 omega and sin 2 omega
    // exactly. The quadrature has no truncation error: what is left is
    // rounding, well below 1e-15 of the rate.
    const extended dJ4 = -4.53e-7L; // about JGM-3 minus the two centres
    const LeftOutZonals z = PureJ4(dJ4);
    struct Case {
        extended a, e, incl; // km, -, degrees
    } cases[] = {{1.1L * earthRe, 0.001L, 51.2L}, {1.6L * earthRe, 0.02L, 47.7L},
                 {1.8L * earthRe, 0.1L, 73.4L},   {2.0L * earthRe, 0.2L, 109.0L},
                 {4.0L * earthRe, 0.7L, 64.3L},   {1.5L * earthRe, 0.3L, 63.4349488L}};
    for (const Case& c : cases) {
        ZonalRates mean;
        for (int k = 0; k < 4; ++k) {
            const extended w = (0.3L + k * 0.25L) * pi;
            const ReferenceEllipse el{c.a, c.e * std::cos(w), c.e * std::sin(w), c.incl * degree};
            const ZonalRates r = LagrangeRates(earthMu, z, el, AverageOverMeanAnomaly(z, el));
            mean.node += r.node / 4;
            mean.pericentre += r.pericentre / 4;
            mean.meanAnomaly += r.meanAnomaly / 4;
        }
        const ZonalRates want = ClosedFormJ4Rates(dJ4, c.a, c.e, c.incl * degree);
        const extended scale = std::fabs(want.node) + std::fabs(want.pericentre);
        SCOPED_TRACE("a = " + Show(c.a) + " km, e = " + Show(c.e) + ", i = " + Show(c.incl));
        EXPECT_EXT_NEAR(mean.node, want.node, 1e-15L * scale);
        EXPECT_EXT_NEAR(mean.pericentre, want.pericentre, 1e-15L * scale);
        EXPECT_EXT_NEAR(mean.meanAnomaly, want.meanAnomaly, 1e-15L * scale);
    }
}

TEST(ZonalCorrection, MeanIsTheAverageOverTheMeanAnomaly) {
    // The quadrature over the true anomaly against a plain average over 4096
    // points of the mean anomaly (Kepler's equation solved at each), for every
    // left-out degree of JGM-3 up to 70: two different roads to one number.
    const GravityModel model = Jgm3();
    const LeftOutZonals z = MakeLeftOutZonals(model, MaxDegree);
    struct Case {
        extended a, e, incl, argp; // km, -, degrees, degrees
    } cases[] = {{1.1L * earthRe, 0.001L, 51.2L, 40}, {1.8L * earthRe, 0.1L, 73.4L, 200},
                 {4.0L * earthRe, 0.7L, 64.3L, 75}};
    for (const Case& c : cases) {
        const extended w = c.argp * degree;
        const ReferenceEllipse el{c.a, c.e * std::cos(w), c.e * std::sin(w), c.incl * degree};
        const int M = 4096;
        extended sum = 0;
        for (int k = 0; k < M; ++k) {
            const State s = KeplerState(earthMu, c.a, c.e, el.i, 0.7L, w, 2 * pi * k / M);
            sum += LeftOutPotential(z, s.r);
        }
        const extended direct = sum / M;
        const MeanLeftOutPotential mean = AverageOverMeanAnomaly(z, el);
        EXPECT_EXT_NEAR(mean.R, direct, 1e-15L * std::fabs(direct)) << "a = " << Show(c.a);
    }
}

TEST(ZonalCorrection, DerivativesAgreeWithDifferenceQuotients) {
    // Central differences of <dU> in a, ex, ey, i with steps of 1e-5 of the
    // variable's scale: truncation h^2 ~ 1e-10, rounding 1e-19/h ~ 1e-14.
    const GravityModel model = Jgm3();
    const LeftOutZonals z = MakeLeftOutZonals(model, MaxDegree);
    const ReferenceEllipse el{1.6L * earthRe, 0.02L * std::cos(1.1L), 0.02L * std::sin(1.1L), 47.7L * degree};
    const MeanLeftOutPotential m = AverageOverMeanAnomaly(z, el);
    auto meanAt = [&](int which, extended h) {
        ReferenceEllipse shifted = el;
        extended* fields[] = {&shifted.a, &shifted.ex, &shifted.ey, &shifted.i};
        *fields[which] += h;
        return AverageOverMeanAnomaly(z, shifted).R;
    };
    const extended steps[] = {1e-5L * el.a, 2e-7L, 2e-7L, 1e-5L};
    const extended got[] = {m.dRda, m.dRdex, m.dRdey, m.dRdi};
    const char* names[] = {"a", "ex", "ey", "i"};
    for (int k = 0; k < 4; ++k) {
        const extended h = steps[k];
        const extended quotient = (meanAt(k, h) - meanAt(k, -h)) / (2 * h);
        const extended scale = std::fabs(m.R) / (k == 0 ? el.a : (k == 3 ? 1.0L : 0.02L));
        EXPECT_EXT_NEAR(got[k], quotient, 1e-8L * scale) << "d<dU>/d" << names[k];
    }
}

TEST(ZonalCorrection, NonsingularRatesAreTheClassicalOnesAndRegularAtZeroEccentricity) {
    // At e = 0.02 the nonsingular rates against Lagrange's classical equations
    // in (a, e, i, omega), whose partial derivatives are central differences
    // of the average (steps 1e-6 of the scale: truncation 1e-12, rounding
    // 1e-19/1e-6); the rate of the eccentricity vector is the turning at nG
    // plus the push. Then the same rates at e = 1e-8 and at e = 0 exactly:
    // nothing divides by e, so they agree to the size of e itself (the rate
    // of the turning alone has a limit that depends on the direction of the
    // vanishing e-vector; the turning times e does not).
    const GravityModel model = Jgm3();
    const LeftOutZonals z = MakeLeftOutZonals(model, MaxDegree);
    const extended a = 1.1L * earthRe, e = 0.02L, w = 1.1L, inc = 51.2L * degree;
    auto R = [&](extended da, extended de, extended di, extended dw) {
        const ReferenceEllipse el{a + da, (e + de) * std::cos(w + dw), (e + de) * std::sin(w + dw), inc + di};
        return AverageOverMeanAnomaly(z, el).R;
    };
    const extended ha = 1e-6L * a, h = 1e-6L;
    const extended Ra = (R(ha, 0, 0, 0) - R(-ha, 0, 0, 0)) / (2 * ha);
    const extended Re = (R(0, h * e, 0, 0) - R(0, -h * e, 0, 0)) / (2 * h * e);
    const extended Ri = (R(0, 0, h, 0) - R(0, 0, -h, 0)) / (2 * h);
    const extended Rw = (R(0, 0, 0, h) - R(0, 0, 0, -h)) / (2 * h);
    const extended n = std::sqrt(earthMu / (a * a * a)), na2 = n * a * a, eta = std::sqrt(1 - e * e);
    const extended si = std::sin(inc), ci = std::cos(inc);
    const extended eDot = -eta / (na2 * e) * Rw;
    const extended eWDot = eta / na2 * Re - e * ci / (na2 * eta * si) * Ri; // e domega/dt
    const extended want[] = {
        eDot * std::cos(w) - eWDot * std::sin(w),                                     // d(e cos w)/dt
        eDot * std::sin(w) + eWDot * std::cos(w),                                     // d(e sin w)/dt
        Ri / (na2 * eta * si),                                                        // dOmega/dt
        ci / (na2 * eta * si) * Rw,                                                   // di/dt
        -2 / (n * a) * Ra + eta * (1 - eta) / (na2 * e) * Re - ci / (na2 * eta * si) * Ri, // dL/dt - n
    };
    auto rates = [&](extended ecc) {
        const ReferenceEllipse el{a, ecc * std::cos(w), ecc * std::sin(w), inc};
        const ZonalRates r = LagrangeRates(earthMu, z, el, AverageOverMeanAnomaly(z, el));
        return std::vector<extended>{r.push[0] - r.pericentre * el.ey, r.push[1] + r.pericentre * el.ex, r.node,
                                     r.iRate, r.meanAnomaly + r.pericentre, r.pericentre, r.push[0], r.push[1]};
    };
    const std::vector<extended> got = rates(e);
    const char* names[] = {"d(e cos w)/dt", "d(e sin w)/dt", "dOmega/dt", "di/dt", "dL/dt - n"};
    for (int k = 0; k < 5; ++k) EXPECT_EXT_NEAR(got[k], want[k], 1e-7L * std::fabs(want[k]) + 1e-22L) << names[k];

    const std::vector<extended> small = rates(1e-8L), zero = rates(0);
    const char* regular[] = {"d(e cos w)/dt", "d(e sin w)/dt", "dOmega/dt", "di/dt", "dL/dt - n", "", "push x",
                             "push y"};
    for (int k : {0, 1, 2, 3, 4, 6, 7}) {
        EXPECT_TRUE(std::isfinite(zero[k])) << regular[k];
        const extended scale = std::fabs(got[k]) + std::fabs(got[6]) + std::fabs(got[7]);
        EXPECT_EXT_NEAR(small[k], zero[k], 1e-6L * scale) << regular[k];
    }
    EXPECT_GT(std::hypot(zero[6], zero[7]), 0.5L * std::hypot(got[6], got[7])) << "the odd push stays as e -> 0";
}

TEST(ZonalCorrection, TwoCentreZonalsGetNoCorrection) {
    // A model whose zonal harmonics are those of its own two centres: up to
    // degree 16 as the model's report forms them, above it from the same series.
    // The differences are rounding (1e-19 of each J_n), so every rate is zero to
    // rounding and the orbit is the plain one.
    GravityModel model = Jgm3();
    extended J[MaxDegree + 1] = {};
    TwoCentreZonals(model.c, model.sigma, model.re, MaxDegree, J);
    for (int n = 1; n <= MaxDegree; ++n) model.J[n] = n <= TwoCentreDegrees ? model.twoCentreJ[n] : J[n];
    for (int n = 1; n <= TwoCentreDegrees; ++n)
        EXPECT_EXT_NEAR(J[n], model.twoCentreJ[n], 1e-18L * std::fabs(model.J[2])) << "J_" << n;

    const State s = KeplerState(earthMu, 1.1L * earthRe, 0.001L, 51.2L * degree, 30 * degree, 40 * degree,
                                50 * degree);
    const ZonalCorrectedOrbit z = BuildZonalCorrectedOrbit(model, MaxDegree, s.r, s.v);
    EulerOrbit plain;
    FillOrbitConstants(plain, model);
    EulerAngles angles;
    StateToElements(s.r, s.v, plain, angles.l, angles.g, angles.h);
    const extended rateScale = std::fabs(plain.nH); // the J2 node rate, about 5 degrees per day
    EXPECT_LT(std::fabs(z.correction.rates.node), 1e-15L * rateScale);
    EXPECT_LT(std::fabs(z.correction.rates.pericentre), 1e-15L * rateScale);
    EXPECT_LT(std::fabs(z.correction.rates.meanAnomaly), 1e-15L * rateScale);
    EXPECT_LT(std::fabs(z.correction.energyBias), 1e-18L * std::fabs(plain.energyInt));
    EXPECT_EXT_REL(z.orbit.nL, plain.nL, 1e-16L);
    EXPECT_EXT_REL(z.orbit.nG, plain.nG, 1e-15L);
    EXPECT_EXT_REL(z.orbit.nH, plain.nH, 1e-15L);
}

TEST(ZonalCorrection, CorrectedOrbitStartsAtThePlainAnglesNearTheStart) {
    // The energy is made the mean one with e and i kept (the other two
    // integrals scaled with it), and the orbit starts from the plain orbit's
    // angles: it passes the start within the change of a, which is the
    // short-period part of the energy (metres), and not exactly. Its
    // frequencies are the plain ones moved to the new semi-major axis
    // a' = a E/E' (the mean motion as a^-3/2, the J2 node rate as a^-7/2)
    // plus the rates.
    const GravityModel model = Jgm3();
    const State s = KeplerState(model.mu, 1.5L * model.re, 0.005L, 98.1L * degree, 30 * degree, 40 * degree,
                                50 * degree);
    const ZonalCorrectedOrbit z = BuildZonalCorrectedOrbit(model, MaxDegree, s.r, s.v);
    Vector3 r, v;
    ElementsToState(z.orbit, z.angles.l, z.angles.g, z.angles.h, r, v);
    EulerOrbit plain;
    FillOrbitConstants(plain, model);
    EulerAngles angles;
    StateToElements(s.r, s.v, plain, angles.l, angles.g, angles.h);
    EXPECT_EQ(z.angles.l, angles.l);
    EXPECT_EQ(z.angles.g, angles.g);
    EXPECT_EQ(z.angles.h, angles.h);
    const extended da = std::fabs(z.orbit.a - plain.a);
    EXPECT_GT(da, 1e-6L) << "the mean energy moves a";
    EXPECT_LT(da, 0.05L) << "by the short-period part of the energy";
    for (int k = 0; k < 3; ++k) EXPECT_EXT_NEAR(r[k], s.r[k], 2 * da) << "position " << k;
    EXPECT_EXT_REL(z.orbit.energyInt, plain.energyInt - z.correction.energyBias, 1e-18L);
    // e and s move only by the J2 coupling of the scaling, 1e-3 of dE/E ~ 1e-10.
    EXPECT_EXT_NEAR(z.orbit.e, plain.e, 1e-9L);
    EXPECT_EXT_NEAR(z.orbit.s, plain.s, 1e-11L);
    const extended ratio = z.orbit.energyInt / plain.energyInt; // a/a'
    const extended nL = plain.nL * std::pow(ratio, 1.5L) + z.correction.rates.meanAnomaly;
    const extended nH = plain.nH * std::pow(ratio, 3.5L) + z.correction.rates.node;
    EXPECT_EXT_NEAR(z.orbit.nL, nL, 1e-3L * std::fabs(z.orbit.nL - plain.nL));
    EXPECT_EXT_NEAR(z.orbit.nH, nH, 1e-2L * std::fabs(z.orbit.nH - plain.nH));
}

TEST(ZonalCorrection, RefusesWhatItCannotCorrect) {
    const GravityModel model = Jgm3();
    const State good = KeplerState(model.mu, 1.1L * model.re, 0.001L, 51.2L * degree, 0, 0, 0);
    struct Case {
        const char* what;
        State s;
        ErrorCode code;
    } bad[] = {
        {"unbound", {good.r, {good.v[0] * 1.5L, good.v[1] * 1.5L, good.v[2] * 1.5L}}, ErrorCode::NotBound},
        {"equatorial", KeplerState(model.mu, 1.1L * model.re, 0.001L, 0, 0, 0, 0), ErrorCode::Equatorial},
    };
    GravityModel noCentres = model;
    noCentres.c = 0;
    auto codeOf = [](const GravityModel& m, const State& s, int degree = 4) {
        try {
            BuildZonalCorrectedOrbit(m, degree, s.r, s.v);
        } catch (const Error& e) {
            return ErrorCodeName(e.code());
        }
        return "no error";
    };
    for (const Case& c : bad) EXPECT_STREQ(codeOf(model, c.s), ErrorCodeName(c.code)) << c.what;
    EXPECT_STREQ(codeOf(noCentres, good), ErrorCodeName(ErrorCode::NoTwoCentreSolution));
    for (int degree : {1, MaxDegree + 1})
        EXPECT_STREQ(codeOf(model, good, degree), ErrorCodeName(ErrorCode::InvalidArgument)) << degree;
}

} // namespace

} // namespace pramutik
