#pragma once
// The attraction of a third body (the Moon, the Sun) on a satellite of the
// Earth, relative to the Earth's centre: the body as a point mass, in the
// indirect form
//     a = mu_b [(r_b - r)/|r_b - r|^3 - r_b/|r_b|^3],
// the pull on the satellite less the pull on the Earth's centre.
// Thread safety: pure functions.
#include "pramutik/base/extended.hpp"

namespace pramutik {

// Gravitational parameters (km^3/s^2), IERS Conventions (2010), table 1.1:
// the Sun's GM (TDB-compatible), and the Moon's from the Moon-Earth mass ratio
// 0.0123000371 times GM_E = 398600.4418 km^3/s^2.
constexpr extended SunGM = 1.32712440041e11L;
constexpr extended MoonGM = 4902.80022L;

// Given: the body's GM mu_b (km^3/s^2), its geocentric position rBody (km) and
// the satellite's r (km), both in one inertial frame.
// Returned: the acceleration (km/s^2) of the satellite relative to the Earth.
// Notes: 1. The two terms of the indirect form are nearly equal when
//           |r| << |r_b| (1 part in 60 for a low orbit and the Moon, 1 in
//           20000 for the Sun): their difference loses that many digits.
//           It is evaluated as Battin's
//               a = -mu_b/|d|^3 [r + f(q) r_b],  d = r_b - r,
//               q = r.(r - 2 r_b)/|r_b|^2,  f(q) = q (3 + 3q + q^2)/(1 + (1 + q)^(3/2)),
//           with f(q) = (1 + q)^(3/2) - 1 free of the cancellation: within a
//           few units in the last place of the exact difference.
//        2. r = r_b (the satellite at the body's centre) divides by zero.
// References: R. H. Battin, An Introduction to the Mathematics and Methods of
//             Astrodynamics (1999), section 8.4; Montenbruck and Gill,
//             Satellite Orbits (2000), section 3.3.
Vector3 ThirdBodyAcceleration(extended muBody, const Vector3& rBody, const Vector3& r);

} // namespace pramutik
