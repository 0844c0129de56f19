#pragma once
// The osculating Kepler ellipse of a state in the nonsingular elements
// (a, e cos w, e sin w, i, Omega, M + w), regular as e -> 0, and back.
#include "pramutik/base/extended.hpp"

namespace pramutik {

// Nonsingular osculating Kepler elements (double; the correction's own scale).
struct NonsingularElements {
    double a = 0;     // km, semi-major axis
    double ex = 0;    // e cos w
    double ey = 0;    // e sin w
    double i = 0;     // rad, inclination
    double node = 0;  // rad, Omega
    double L = 0;     // rad, mean longitude from the node, M + w
};

// Given: mu (km^3/s^2), position (km) and velocity (km/s) of a bound,
// non-equatorial state. Returned: its osculating nonsingular elements.
// Notes: throws pramutik::Error: NotBound, Equatorial (sin i <= 1e-12).
NonsingularElements OsculatingNonsingular(double mu, const Vector3& position,
                                          const Vector3& velocity);
// Given: mu and elements (a > 0, e < 1). Returned: position (km), velocity (km/s).
void NonsingularToState(double mu, const NonsingularElements& E, double position[3],
                        double velocity[3]);

} // namespace pramutik
