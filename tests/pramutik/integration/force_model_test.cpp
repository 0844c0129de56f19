// The force model: the ITRS-GCRS rotation against ERFA's, the nodes against
// the direct evaluation, the sum of the forces, and the Moon's secular pull on
// a geostationary orbit's plane against the classical averaged rate.
#include <gtest/gtest.h>

#include <erfa.h>

#include <algorithm>
#include <cmath>

#include "tests/support/extended_compare.hpp"
#include "tests/pramutik/integration/test_fields.hpp"
#include "pramutik/base/vector3.hpp"
#include "pramutik/forces/lunisolar_ephemeris.hpp"
#include "pramutik/forces/radiation_pressure.hpp"
#include "pramutik/forces/third_body.hpp"
#include "pramutik/integration/force_model.hpp"
#include "pramutik/integration/propagation.hpp"

namespace pramutik {

using namespace test_fields;

namespace {

constexpr extended Arcsec = 3.14159265358979323846L / 648000.0L;

// 2027-01-03 00:00 UTC: MJD 61408, TT = UTC + 69.184 s.
ForceModel Epoch2027() {
    ForceModel m;
    m.epochMjdTT = 61408;
    m.epochSecondTT = 69.184L;
    m.ut1MinusTT = -69.184L + 0.0734L; // UT1 - UTC = +0.0734 s
    m.xp = 0.12L * Arcsec;
    m.yp = 0.35L * Arcsec;
    return m;
}

} // namespace

// ERFA's own celestial-to-terrestrial matrix (eraC2t06a, IAU 2006/2000A with
// UT1 and polar motion) at several times, against the model's (the earth
// layer's factors): within 5e-14, the rounding of the UT1 date's fraction in
// double as the two split it (up to 40 days here: 7e-15 d, 4e-14 rad of ERA).
TEST(ForceModel, TerrestrialMatrixMatchesErfa) {
    const ForceModel m = Epoch2027();
    for (extended t : {0.0L, 1234.5L, 86400.0L * 3.3L, -86400.0L * 40.0L}) {
        Environment env;
        ExactEnvironmentAt(m, t, env);
        const double ttDay = static_cast<double>((m.epochSecondTT + t) / 86400.0L);
        const double ut1Day = static_cast<double>((m.epochSecondTT + t + m.ut1MinusTT) / 86400.0L);
        double rc2t[3][3];
        eraC2t06a(2400000.5 + 61408, ttDay, 2400000.5 + 61408, ut1Day, static_cast<double>(m.xp),
                  static_cast<double>(m.yp), rc2t);
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(static_cast<double>(env.celestial[k][i]), rc2t[i][k], 5e-14)
                    << "t " << static_cast<double>(t) << " element " << i << k;
    }
}

// The nodes an hour apart against the direct evaluation, over 3 days at
// times between the nodes (seen: 1.1 m, 8 mm, 2e-11): the Moon within 2 m
// (ERFA's Moon velocity is not quite its position's derivative), the Sun
// within 2 cm, the terrestrial matrix within 5e-11 (0.35 mm at 7000 km). Stepping back and forth across the
// nodes gives what a fresh cache gives.
TEST(ForceModel, NodesInterpolateTheEphemerisAndTheRotation) {
    const ForceModel m = Epoch2027();
    EnvironmentCache cache;
    extended worstMoon = 0, worstSun = 0, worstMatrix = 0;
    for (int k = 0; k < 400; ++k) {
        const extended t = 86400.0L * 3.0L * k / 400.0L + 577.0L * (k % 7) - 1500.0L;
        Environment near, exact;
        EnvironmentAt(m, cache, t, near);
        ExactEnvironmentAt(m, t, exact);
        worstMoon = std::max(worstMoon, Norm(Difference(near.moon, exact.moon)));
        worstSun = std::max(worstSun, Norm(Difference(near.sun, exact.sun)));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                worstMatrix = std::max(worstMatrix, std::fabs(near.celestial[i][j] - exact.celestial[i][j]));
        EnvironmentCache fresh;
        Environment again;
        EnvironmentAt(m, fresh, t, again);
        ASSERT_EQ(again.moon, near.moon);
        ASSERT_EQ(again.celestial, near.celestial);
    }
    EXPECT_LT(worstMoon, 2e-3L);
    EXPECT_LT(worstSun, 2e-5L);
    EXPECT_LT(worstMatrix, 5e-11L);
}

// With every force off the model is the field turned with the Earth: for the
// central field alone that is -mu r/r^3 whatever the rotation. Each force
// switched on adds exactly its own acceleration.
TEST(ForceModel, EveryForceOffLeavesTheFieldAlone) {
    const GravityModel model = MakeModel(0, 0);
    const ForceField central = MakeZonalField(model, 0);
    ForceModel m = Epoch2027();
    Environment env;
    ExactEnvironmentAt(m, 4000.0L, env);
    const Vector3 r = {5000.0L, -3000.0L, 3500.0L}, v = {2.0L, 5.0L, -3.0L};
    const extended rn = Norm(r);
    const Vector3 a = ModelAcceleration(m, central, env, r, v);
    for (int k = 0; k < 3; ++k) EXPECT_EXT_REL(a[k], -model.mu * r[k] / (rn * rn * rn), 1e-18L);
    EXPECT_EQ(PerturbingAcceleration(m, central, env, r, v), (Vector3{0, 0, 0}));

    m.forces.moon = true;
    const Vector3 moon = PerturbingAcceleration(m, central, env, r, v);
    EXPECT_EQ(moon, ThirdBodyAcceleration(MoonGM, env.moon, r));
    m.forces = {};
    m.forces.srp = true;
    m.srpAreaMass = 0.02L;
    EXPECT_EQ(PerturbingAcceleration(m, central, env, r, v), SolarRadiationAcceleration(0.02L, r, env.sun));
}

// A geostationary orbit's plane under the Moon: averaged over the satellite's
// circular orbit, the Moon's quadrupole turns the unit normal h as
//     dh/dt = (3 mu_M / (2 n |r_M|^3)) (h.u)(u x h),  u = r_M/|r_M|
// (the torque of the averaged potential -3 mu_M a^2 (h.u)^2/(4 |r_M|^3)),
// about 3e-10 rad/s or 0.6 deg a year from an equatorial start. Integrated
// for 10 days in the central field with the Moon: the change of h between
// the means over the first and the last day against the rate integrated over
// the Moon's real path between the windows' middles, within 2 % (seen: 1 %;
// what is left
// of the satellite's half-day terms in the daily means, and the octupole,
// |r|/|r_M| = 11 % of the quadrupole but averaging out to first order).
TEST(ForceModel, MoonTurnsAGeostationaryPlaneAtTheClassicalRate) {
    const GravityModel model = MakeModel(0, 0);
    const ForceField central = MakeZonalField(model, 0);
    ForceModel m = Epoch2027();
    m.forces.moon = true;
    const extended a = 42164.17L;
    const extended n = std::sqrt(model.mu / (a * a * a));
    const OrbitState x0 = {a, 0, 0, 0, n * a, 0};
    OutputRecords out;
    PropagationFailure failure;
    const extended step = 600;
    const long steps = 10 * 144;
    IntegrationSettings settings;
    settings.relTol = settings.absTol = 1e-15L;
    ASSERT_TRUE(IntegrateOutputSteps(central, settings, x0, 0, step, steps, out, failure, &m)) << failure.reason;
    auto meanNormal = [&](long first) {
        Vector3 sum = {0, 0, 0};
        for (long k = first; k < first + 144; ++k) {
            const Vector3 h = Cross(out.r[k], out.v[k]);
            sum = Sum(sum, Scaled(1.0L / Norm(h), h));
        }
        return Scaled(1.0L / 144, sum);
    };
    const Vector3 h0 = meanNormal(0), h1 = meanNormal(steps - 144);
    // The averaged rate along the Moon's path, h held at h0 (it turns by 1e-4 rad).
    Vector3 change = {0, 0, 0};
    const int q = 2000;
    const extended t0 = 0.5L * 86400 - step / 2, t1 = 9.5L * 86400 - step / 2;
    for (int i = 0; i < q; ++i) {
        const extended t = t0 + (t1 - t0) * (i + 0.5L) / q;
        const Vector3 rm = MoonState(m.epochMjdTT, m.epochSecondTT + t).r;
        const extended d = Norm(rm);
        const Vector3 u = Scaled(1.0L / d, rm);
        const extended k = 1.5L * MoonGM / (n * d * d * d) * Dot(h0, u) * (t1 - t0) / q;
        change = Sum(change, Scaled(k, Cross(u, h0)));
    }
    const Vector3 seen = Difference(h1, h0);
    EXPECT_GT(Norm(change), 2e-4L);
    EXPECT_NEAR(static_cast<double>(Norm(Difference(seen, change)) / Norm(change)), 0.0, 0.02)
        << "seen " << static_cast<double>(seen[0]) << " " << static_cast<double>(seen[1]) << " predicted "
        << static_cast<double>(change[0]) << " " << static_cast<double>(change[1]);
}

} // namespace pramutik
