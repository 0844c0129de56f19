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
// In these coordinates the Hamilton-Jacobi equation of the problem separates
// (Euler's problem of two fixed centres, generalized to complex-conjugate centres
// and masses): with the time variable dtau = dt/(rho^2 + c^2 eta^2),
//   (drho/dtau)^2 = F(rho) = (rho^2 + c^2)(energyInt rho^2 + 2 mu rho + thirdInt) + c^2 areaInt^2,
//   (deta/dtau)^2 = G(eta) = (1 - eta^2)(energyInt c^2 eta^2 - 2 mu c sigma eta - thirdInt) - areaInt^2,
// two quartics whose real roots rho1 < rho2 and eta1 < eta2 bound the motion. The
// two quadratures, brought to Legendre's normal form and expanded in series of
// the anomalies phi (rho-motion) and psi (eta-motion), give the three frequencies
// and the series of g, h and the Kepler-like equation for l. For c = 0 the orbit
// is the Keplerian ellipse: a, e the semi-major axis and eccentricity, s = sin i,
// alpha = cos i, l the mean anomaly, g the argument of pericentre, h the node.
//
// Domain: bound (energyInt < 0), not radial (thirdInt < 0), with an eta-motion of
// positive amplitude (s > 0: not in the plane of the centres) and e > 0. The
// checked calls of convert/orbit_state.hpp test it; the calls here do not.
//
// Accuracy (20000 random Earth orbits of JGM-3's two centres, pericentre 1.05 to
// 2.05 Earth radii, e 0.001 to 0.7, inclination 1 to 179 degrees): state ->
// orbit -> state returns the position to a median 4.4e-15 km and 6.3e-14 km in
// 99 % of the cases (largest component), the velocity to 2.8e-18 and 2.2e-16
// km/s; the largest errors, 2.1e-10 km and 1.2e-13 km/s, come near an apsis.
// Exactly at an apsis the sine of the anomaly is the square root of a
// difference and keeps half the digits: median 2e-13 km (pericentre) and 2e-12
// km (apocentre), largest 6.9e-8 and 2.9e-7 km. Forward 500 days and back
// returns the position to a median 1.2e-11 km, largest 2.4e-10 km. Against a
// numerical integration in the exact two-centre field the orbit stays within
// the integration's own error (test orbit 1 of the batch program, integrate
// --field two-centre: 1.3e-11 km after 1 day, 5.9e-11 km after 7 days).
//
// References:
//   Charlier, C. L. (1902), Die Mechanik des Himmels, vol. 1, Veit, Leipzig
//     (the problem of two fixed centres and its integration).
//   Pars, L. A. (1965), A Treatise on Analytical Dynamics, Heinemann, London,
//     (separable systems, the Hamilton-Jacobi equation; the problem of two centres).
//   Aksenov, E. P., Grebenikov, E. A., Demin, V. G. (1962), Planet. Space Sci. 9,
//     491-498; (1963), Soviet Astronomy 7, 276-282 (the generalized problem of two
//     fixed centres as an intermediate orbit of an Earth satellite).
//   Aksenov, E. P. (1977), Teoriya dvizheniya iskusstvennykh sputnikov Zemli
//     (Theory of the motion of artificial Earth satellites), Nauka, Moscow.
//   Vinti, J. P. (1961), Theory of an accurate intermediary orbit for satellite
//     astronomy, J. Res. Natl. Bur. Stand. 65B, 169-201 (spheroidal method).
//   Byrd, P. F., Friedman, M. D. (1971), Handbook of Elliptic Integrals for
//     Engineers and Scientists, 2nd ed., Springer (Legendre's normal form).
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
    extended re = 0;        // km, radius of the reference body (read only by the checked calls)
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

// FillOrbitConstants: copies mu (km^3/s^2), re (km), c (km), sigma of the model,
// or the four values given, into the record; no other field is touched.
void FillOrbitConstants(EulerOrbit& orbit, const GravityModel& model);
void FillOrbitConstants(EulerOrbit& orbit, extended mu, extended re, extended c, extended sigma);

// BuildIntermediateOrbit: the complete orbit from the three integrals of motion.
// Given:    orbit with mu, re, c, sigma filled; energyInt < 0 (km^2/s^2),
//           thirdInt < 0 (km^4/s^2), areaInt (km^2/s)
// Returned: every other field, written together at the end
// Notes:    1. Unchecked: defined inside the domain above only; outside it the
//              result is not a number or meaningless. OrbitOfState checks.
//           2. The roots come from a fixed-point iteration (at most 9999 passes,
//              ended by a change of eta2 of at most 1e-19; a few orbits in a
//              thousand cycle between values a few units in the last place
//              apart until the limit, which is the rounding level), the series
//              are truncated at 10 terms.
void BuildIntermediateOrbit(EulerOrbit& orbit, extended energyInt, extended thirdInt,
                            extended areaInt);

// AdvanceAngles: the angles after dt seconds, l + nL dt, g + nG dt, h + nH dt
// (rad; dt in s, either sign), not reduced to one turn.
EulerAngles AdvanceAngles(const EulerOrbit& orbit, EulerAngles angles, extended dt);

} // namespace pramutik
