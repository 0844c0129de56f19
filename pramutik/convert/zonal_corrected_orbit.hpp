#pragma once
// The intermediate orbit of a state, corrected to first order for the zonal
// harmonics that the two centres leave out (the physics, its accuracy and what
// it leaves out: pramutik/orbit/zonal_correction.hpp).
#include "pramutik/base/extended.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/orbit/euler_orbit.hpp"
#include "pramutik/orbit/zonal_correction.hpp"

namespace pramutik {

struct ZonalCorrectedOrbit {
    EulerOrbit orbit;           // nL, nG, nH corrected; energyInt the mean one
    EulerAngles angles;         // l, g, h (rad) of the start state on this orbit
    ZonalCorrection correction; // the rates added and the energy bias taken off
};

// Given: model (mu, re, J[1..70], c, sigma filled), zonal degree N (2..70: the
// model's J_1..J_N are the field to be matched), the start position (km) and
// velocity (km/s) in the model's frame. Returned: the corrected orbit and the
// start's angles on it; move along it with AdvanceAngles and ElementsToState as
// along the plain orbit. Accuracy, 7 days from the first state of the catalogue
// orbits: 0.2 km (orbit 1) and 0.006 to 0.10 km (orbits 2 to 6) in the field
// J2..J70, against 0.1 to 1.5 km without the correction.
// Notes: throws pramutik::Error: first every error of OrbitOfState
// (orbit_state.hpp) for the start; then InvalidArgument for a degree outside
// 2..70, NoTwoCentreSolution for a model without two centres, and Circular or
// Equatorial for a start whose osculating ellipse has e <= 1e-12 or
// sin i <= 1e-12.
ZonalCorrectedOrbit BuildZonalCorrectedOrbit(const GravityModel& model, int degree, const Vector3& position,
                                             const Vector3& velocity);

} // namespace pramutik
