// The factors of the ITRS-GCRS rotation from ERFA, and the Earth rotation
// angle in extended: with Du = JD(UT1) - 2451545.0 = (MJD - 51544.5) + s/86400,
//     ERA/(2 pi) = frac(0.7790572732640 + 0.00273781191135448 Du + frac(Du)),
// the whole days dropping out before the fraction is formed (as eraEra00 does).
#include "pramutik/forces/earth_rotation.hpp"

#include <erfa.h>

#include <cmath>
#include <numbers>

namespace pramutik {

namespace {

constexpr extended SecondsPerDay = 86400.0L;

Rotation FromErfa(const double m[3][3]) {
    Rotation r;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) r[i][k] = static_cast<extended>(m[i][k]);
    return r;
}

} // namespace

Rotation CelestialToIntermediate(long long mjdTT, extended secondTT) {
    const double date1 = 2400000.5 + static_cast<double>(mjdTT);
    const double date2 = static_cast<double>(secondTT / SecondsPerDay);
    double x = 0, y = 0, s = 0, rc2i[3][3];
    eraXys06a(date1, date2, &x, &y, &s);
    eraC2ixys(x, y, s, rc2i);
    return FromErfa(rc2i);
}

Rotation PolarMotion(extended xp, extended yp, long long mjdTT, extended secondTT) {
    const double sp = eraSp00(2400000.5 + static_cast<double>(mjdTT), static_cast<double>(secondTT / SecondsPerDay));
    double rpom[3][3];
    eraPom00(static_cast<double>(xp), static_cast<double>(yp), sp, rpom);
    return FromErfa(rpom);
}

extended EarthRotationAngle(long long mjdUT1, extended secondUT1) {
    const long long days = mjdUT1 - 51544; // Du = days - 0.5 + s/86400
    const extended fraction = secondUT1 / SecondsPerDay - 0.5L;
    const extended du = static_cast<extended>(days) + fraction;
    extended turns = 0.7790572732640L + 0.00273781191135448L * du + (fraction - std::floor(fraction));
    turns -= std::floor(turns);
    return 2.0L * std::numbers::pi_v<extended> * turns;
}

Rotation AxesAboutZ(extended angle) {
    const extended c = std::cos(angle), s = std::sin(angle);
    return Rotation{{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
}

} // namespace pramutik
