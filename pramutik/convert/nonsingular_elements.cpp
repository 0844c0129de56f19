// The nonsingular elements of a state (Broucke and Cefola's equinoctial
// formulas in the nodal frame: the eccentric longitude from the in-plane
// position), and the state of the elements (kepler_nonsingular.hpp).
#include "pramutik/convert/nonsingular_elements.hpp"

#include <cmath>

#include "pramutik/base/error.hpp"
#include "pramutik/convert/kepler_nonsingular.hpp"

namespace pramutik {

NonsingularElements OsculatingNonsingular(double mu, const Vector3& position, const Vector3& velocity) {
    const double r[3] = {double(position[0]), double(position[1]), double(position[2])};
    const double v[3] = {double(velocity[0]), double(velocity[1]), double(velocity[2])};
    const double rr = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    const double v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const double a = 1 / (2 / rr - v2 / mu);
    const double h[3] = {r[1] * v[2] - r[2] * v[1], r[2] * v[0] - r[0] * v[2], r[0] * v[1] - r[1] * v[0]};
    const double hh = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    const double hxy = std::hypot(h[0], h[1]);
    if (!(a > 0) || !std::isfinite(a) || !(hxy > 1e-12 * hh))
        throw Error(!(a > 0) || !std::isfinite(a) ? ErrorCode::NotBound : ErrorCode::Equatorial,
                    "the state is unbound or equatorial (osculating elements)");
    NonsingularElements E;
    E.a = a;
    E.i = std::atan2(hxy, h[2]);
    E.node = std::atan2(h[0], -h[1]);
    const double cO = std::cos(E.node), sO = std::sin(E.node), ci = std::cos(E.i), si = std::sin(E.i);
    const double P[3] = {cO, sO, 0}, Q[3] = {-ci * sO, ci * cO, si};
    // Eccentricity vector (v x h)/mu - r/|r| in the nodal frame.
    const double vh[3] = {v[1] * h[2] - v[2] * h[1], v[2] * h[0] - v[0] * h[2], v[0] * h[1] - v[1] * h[0]};
    double e[3];
    for (int c = 0; c < 3; ++c) e[c] = vh[c] / mu - r[c] / rr;
    E.ex = e[0] * P[0] + e[1] * P[1] + e[2] * P[2];
    E.ey = e[0] * Q[0] + e[1] * Q[1] + e[2] * Q[2];
    const double X1 = r[0] * P[0] + r[1] * P[1] + r[2] * P[2];
    const double Y1 = r[0] * Q[0] + r[1] * Q[1] + r[2] * Q[2];
    const double eta = std::sqrt(1 - E.ex * E.ex - E.ey * E.ey);
    const double b = 1 / (1 + eta);
    // The eccentric longitude from the in-plane position (inverse of X1, Y1).
    const double cF = E.ex + ((1 - E.ex * E.ex * b) * X1 - E.ex * E.ey * b * Y1) / (a * eta);
    const double sF = E.ey + ((1 - E.ey * E.ey * b) * Y1 - E.ex * E.ey * b * X1) / (a * eta);
    const double F = std::atan2(sF, cF);
    E.L = F + E.ey * std::cos(F) - E.ex * std::sin(F);
    return E;
}

void NonsingularToState(double mu, const NonsingularElements& E, double position[3], double velocity[3]) {
    const double e6[6] = {E.a, E.ex, E.ey, E.i, E.node, E.L};
    kepler::KeplerState(mu, e6, position, velocity);
}

} // namespace pramutik
