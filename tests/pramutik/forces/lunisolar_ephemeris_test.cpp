// The Moon and the Sun against published moments: the Earth's perihelion and
// aphelion, the equinox and solstice, a lunar perigee and a full moon.
#include <gtest/gtest.h>

#include <erfa.h>

#include <cmath>

#include "pramutik/base/vector3.hpp"
#include "pramutik/forces/lunisolar_ephemeris.hpp"

namespace pramutik {

namespace {

constexpr extended Arcsec = 3.14159265358979323846L / 648000.0L;

struct Moment {
    long long mjd;
    extended second;
};

// A UTC date and time with TT - UTC (s).
Moment TT(int year, int month, int day, int hour, int minute, extended ttMinusUtc) {
    double djm0 = 0, djm = 0;
    eraCal2jd(year, month, day, &djm0, &djm);
    return {static_cast<long long>(djm), hour * 3600.0L + minute * 60.0L + ttMinusUtc};
}

// The vector in the true equator and equinox (ecliptic = false) or the ecliptic
// of date (true), from ERFA's IAU 2006/2000A matrices.
Vector3 OfDate(const Vector3& x, const Moment& t, bool ecliptic) {
    double m[3][3];
    const double date2 = static_cast<double>(t.second / 86400.0L);
    if (ecliptic)
        eraEcm06(2400000.5 + static_cast<double>(t.mjd), date2, m);
    else
        eraPnm06a(2400000.5 + static_cast<double>(t.mjd), date2, m);
    Vector3 y{};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) y[i] += static_cast<extended>(m[i][k]) * x[k];
    return y;
}

extended Declination(const Vector3& x) { return std::asin(x[2] / Norm(x)); }

} // namespace

// The Earth's perihelion and aphelion of 2024 (3 January 00:39 UTC, 0.983307 au;
// 5 July 05:06 UTC, 1.016725 au): the distance in km from au and the sign of
// the Sun's direction; eraEpv00's own error (11 km) is far inside.
TEST(LunisolarEphemeris, SunDistanceAtPerihelionAndAphelion) {
    const Moment peri = TT(2024, 1, 3, 0, 39, 69.184L);
    const Moment aph = TT(2024, 7, 5, 5, 6, 69.184L);
    EXPECT_NEAR(static_cast<double>(Norm(SunState(peri.mjd, peri.second).r) / AstronomicalUnit), 0.983307, 2e-5);
    EXPECT_NEAR(static_cast<double>(Norm(SunState(aph.mjd, aph.second).r) / AstronomicalUnit), 1.016725, 2e-5);
    // At the apsides the radial velocity vanishes: r.v / |r| of 30 km/s is
    // below 1 m/s within the minute of the published time.
    for (const Moment& t : {peri, aph}) {
        const BodyState s = SunState(t.mjd, t.second);
        EXPECT_LT(std::fabs(static_cast<double>(Dot(s.r, s.v) / Norm(s.r))), 1e-3);
    }
}

// The equinox of 20 March 2024 03:06 UTC and the solstice of 20 June 2024
// 20:51 UTC, moments of the apparent Sun: in the true equator of date the
// geometric Sun stands 20.5 arcsec (the aberration) ahead in longitude, +8.2
// arcsec in declination at the equinox, and at the true obliquity at the
// solstice (where the declination is stationary). Tolerance: a minute of the
// published time (1 arcsec of declination at the equinox).
TEST(LunisolarEphemeris, SunAtEquinoxAndSolstice) {
    const Moment equinox = TT(2024, 3, 20, 3, 6, 69.184L);
    const extended d0 = Declination(OfDate(SunState(equinox.mjd, equinox.second).r, equinox, false));
    EXPECT_NEAR(static_cast<double>(d0 / Arcsec), 8.2, 2.0);

    const Moment solstice = TT(2024, 6, 20, 20, 51, 69.184L);
    const double jd2 = static_cast<double>(solstice.second / 86400.0L);
    double dpsi = 0, deps = 0;
    eraNut06a(2400000.5 + static_cast<double>(solstice.mjd), jd2, &dpsi, &deps);
    const extended trueObliquity = eraObl06(2400000.5 + static_cast<double>(solstice.mjd), jd2) + deps;
    const extended d1 = Declination(OfDate(SunState(solstice.mjd, solstice.second).r, solstice, false));
    EXPECT_NEAR(static_cast<double>((d1 - trueObliquity) / Arcsec), 0.0, 1.0);
}

// The perigee of 14 November 2016 (11:23 UTC, 356509 km centre to centre) and
// the full moon of that day (13:52 UTC: the apparent longitudes of date
// 180 deg apart). Tolerances: eraMoon98's worst error, 31.7 km and 18 arcsec,
// with the aberration of the Sun (20.5 arcsec) and a minute of the published
// times (30 arcsec of elongation).
TEST(LunisolarEphemeris, MoonAtPerigeeAndFullMoon) {
    const Moment perigee = TT(2016, 11, 14, 11, 23, 68.184L);
    const BodyState m = MoonState(perigee.mjd, perigee.second);
    EXPECT_NEAR(static_cast<double>(Norm(m.r)), 356509.0, 35.0);
    EXPECT_LT(std::fabs(static_cast<double>(Dot(m.r, m.v) / Norm(m.r))), 5e-4); // km/s, a minute from the minimum

    const Moment full = TT(2016, 11, 14, 13, 52, 68.184L);
    const Vector3 moon = OfDate(MoonState(full.mjd, full.second).r, full, true);
    const Vector3 sun = OfDate(SunState(full.mjd, full.second).r, full, true);
    extended elongation = std::atan2(moon[1], moon[0]) - std::atan2(sun[1], sun[0]);
    elongation = std::remainder(elongation, 2.0L * 3.14159265358979323846L);
    EXPECT_NEAR(static_cast<double>((std::fabs(elongation) - 3.14159265358979323846L) / Arcsec), 0.0, 70.0);
}

// The velocities are the positions' derivatives (km/s from au/d): a central
// difference over +-60 s, whose error (v'' h^2/6) is below 1e-7 km/s. The
// Sun's series' derivative agrees within 2 mm/s; eraMoon98's velocity, good
// to 36 mm/s rms, was seen 2.6 mm/s from its position's derivative: 1 cm/s.
TEST(LunisolarEphemeris, VelocitiesAreTheDerivativesOfThePositions) {
    const Moment t = TT(2027, 1, 3, 12, 0, 69.184L);
    const extended h = 60;
    struct Case {
        BodyState (*body)(long long, extended);
        double tolerance;
    };
    for (const Case& c : {Case{&MoonState, 1e-5}, Case{&SunState, 2e-6}}) {
        auto* body = c.body;
        const BodyState s = body(t.mjd, t.second);
        const BodyState plus = body(t.mjd, t.second + h);
        const BodyState minus = body(t.mjd, t.second - h);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(static_cast<double>((plus.r[k] - minus.r[k]) / (2 * h)), static_cast<double>(s.v[k]), c.tolerance)
                << "component " << k;
    }
}

} // namespace pramutik
