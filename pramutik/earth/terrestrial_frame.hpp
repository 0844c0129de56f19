#pragma once
// The Earth-fixed frame (ITRS) and the celestial one (GCRS): the IAU
// 2006/2000A CIO-based transformation of the IERS Conventions (2010), ch. 5,
//     r_GCRS = Q(t) R(t) W(t) r_ITRS,
// Q the celestial-to-intermediate matrix (eraC2i06a: precession-nutation
// through X, Y, s), R = R3(-ERA) the Earth rotation angle of UT1 (eraEra00),
// W the polar motion with the TIO locator s' (eraPom00, eraSp00).
//
// Given Earth-orientation data (eop_table.hpp), UT1 and polar motion are
// interpolated from them; without, UT1 = UTC and no polar motion, which
// turns a position by omega r |UT1 - UTC| (up to 0.9 s: 1.7 km at 26,600 km)
// and by the pole's 0.3 arcseconds (40 m at 26,600 km).
//
// Left out: the celestial pole offsets dX, dY of the tables (below 0.3 mas:
// 4 cm at 26,600 km) and the tidal terms of UT1 and polar motion
// (eop_table.hpp); ERFA's double precision, 1e-16 relative (3e-9 m at
// 26,600 km).
//
// Thread safety: pure functions of their arguments.
#include "pramutik/base/extended.hpp"
#include "pramutik/earth/eop_table.hpp"
#include "pramutik/earth/time_frames.hpp"

namespace pramutik {

// The transformation at one moment.
struct TerrestrialRotation {
    Rotation celestialFromTerrestrial{}; // M = Q R W: r_GCRS = M r_ITRS
    Rotation celestialFromCirs{};        // Q: r_GCRS = Q r_CIRS
    Rotation cirsFromTirs{};             // R = R3(-ERA): r_CIRS = R r_TIRS
    Rotation tirsFromTerrestrial{};      // W: r_TIRS = W r_ITRS
    Rotation celestialFromCirsRate{};    // dQ/dt (1/s); zero unless the rates were asked for
    extended omega = 0;                  // rad/s (TT): the rate of the Earth rotation angle
    extended ut1MinusTai = 0;            // s, as used
    extended xp = 0, yp = 0;             // arcseconds, as used
    bool fromTable = false;              // false: UT1 = UTC, no polar motion
    bool predicted = false;              // the table's values used are predictions
};

// Given: a moment in TT (MJD of the day, seconds of the day); UT1 - TT (s);
// the pole's coordinates xp, yp (rad).
// Returned: the transformation (fromTable false): eraC2i06a, eraEra00,
// eraSp00, eraPom00, the matrix that eraC2t06a gives, transposed.
// With `rates`: also dQ/dt, the central difference of Q over +-1 h (the
// difference's error below 1e-15 rad/s).
// Notes: omega = 2 pi 1.00273781191135448 / 86400 rad/s, the rate of the
// Earth rotation angle per UT1 second, times dUT1/dTT when a table gives it
// (TerrestrialToCelestial with rates; the length of day's excess, about
// 1 ms, is 1.2e-8 of it); here per UT1 second.
TerrestrialRotation TerrestrialToCelestialAt(long long mjdTT, extended secondTT, extended ut1MinusTT, extended xpRad,
                                             extended ypRad, bool rates = false);

// Given: a moment in TT; a table (nullptr: none); whether the rates are
// wanted (for velocities).
// Returned: the transformation with UT1 and the pole from the table
// (InterpolateEop), or UT1 = UTC and xp = yp = 0 without one; with `rates`
// dQ/dt and omega times dUT1/dTT (the table's UT1 - TAI differenced over
// +-1 h).
// Throws InvalidArgument for a moment outside the table (naming it) or
// without UTC.
TerrestrialRotation TerrestrialToCelestial(long long mjdTT, extended secondTT, const EopTable* table,
                                           bool rates = false);

// Given: a moment in TT; a table (nullptr: none).
// Returned: the Greenwich apparent sidereal time (rad, 0..2 pi), IAU
// 2006/2000A (eraGst06a), with UT1 from the table (UT1 = UTC without): the
// angle from the true equinox of date to the Greenwich meridian, polar motion
// left out. Throws as TerrestrialToCelestial.
extended GreenwichApparentSiderealTime(long long mjdTT, extended secondTT, const EopTable* table);

// Given: the transformation at a moment; an Earth-fixed position (km) and
// velocity (km/s, relative to the rotating frame).
// Returned: the celestial (GCRS) position and velocity,
//     r = Q R W r_ITRS,   v = Q R (W v_ITRS + omega z x W r_ITRS) + (dQ/dt) R W r_ITRS,
// the rate of W left out (polar motion, some 1 mas a day: 2e-10 km/s at
// 26,600 km). Without the rates (dQ/dt zero) the precession-nutation rate
// is left out: 6e-8 km/s measured at 26,560 km; with them the velocity
// agrees with ERFA's matrix differentiated to 2e-9 km/s (the tests).
void TerrestrialStateToCelestial(const TerrestrialRotation& m, const Vector3& rItrs, const Vector3& vItrs,
                                 Vector3& rGcrs, Vector3& vGcrs);

} // namespace pramutik
