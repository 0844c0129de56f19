#pragma once
// The two fixed centres of the generalized problem: two points on the polar axis
// at the complex-conjugate places z = c(sigma +- i) with the complex-conjugate
// mass fractions (1 +- i sigma)/2. Their potential is real,
//     U = mu (rho - c sigma eta)/(rho^2 + c^2 eta^2)
// in the spheroidal coordinates rho, eta of the orbit (euler_orbit.hpp), and its
// zonal harmonics referred to the radius R are
//     J_k = -(c/R)^k Re[(1 + i sigma)(sigma + i)^k]:
// J1 = 0, J2 = (c/R)^2 (1 + sigma^2), J3 = 2 (c/R)^3 sigma (1 + sigma^2). Fitting
// J2 and J3 of the model gives, with s0 = J3/(2 J2),
//     c = R sqrt(J2 - s0^2),   sigma = s0 R/c,
// for the Earth (JGM-3) c = 209.729063860029157 km and sigma = -0.035568440050907,
// the centres' midpoint c sigma = R J3/(2 J2) = -7.4597 km, south of the equator. J4 of
// the centres, -1.1662e-6, differs from the Earth's -1.6193e-6: that difference
// and the tesseral field are what the intermediate orbit leaves out.
//
// References:
//   Aksenov, E. P., Grebenikov, E. A., Demin, V. G. (1962), General solution of
//     the problem of the motion of an artificial satellite in the normal field of
//     the Earth's attraction, Planet. Space Sci. 9, 491-498.
//   Aksenov, E. P., Grebenikov, E. A., Demin, V. G. (1963), The generalized
//     problem of motion about two fixed centers and its application to the theory
//     of artificial Earth satellites, Soviet Astronomy 7, 276-282.
//   Vinti, J. P. (1959), New method of solution for unretarded satellite orbits,
//     J. Res. Natl. Bur. Stand. 63B, 105-116 (the same potential with sigma = 0).
#include "pramutik/base/error.hpp"
#include "pramutik/base/extended.hpp"
#include "pramutik/model/gravity_model.hpp"

namespace pramutik {

struct Complex {
    extended real = 0;
    extended imag = 0;
};

// result = a*b, each product rounded separately; result may alias a or b.
void ComplexMultiply(Complex a, Complex b, Complex& result);

// SolveTwoCentreParameters: c, sigma and the zonal harmonics of the centres, checked.
// Given:    model.re (km), model.J[2], model.J[3]
// Returned: model.c (km), model.sigma, model.twoCentreJ[1..16] (J_k of the centres)
// Notes:    1. Domain: re > 0, J2 > 0 and J2 - (J3/(2 J2))^2 > 0 (J3^2 < 4 J2^3),
//              all finite; otherwise Error NoTwoCentreSolution and nothing written.
//           2. Accuracy: for JGM-3 the centres' J2 equals the model's to the last
//              bit and their J3 differs by 1.1e-19 relative (one unit in the last
//              place); twoCentreJ[k] agrees with the closed form above to 1e-16
//              relative for k <= 16 (JGM-3 and two strongly shifted pairs).
void SolveTwoCentreParameters(GravityModel& model);

// Given: the two-centre parameters c (km) and sigma, the reference radius re
// (km) and a degree nMax, 1 <= nMax <= MaxDegree. Returned: J[1..nMax], the zonal
// harmonics of the two-centre potential, J_n = -(c/re)^n Re[(1 + i sigma)(sigma + i)^n],
// formed as ComputeTwoCentreParameters forms its sixteen (the same products in
// the same order, so the two agree bit for bit up to degree 16). Notes: J_1 = 0;
// J_n falls as (c sqrt(1 + sigma^2)/re)^n, 0.033^n for the Earth.
void TwoCentreZonals(extended c, extended sigma, extended re, int nMax, extended J[]);

// ComputeTwoCentreParameters: the same computation without the check: the batch
// program's own path, where a model without real centres raises a floating-point
// fault (division by zero for J2 = 0, invalid operation for J3^2 > 4 J2^3) that
// its traps turn into a run-time stop. Bit for bit the results of the checked call.
void ComputeTwoCentreParameters(GravityModel& model);

} // namespace pramutik
