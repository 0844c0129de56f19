#pragma once
// The constants of the two quadratures in Legendre's normal form.
#include "pramutik/base/extended.hpp"
#include "pramutik/orbit/work_area.hpp"

namespace pramutik {

// Given: energyInt < 0 (km^2/s^2), thirdInt < 0 (km^4/s^2), areaInt (km^2/s);
// in work the roots left by IterateOrbitParameters (a0, a, c, sigma, c2, rho1,
// rho2, eta1, eta2, s2, eta1sq).
// Returned in work: da, d0 (km, km^2), gRho, eAnom, k2Rho of the rho-quadrature
// and gEta, k2Eta, s, etaEcc, etaMid of the eta-quadrature (gRho, gEta km^2/s).
// Notes: domain: bound, non-equatorial orbits; inputs are not checked.
void ComputeModuli(OrbitWorkArea& work, extended energyInt, extended thirdInt, extended areaInt);

} // namespace pramutik
