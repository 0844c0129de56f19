#pragma once
// The two conversions between a Cartesian state and the intermediate orbit with
// its angular variables l, g, h, and the two quadrant arctangents they use.
//
// These calls test nothing: they are the batch program's own path, defined for
// states inside the domain of euler_orbit.hpp (bound, not radial, not in the
// plane of the centres, outside the reference body). The checked calls of
// orbit_state.hpp test the domain, then run exactly these computations.
//
// Frame and units: the equatorial frame of the gravity model, z along the polar
// axis; km, km/s, rad. Accuracy: see euler_orbit.hpp (a state returns to some
// 1e-15 km from its own angles, away from the apsides).
//
// References: Aksenov, Grebenikov and Demin (1962, 1963) and Aksenov (1977) for
// the anomalies and the series; euler_orbit.hpp gives them in full.
#include "pramutik/base/extended.hpp"
#include "pramutik/orbit/euler_orbit.hpp"

namespace pramutik {

// QuadrantAngle: the angle of the point (x, y) from the one-argument arctangent
// of y/x, in [-pi/2, 3pi/2); x = 0 (also -0) gives +pi/2 for y > 0, -pi/2
// otherwise (rad).
extended QuadrantAngle(extended y, extended x);
// PositiveQuadrantAngle: the same angle moved into [0, 2pi) (rad).
extended PositiveQuadrantAngle(extended y, extended x);

// IntegralsOfState: the spheroidal coordinates of a position and the three
// integrals of motion of a state, as StateToElements computes them.
// Given:    position (km), velocity (km/s); mu (km^3/s^2), c (km), sigma
// Returned: rho (km), eta; energyInt = v^2 - 2U (km^2/s^2), thirdInt (km^4/s^2;
//           minus the squared angular momentum for c = 0), areaInt = x vy - y vx
//           (km^2/s)
// Notes:    rho > 0 needs a position off the focal circle rho = 0, eta = 0.
struct StateIntegrals {
    extended rho = 0;       // km
    extended eta = 0;
    extended energyInt = 0; // km^2/s^2
    extended thirdInt = 0;  // km^4/s^2
    extended areaInt = 0;   // km^2/s
};
StateIntegrals IntegralsOfState(const Vector3& position, const Vector3& velocity, extended mu,
                                extended c, extended sigma);

// StateToElements: the orbit through a state and the state's angles.
// Given:    position (km), velocity (km/s); orbit with mu, c, sigma filled
// Returned: the whole orbit rebuilt from the state's three integrals, and the
//           state's angles l, g, h (rad; l within half a turn of phi)
// Notes:    unchecked; OrbitOfState is the checked call.
void StateToElements(Vector3 position, Vector3 velocity, EulerOrbit& orbit, extended& l,
                     extended& g, extended& h);

// AnglesOfState: the angles of a state on a given orbit.
// Given:    position (km), velocity (km/s); a complete orbit (not rebuilt)
// Returned: the angles l, g, h (rad) that place the state on that orbit, computed
//           as StateToElements computes them after its construction
// Notes:    meant for a state of this orbit; the orbit's integrals are not
//           compared with the state's.
void AnglesOfState(Vector3 position, Vector3 velocity, const EulerOrbit& orbit, extended& l,
                   extended& g, extended& h);

// ElementsToState: position and velocity at angles l, g, h.
// Given:    a complete orbit (by value; the caller's record is not changed) and
//           any angles l, g, h (rad)
// Returned: position (km) and velocity (km/s)
// Notes:    the Kepler-like equation for E is solved by at most 55 Newton passes,
//           ended by a change of E of at most 1e-15 rad; at the limit the last
//           pass is used without a report (StateOfOrbit reports it).
void ElementsToState(EulerOrbit orbit, extended l, extended g, extended h, Vector3& position,
                     Vector3& velocity);

} // namespace pramutik
