#pragma once
// The two fixed centres on the polar axis at z = c(sigma +- i) with the mass
// fractions (1 +- i sigma)/2, fitted so that the potential's J1, J2, J3 are 0
// and the model's J2 and J3.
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
void ComputeTwoCentreParameters(GravityModel& model);

} // namespace pramutik
