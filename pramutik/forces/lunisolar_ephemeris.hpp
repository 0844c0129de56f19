#pragma once
// The geocentric Moon and Sun from ERFA's analytic ephemerides, in the GCRS
// (km, km/s), for the third-body, radiation-pressure and tidal forces.
//
// Moon: eraMoon98 (Meeus's ELP-2000/82 series, referred by ERFA itself to the
// GCRS through the IAU 2006 precession of the ecliptic of date). Against
// ELP/MPP02 over 1950-2100 (ERFA's notes): rms 2.9 arcsec in direction,
// 6.1 km in distance and 36 mm/s in velocity; worst 18.3 arcsec, 31.7 km and
// 172 mm/s.
// Sun: minus the heliocentric Earth of eraEpv00 (a simplified VSOP2000), whose
// axes are the BCRS's, the GCRS's axes up to the relativistic frame terms
// (below 1e-8 in direction). Against DE405 over 1900-2100: rms 3.7 km, worst
// 11.2 km in position; 1.4 mm/s rms, 5 mm/s worst in velocity.
//
// What the errors do to the forces: the tidal acceleration of a body scales
// as mu_b r / d^3 and turns with its direction, so its relative error is about
// 3 dd/d plus the direction error. For the Moon that is 1.5e-4 rms and
// 3.4e-4 worst (2.5e-4 from the distance, 9e-5 from the direction); for the
// Sun 2.2e-7 at worst. The radiation pressure's error from the Sun's place is
// below 1e-7.
//
// Time: the ephemerides are given TT; eraEpv00 wants TDB and gets TT, which
// differs by at most 1.7 ms: the Earth moves 50 m, the Moon 2 m in that time,
// far inside the errors above.
//
// Thread safety: pure functions (ERFA's too).
#include "pramutik/base/extended.hpp"

namespace pramutik {

// Astronomical unit (km), IAU 2012 resolution B2.
constexpr extended AstronomicalUnit = 149597870.700L;

struct BodyState {
    Vector3 r; // km, GCRS, geocentric
    Vector3 v; // km/s
};

// Given: a moment in TT, the modified Julian date of a day and the seconds of
// that day (any real number of seconds; the day need not be the moment's own).
// Returned: the geocentric position and velocity of the Moon (MoonState) or of
// the Sun (SunState) in the GCRS.
// Notes: ERFA works in double, so a position is rounded to about 1e-16 of its
// size (4e-8 km for the Moon, 2e-5 km for the Sun); eraEpv00 warns outside
// 1900-2100, where its error grows (double by 1800 and 2200), and the result
// is given all the same.
// References: ERFA eraMoon98, eraEpv00; J. Meeus, Astronomical Algorithms
// (1998), ch. 47; Moisson and Bretagnon, Celest. Mech. 80 (2001) 205.
BodyState MoonState(long long mjdTT, extended secondTT);
BodyState SunState(long long mjdTT, extended secondTT);

} // namespace pramutik
