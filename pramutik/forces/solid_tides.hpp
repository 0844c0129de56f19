#pragma once
// The solid Earth tide raised by the Moon and the Sun: the degree-2,
// frequency-independent part, one Love number k2 for all orders.
//
// The tide a body of GM mu_b at r_b raises adds to the Earth's potential
//     U = k2 mu_b R^5 / (|r_b|^3 |r|^3) P2(cos psi),  cos psi = r.r_b/(|r| |r_b|),
// a function of the satellite's and the body's inertial positions alone: no
// Earth-fixed frame is needed when k2 is the same for every order m.
//
// Leaves out: the differences between k20, k21 and k22 (0.30190, 0.29830,
// 0.30102 anelastic: about 1 % of the tide), their imaginary parts (the tide's
// lag, 0.5 % of it), the frequency-dependent corrections of step 2 (the
// diurnal band near the free core nutation, up to a few % of the k21 term),
// the degree-3 tide (k3 = 0.093: (R/r_b) smaller, 1.7 % for the Moon) and the
// k2+ terms on degree 4, the ocean tides (about 10 % of the solid tide's
// acceleration for a low orbit) and the pole tide. The solid tide itself is
// up to 3.4e-10 km/s^2 at 7000 km (the Moon's; the Sun's 0.46 of it), some
// 4e-8 of the central field.
// The permanent part of the tide is included: this matches a gravity model
// in the tide-free system; with a zero-tide model it counts the permanent
// deformation twice (a change of C20 by about 1.4e-9 unnormalised).
// Thread safety: pure functions.
#include "pramutik/base/extended.hpp"

namespace pramutik {

// Nominal degree-2 Love number of IERS Conventions (2010), table 6.3 (k20, anelastic).
constexpr extended TideLoveNumberK2 = 0.30190L;

// Given: the Love number k2, the Earth's reference radius re (km), the body's
// GM mu_b (km^3/s^2), its geocentric rBody (km) and the satellite's r (km),
// one inertial frame.
// Returned: the gradient of U above (km/s^2),
//     a = 3 k2 mu_b R^5/(2 |r_b|^3 |r|^5) [(1 - 5 (r.u)^2/|r|^2) r + 2 (r.u) u],  u = r_b/|r_b|.
// References: IERS Conventions (2010), section 6.2, eq. (6.6);
//             Montenbruck and Gill, Satellite Orbits (2000), section 3.7.
Vector3 SolidTideAcceleration(extended k2, extended re, extended muBody, const Vector3& rBody,
                              const Vector3& r);

} // namespace pramutik
