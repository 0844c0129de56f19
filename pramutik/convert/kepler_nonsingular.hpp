#pragma once
// The Kepler state of the nonsingular elements E = (a, e cos w, e sin w, i,
// Omega, M + w) as a template on the number type, with a number that carries
// one derivative (forward-mode differentiation), so that the same formulas
// give the state, its Jacobian columns and its rate along an element rate.
// Shared by the tesseral correction and the zonal long-period drift.
#include <cmath>

namespace pramutik::kepler {

// A number with one derivative (forward-mode differentiation): v + d eps, eps^2 = 0.
struct Dual {
    double v = 0, d = 0;
    Dual() = default;
    Dual(double value, double derivative = 0) : v(value), d(derivative) {}
};
inline Dual operator+(Dual x, Dual y) { return {x.v + y.v, x.d + y.d}; }
inline Dual operator-(Dual x, Dual y) { return {x.v - y.v, x.d - y.d}; }
inline Dual operator-(Dual x) { return {-x.v, -x.d}; }
inline Dual operator*(Dual x, Dual y) { return {x.v * y.v, x.d * y.v + x.v * y.d}; }
inline Dual operator/(Dual x, Dual y) { return {x.v / y.v, (x.d * y.v - x.v * y.d) / (y.v * y.v)}; }
inline Dual sin(Dual x) { return {std::sin(x.v), std::cos(x.v) * x.d}; }
inline Dual cos(Dual x) { return {std::cos(x.v), -std::sin(x.v) * x.d}; }
inline Dual sqrt(Dual x) {
    const double s = std::sqrt(x.v);
    return {s, x.d / (2 * s)};
}
inline double Value(double x) { return x; }
inline double Value(Dual x) { return x.v; }
using std::cos;
using std::sin;
using std::sqrt;

// The Kepler state of nonsingular elements E = (a, ex, ey, i, Omega, L)
// (Broucke and Cefola's equinoctial formulas in the nodal frame): the eccentric
// longitude F from L = F + ey cos F - ex sin F, then in the orbit plane
//     X1 = a ((1 - ey^2 b) cos F + ex ey b sin F - ex),
//     Y1 = a ((1 - ex^2 b) sin F + ex ey b cos F - ey),   b = 1/(1 + sqrt(1 - e^2)),
// and r = X1 P + Y1 Q, P = (cos Omega, sin Omega, 0), Q = (-cos i sin Omega,
// cos i cos Omega, sin i). Newton's iteration runs on the value until it stands
// still; two more steps carry the derivative part to the same accuracy.
template <class T>
inline void KeplerState(double mu, const T E[6], T r[3], T v[3]) {
    const T a = E[0], ex = E[1], ey = E[2], inc = E[3], node = E[4], L = E[5];
    T F = L;
    for (int k = 0, tail = 0; k < 60 && tail < 2; ++k) {
        const T f = F + ey * cos(F) - ex * sin(F) - L;
        const T df = T(1) - ey * sin(F) - ex * cos(F);
        const T step = f / df;
        F = F - step;
        if (std::fabs(Value(step)) < 1e-15) ++tail;
    }
    const T cF = cos(F), sF = sin(F);
    const T eta = sqrt(T(1) - ex * ex - ey * ey);
    const T b = T(1) / (T(1) + eta);
    const T X1 = a * ((T(1) - ey * ey * b) * cF + ex * ey * b * sF - ex);
    const T Y1 = a * ((T(1) - ex * ex * b) * sF + ex * ey * b * cF - ey);
    const T n = sqrt(T(mu) / (a * a * a));
    const T rr = a * (T(1) - ex * cF - ey * sF);
    const T k = n * a * a / rr;
    const T dX1 = k * (ex * ey * b * cF - (T(1) - ey * ey * b) * sF);
    const T dY1 = k * ((T(1) - ex * ex * b) * cF - ex * ey * b * sF);
    const T cO = cos(node), sO = sin(node), ci = cos(inc), si = sin(inc);
    const T P[3] = {cO, sO, T(0)};
    const T Q[3] = {-ci * sO, ci * cO, si};
    for (int c = 0; c < 3; ++c) {
        r[c] = X1 * P[c] + Y1 * Q[c];
        v[c] = dX1 * P[c] + dY1 * Q[c];
    }
}

} // namespace pramutik::kepler
