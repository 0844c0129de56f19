// The two fixed centres.
//
// Two points on the polar axis at z = c(sigma + i) and z = c(sigma - i) with the
// complex-conjugate mass fractions (1 + i sigma)/2 and (1 - i sigma)/2 have a
// real potential whose zonal harmonics referred to the radius R are
//
//     J_k = -(c/R)^k Re[(1 + i sigma)(sigma + i)^k],
//
// so J1 = 0, J2 = (c/R)^2 (1 + sigma^2) and J3 = 2 (c/R)^3 sigma (1 + sigma^2).
// Solving the last two for c and sigma with s0 = J3/(2 J2):
//
//     c = R sqrt(J2 - s0^2),   sigma = s0 R / c.
//
// For the Earth c is about 209.7 km and sigma about -0.0356: the centres sit
// c sigma = R J3/(2 J2), about 7.4 km, south of the equator plane.
//
// The powers are built by repeated multiplication and each J_k is formed as the
// half sum of the two conjugates, as the listed column of the model report has
// always been computed. A zero J2, or J3^2 > 4 J2^3, has no real centres: the
// unchecked computation faults there (the batch program's traps stop the run
// with 200 or 207), the checked one throws first.
#include "pramutik/model/two_centre.hpp"

#include <cmath>
#include <string>

namespace pramutik {

void ComplexMultiply(Complex a, Complex b, Complex& result) {
    Complex product;
    product.real = a.real * b.real - a.imag * b.imag;
    product.imag = a.real * b.imag + a.imag * b.real;
    result = product;
}

void SolveTwoCentreParameters(GravityModel& model) {
    const extended R = model.re;
    const extended J2 = model.J[2];
    const extended J3 = model.J[3];
    const auto refuse = [&](const char* why) {
        throw Error(ErrorCode::NoTwoCentreSolution,
                    std::string("no real pair of centres: ") + why + " (re = " + ShowReal(R) +
                        " km, J2 = " + ShowReal(J2) + ", J3 = " + ShowReal(J3) + ")");
    };
    if (!(std::isfinite(R) && R > 0)) refuse("the radius is not positive");
    if (!(std::isfinite(J2) && J2 > 0)) refuse("J2 is not positive");
    if (!std::isfinite(J3)) refuse("J3 is not finite");
    // c^2/R^2 = J2 - s0^2 with s0 = J3/(2 J2), formed as the computation forms it.
    const extended s0 = J3 / (J2 * 2);
    if (!(J2 - s0 * s0 > 0)) refuse("J3^2 >= 4 J2^3");
    ComputeTwoCentreParameters(model);
}

void ComputeTwoCentreParameters(GravityModel& model) {
    extended R = model.re;
    extended J2 = model.J[2];
    extended J3 = model.J[3];

    extended s0 = J3 / (J2 * 2);
    extended c = std::sqrt(J2 - s0 * s0) * R;
    extended sigma = (s0 * R) / c;
    model.c = c;
    model.sigma = sigma;

    TwoCentreZonals(c, sigma, R, TwoCentreDegrees, model.twoCentreJ);
}

void TwoCentreZonals(extended c, extended sigma, extended re, int nMax, extended J[]) {
    extended q = c / re;
    extended p = q;
    Complex A{1, sigma};  // (1 + i sigma) ...
    Complex B{1, -sigma}; // ... and its conjugate, each times (sigma -+ i)^k below
    Complex P{sigma, 1};
    Complex Q{sigma, -1};
    ComplexMultiply(A, P, A);
    ComplexMultiply(B, Q, B);
    for (int k = 1; k <= nMax; ++k) {
        J[k] = (p * -0.5L) * (A.real + B.real);
        p = p * q;
        ComplexMultiply(A, P, A);
        ComplexMultiply(B, Q, B);
    }
}

} // namespace pramutik
