#pragma once
// The two fixed centres on the polar axis at z = c(sigma +- i) with the mass
// fractions (1 +- i sigma)/2, fitted so that the potential's J1, J2, J3 are 0
// and the model's J2 and J3.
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

// Sets model.c, model.sigma and model.twoCentreJ[1..16] from model.re, J[2], J[3].
// Unchecked: the batch program's own path, where a zone without real centres
// raises a floating-point fault (division by zero for J2 = 0, invalid operation
// for J3^2 > 4 J2^3); other callers use SolveTwoCentreParameters.
void ComputeTwoCentreParameters(GravityModel& model);

// The checked call: throws Error NoTwoCentreSolution unless re > 0, J2 > 0 and
// J2 - (J3/(2 J2))^2 > 0 (all finite), then computes exactly as
// ComputeTwoCentreParameters.
void SolveTwoCentreParameters(GravityModel& model);

// Given: the two-centre parameters c (km) and sigma, the reference radius re
// (km) and a degree nMax, 1 <= nMax <= MaxDegree. Returned: J[1..nMax], the zonal
// harmonics of the two-centre potential, J_n = -(c/re)^n Re[(1 + i sigma)(sigma + i)^n],
// formed as ComputeTwoCentreParameters forms its sixteen (the same products in
// the same order, so the two agree bit for bit up to degree 16). Notes: J_1 = 0;
// J_n falls as (c sqrt(1 + sigma^2)/re)^n, 0.033^n for the Earth.
void TwoCentreZonals(extended c, extended sigma, extended re, int nMax, extended J[]);

} // namespace pramutik
