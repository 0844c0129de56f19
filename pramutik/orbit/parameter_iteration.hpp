#pragma once
// The real roots of the two quartics of the two-centre problem: the turning
// points rho1, rho2 of the rho-motion and eta1, eta2 of the eta-motion.
#include "pramutik/base/extended.hpp"
#include "pramutik/orbit/euler_orbit.hpp"
#include "pramutik/orbit/work_area.hpp"

namespace pramutik {

// The pass limit of the iteration; a construction whose work area shows this
// many passes may have ended without meeting the test.
constexpr int MaxParameterPasses = 9999;

// Given: orbit (only mu km^3/s^2, c km, sigma read); energyInt < 0 (km^2/s^2),
// thirdInt < 0 (km^4/s^2), areaInt (km^2/s).
// Returned in work: mu, c, sigma, invMu, c2, cSigma, a0, a (km), nKep (rad/s),
// e, eKep, rho1, rho2 (km), eta1 < eta2, s2 (eta2^2), eta1sq, passes.
// Notes: 1. Domain: bound, non-equatorial orbits; inputs are not checked.
//        2. Ends when eta2 changes by at most 1e-19 between passes, or after
//           9999 passes without a report; c = 0 ends after the second pass.
void IterateOrbitParameters(OrbitWorkArea& work, const EulerOrbit& orbit, extended energyInt,
                            extended thirdInt, extended areaInt);

} // namespace pramutik
