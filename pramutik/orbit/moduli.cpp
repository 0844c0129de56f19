// Moduli and root factors of the two quadratures.
//
// With the real roots known, the quartics split as
//   F(rho) = energyInt (rho - rho1)(rho - rho2)(rho^2 - 2 da rho + d0),
//   G(eta) = -energyInt (eta - eta1)(eta2 - eta)(cEta + 2 bEta eta - c^2 eta^2),
// and the remaining quadratic factors, positive on the interval of motion, are
// taken at the two turning points: A = sqrt(factor at rho2 or eta2), B = at rho1
// or eta1. The substitutions
//   rho = a (1 - e cos E),  cos phi = (cos E - eAnom)/(1 - eAnom cos E),
//   eta = (etaMid - s cos psi)/(1 - etaEcc cos psi),
// bring the quadratures dtau = drho/sqrt(F) = deta/sqrt(G) into Legendre's normal
// form dphi/dtau = gRho sqrt(1 - k2Rho sin^2 phi), dpsi/dtau = gEta sqrt(1 - k2Eta cos^2 psi);
// psi = 0 gives eta1 and psi = pi gives eta2. bEta and cEta follow from the eta^3
// and eta^2 coefficients of G.
#include "pramutik/orbit/moduli.hpp"

#include <cmath>

namespace pramutik {

namespace {

void RhoQuadrature(OrbitWorkArea& w, extended energyInt, extended thirdInt, extended areaInt) {
    w.da = (-w.a) + w.a0;
    w.d0 = (((areaInt * areaInt) + thirdInt) * w.c2) / ((w.rho1 * w.rho2) * energyInt);
    const extended A = std::sqrt(((w.rho2 * w.rho2) - ((w.da * 2) * w.rho2)) + w.d0);
    const extended B = std::sqrt(((w.rho1 * w.rho1) - ((w.da * 2) * w.rho1)) + w.d0);
    w.gRho = std::sqrt(((-energyInt) * A) * B);
    w.eAnom = (A - B) / (A + B);
    w.k2Rho = (((w.rho2 - w.rho1) * (w.rho2 - w.rho1)) - ((A - B) * (A - B))) / ((A * 4) * B);
}

void EtaQuadrature(OrbitWorkArea& w, extended energyInt, extended thirdInt) {
    const extended etaSum = w.eta1 + w.eta2;
    const extended bEta = (((-w.a0) * w.sigma) * w.c) - ((etaSum * 0.5L) * w.c2);
    const extended cEta =
        ((thirdInt / energyInt) + ((((1 - w.s2) - (w.eta2 * w.eta1)) - w.eta1sq) * w.c2)) -
        ((((w.a0 * 2) * w.sigma) * w.c) * etaSum);
    const extended A = std::sqrt((((bEta * 2) * w.eta2) + cEta) - (w.c2 * w.s2));
    const extended B = std::sqrt((((bEta * 2) * w.eta1) + cEta) - (w.c2 * w.eta1sq));
    const extended mEta =
        ((((w.eta2 - w.eta1) * (w.eta2 - w.eta1)) * w.c2) + ((A - B) * (A - B))) / ((A * 4) * B);
    w.k2Eta = mEta / (mEta + 1);
    const extended invSum = 1 / (A + B);
    w.gEta = std::sqrt((((-energyInt) * A) * B) * (mEta + 1));
    w.s = (-((A * w.eta1) - (B * w.eta2))) * invSum;
    w.etaEcc = (-(A - B)) * invSum;
    w.etaMid = ((A * w.eta1) + (B * w.eta2)) * invSum;
}

} // namespace

void ComputeModuli(OrbitWorkArea& work, extended energyInt, extended thirdInt, extended areaInt) {
    RhoQuadrature(work, energyInt, thirdInt, areaInt);
    EtaQuadrature(work, energyInt, thirdInt);
}

} // namespace pramutik
