// The Moon and the Sun from ERFA. The moment is passed to ERFA as the two-part
// Julian date (2400000.5 + MJD, seconds / 86400), the form in which the
// fraction keeps its resolution; au and au/d are turned into km and km/s.
#include "pramutik/forces/lunisolar_ephemeris.hpp"

#include <erfa.h>

namespace pramutik {

namespace {

constexpr extended SecondsPerDay = 86400.0L;

BodyState FromAu(const double pv[2][3], extended sign) {
    BodyState s;
    for (int k = 0; k < 3; ++k) {
        s.r[k] = sign * AstronomicalUnit * static_cast<extended>(pv[0][k]);
        s.v[k] = sign * AstronomicalUnit / SecondsPerDay * static_cast<extended>(pv[1][k]);
    }
    return s;
}

} // namespace

BodyState MoonState(long long mjdTT, extended secondTT) {
    double pv[2][3];
    eraMoon98(2400000.5 + static_cast<double>(mjdTT), static_cast<double>(secondTT / SecondsPerDay), pv);
    return FromAu(pv, 1.0L);
}

BodyState SunState(long long mjdTT, extended secondTT) {
    double pvh[2][3], pvb[2][3];
    eraEpv00(2400000.5 + static_cast<double>(mjdTT), static_cast<double>(secondTT / SecondsPerDay), pvh, pvb);
    return FromAu(pvh, -1.0L); // the Sun seen from the Earth
}

} // namespace pramutik
