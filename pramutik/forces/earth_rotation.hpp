#pragma once
// The rotation between the terrestrial frame (ITRS) and the celestial one
// (GCRS) in its three factors, IAU 2006/2000A, CIO based:
//     v(ITRS) = W R3(ERA) C v(GCRS),
// C the celestial-to-intermediate matrix (precession-nutation and frame bias,
// from X, Y and s), ERA the Earth rotation angle (UT1), W the polar motion
// (xp, yp and s'). The integration takes C and W on nodes (they change by
// 2e-8 rad an hour) and ERA at every evaluation.
// Thread safety: pure functions (ERFA's too).
#include "pramutik/base/extended.hpp"
#include "pramutik/earth/time_frames.hpp"

namespace pramutik {

// Given: a moment in TT. Returned: C, v(CIRS) = C v(GCRS).
// Notes: from ERFA's eraXys06a and eraC2ixys in double (1e-16), not made
// orthogonal to extended precision: the integration interpolates it between
// nodes, whose error (below 1e-10 rad for nodes an hour apart) dwarfs the
// rounding.
// References: IERS Conventions (2010), ch. 5, eq. (5.1), (5.10); ERFA eraXys06a, eraC2ixys.
Rotation CelestialToIntermediate(long long mjdTT, extended secondTT);

// Given: the pole's coordinates xp, yp (rad) and a moment in TT (for s', the
// TIO locator, 47 microarcseconds a century). Returned: W, v(ITRS) = W v(TIRS).
// References: ERFA eraPom00, eraSp00.
Rotation PolarMotion(extended xp, extended yp, long long mjdTT, extended secondTT);

// Given: a moment in UT1 (MJD and seconds of that day). Returned: the Earth
// rotation angle (rad, 0..2 pi), IERS 2010 eq. (5.15),
//     ERA = 2 pi (0.7790572732640 + 1.00273781191135448 (JD(UT1) - 2451545.0)),
// in extended from the day and its fraction apart (eraEra00 to its double
// rounding, 1e-16 rad).
extended EarthRotationAngle(long long mjdUT1, extended secondUT1);

// R3(angle): the rotation of the axes by `angle` about z, v' = R3 v.
Rotation AxesAboutZ(extended angle);

} // namespace pramutik
