#pragma once
// Unperturbed two-body initial states from classical Keplerian elements, and
// the catalogue of the six test orbits in such elements. Pure functions,
// thread-safe; the batch program's Keplerian states are these, bit for bit.
#include <array>

#include "pramutik/base/extended.hpp"

namespace pramutik {

using KeplerElements = std::array<extended, 3>; // a (km), e, i (degrees)
using KeplerAngles = std::array<extended, 3>;   // node, argument of pericentre, mean anomaly (degrees)

// The degree-to-radian factor as the decimal constant 0.017453292519943295.
constexpr extended rad = 0.017453292519943295L;

// E - e sin E = M by Newton's method (M in rad, not reduced); returns E in rad.
extended SolveKepler(extended e, extended M);

// Position (km) and velocity (km/s) on the Keplerian orbit of the elements and
// angles about a body of gravitational parameter mu (km^3/s^2).
// The true anomaly comes from the one-argument arctangent of tan(v - E), exact
// while |v - E| < pi/2, that is for e below about 0.943 (0.841 rad at e = 0.7);
// beyond that the state lies on another branch and is wrong by up to the orbit's
// size, so callers that take e from a user keep it below 0.94.
void KeplerToState(extended mu, KeplerElements elements, KeplerAngles angles, Vector3& position,
                   Vector3& velocity);

// The catalogue of test orbits ("variant" 1..6): a low near-circular orbit to a
// highly eccentric one (e = 0.7) at semi-major axes of 1.1 to 4 equatorial
// radii, prograde, near-polar and retrograde.
constexpr int TestOrbitCount = 6;

// Given: v, the catalogue number 1..TestOrbitCount; re, the model's equatorial
// radius (km).
// Returned: the orbit's a (km, a multiple of re, so that the catalogue follows
// the gravity model read), e, and i (degrees).
KeplerElements TestOrbitElements(int v, extended re);

} // namespace pramutik
