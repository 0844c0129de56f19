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

} // namespace pramutik
