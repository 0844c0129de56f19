#pragma once
// The two conversions between a Cartesian state and the intermediate orbit with
// its angular variables l, g, h, and the two quadrant arctangents they use.
#include "pramutik/base/extended.hpp"
#include "pramutik/orbit/euler_orbit.hpp"

namespace pramutik {

// The angle of the point (x, y) from the one-argument arctangent of y/x, in
// [-pi/2, 3pi/2); x = 0 (also -0) gives +pi/2 for y > 0, -pi/2 otherwise.
extended QuadrantAngle(extended y, extended x);
// The same angle moved into [0, 2pi).
extended PositiveQuadrantAngle(extended y, extended x);

// The spheroidal coordinates of a position and the three integrals of motion of a
// state, as StateToElements computes them.
struct StateIntegrals {
    extended rho = 0;       // km
    extended eta = 0;
    extended energyInt = 0; // km^2/s^2
    extended thirdInt = 0;  // km^4/s^2
    extended areaInt = 0;   // km^2/s
};
StateIntegrals IntegralsOfState(const Vector3& position, const Vector3& velocity, extended mu,
                                extended c, extended sigma);

// Given: position (km) and velocity (km/s) in the model's equatorial frame; orbit
// with mu, c, sigma filled. Returned: the whole orbit rebuilt from the state's
// three integrals, and the state's angles l, g, h (rad). Defined for bound,
// non-equatorial orbits.
void StateToElements(Vector3 position, Vector3 velocity, EulerOrbit& orbit, extended& l,
                     extended& g, extended& h);

// Given: position (km) and velocity (km/s) in the model's equatorial frame; a
// complete orbit (not rebuilt). Returned: the angles l, g, h (rad) that place the
// state on that orbit, computed as StateToElements computes them after its
// construction. Notes: meant for a state of this orbit; the orbit's integrals are
// not compared with the state's.
void AnglesOfState(Vector3 position, Vector3 velocity, const EulerOrbit& orbit, extended& l,
                   extended& g, extended& h);

// Given: a complete orbit (by value; the caller's record is not changed) and any
// angles l, g, h (rad). Returned: position (km) and velocity (km/s).
void ElementsToState(EulerOrbit orbit, extended l, extended g, extended h, Vector3& position,
                     Vector3& velocity);

} // namespace pramutik
