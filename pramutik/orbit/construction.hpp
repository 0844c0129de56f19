#pragma once
// The orbit construction with a work area owned by the caller, which then
// holds every intermediate value of the construction (roots, moduli, series).
#include "pramutik/base/extended.hpp"
#include "pramutik/orbit/euler_orbit.hpp"
#include "pramutik/orbit/work_area.hpp"

namespace pramutik {

// Given: orbit with mu (km^3/s^2), re, c (km), sigma filled; energyInt < 0
// (km^2/s^2), thirdInt < 0 (km^4/s^2), areaInt (km^2/s); work, any contents.
// Returned: orbit fields energyInt .. lPhi, written together at the end; work
// overwritten with the values of this construction.
// Notes: domain: bound, non-equatorial orbits; inputs are not checked.
void BuildIntermediateOrbit(EulerOrbit& orbit, extended energyInt, extended thirdInt,
                            extended areaInt, OrbitWorkArea& work);

} // namespace pramutik
