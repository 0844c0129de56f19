#pragma once
// The intermediate orbit: the exact solution of the generalized problem of two
// fixed centres, described by its elements, the constants of its two
// quadratures (the rho-motion and the eta-motion), three frequencies and six
// trigonometric series. With the angular variables l, g, h (which grow linearly
// with time at nL, nG, nH) it fixes position and velocity at any time.
//
// Spheroidal coordinates: with zs = z - c*sigma and r'^2 = x^2 + y^2 + zs^2,
//   rho^2 = ((r'^2 - c^2) + sqrt((r'^2 - c^2)^2 + 4 c^2 zs^2))/2,  eta = zs/rho,
// and the two-centre potential is U = mu (rho - c sigma eta)/(rho^2 + c^2 eta^2).
//
// Series conventions: a power series in x (cos psi or cos phi) is indexed 1..11,
// element j the coefficient of x^(j-1); a sine series is indexed 1..10, element k
// the coefficient of sin(k*angle); the g-series hold 5 entries, entry k for
// sin(2k*angle). Element 0 of every array is unused.
//
// Units: km, km/s, s, rad. The library keeps no global state: a record holds no
// references, and copying it copies the orbit.
#include "pramutik/base/extended.hpp"

namespace pramutik {

struct GravityModel;

struct EulerOrbit {
    extended mu = 0;        // km^3/s^2
    extended re = 0;        // km (not read by the orbit and conversion code)
    extended c = 0;         // km
    extended sigma = 0;
    extended energyInt = 0; // km^2/s^2, v^2 - 2U (negative for a bound orbit)
    extended thirdInt = 0;  // km^4/s^2 (minus the squared angular momentum for c = 0)
    extended areaInt = 0;   // km^2/s, x vy - y vx
    extended a = 0;         // km, rho = a (1 - e cos E)
    extended e = 0;
    extended s = 0;         // amplitude of the eta-motion (sin i for c = 0)
    extended alpha = 0;     // node relation (signed cos i for c = 0)
    extended eAnom = 0;     // cos phi = (cos E - eAnom)/(1 - eAnom cos E)
    extended etaMid = 0;    // eta = (etaMid - s cos psi)/(1 - etaEcc cos psi)
    extended etaEcc = 0;
    extended beta = 0;      // constant term of the node relation
    extended gEta = 0;      // km^2/s
    extended gRho = 0;      // km^2/s
    extended k2Eta = 0;
    extended k2Rho = 0;
    extended eKep = 0;      // eccentricity of the Kepler-like equation for l
    extended kPsi = 0;
    extended kH = 0;        // nH = nL kH
    extended kL = 0;
    extended nL = 0;        // rad/s
    extended nG = 0;        // rad/s
    extended nH = 0;        // rad/s
    extended nKep = 0;      // rad/s, (-energyInt)^(3/2)/mu
    extended kG = 0;        // nG = nL kG
    extended hPsiMean = 0;
    extended lPsiMean = 0;
    extended hPhiMean = 0;
    extended lPhiMean = 0;
    extended lScale = 0;    // 1/(1 - kL)
    extended gPsi[6] = {};  // [1..5] rad, sin(2k psi) in g
    extended gPhi[6] = {};  // [1..5] rad, sin(2k phi) in g
    extended hPsi[11] = {}; // [1..10] rad, sin(k psi) in h
    extended hPhi[11] = {}; // [1..10] rad, sin(k phi) in h
    extended lPsi[11] = {}; // [1..10] rad, sin(k psi) in the equation for l
    extended lPhi[11] = {}; // [1..10] rad, sin(k phi) in the equation for l
};

// The angular variables in radians, never reduced to one turn.
struct EulerAngles {
    extended l = 0;
    extended g = 0;
    extended h = 0;
};

// Copies mu, re, c, sigma of the model into the record; no other field is touched.
void FillOrbitConstants(EulerOrbit& orbit, const GravityModel& model);
void FillOrbitConstants(EulerOrbit& orbit, extended mu, extended re, extended c, extended sigma);

// Builds the complete orbit (fields 5..83) from the three integrals of motion.
// Given: orbit with mu, re, c, sigma filled; energyInt < 0 (km^2/s^2), thirdInt < 0
// (km^4/s^2), areaInt (km^2/s). Returned: every other field, written together at
// the end. Defined for bound, non-equatorial orbits; no inputs are checked.
void BuildIntermediateOrbit(EulerOrbit& orbit, extended energyInt, extended thirdInt,
                            extended areaInt);

// The angles after dt seconds: l + nL dt, g + nG dt, h + nH dt.
EulerAngles AdvanceAngles(const EulerOrbit& orbit, EulerAngles angles, extended dt);

} // namespace pramutik
