// Roots of the rho-quartic and the eta-quartic by a fixed-point iteration.
//
//   F(rho) = (rho^2 + c^2)(energyInt rho^2 + 2 mu rho + thirdInt) + c^2 areaInt^2,
//   G(eta) = (1 - eta^2)(energyInt c^2 eta^2 - 2 mu c sigma eta - thirdInt) - areaInt^2.
//
// For c = 0 the real roots of F are the Keplerian pericentre and apocentre
// a0 (1 -+ e) and those of G are -+ sin i. With eps = c/(a q), q = 1 - e^2,
// the two-centre terms are small corrections, and the iteration refines the
// semi-major axis a, q, cos2i = 1 - eta2^2 and the asymmetry delta = eta1 + eta2
// of the eta roots (caused by sigma) from the Keplerian start, each from the
// coefficients of the quartics divided by the known factors. The change of
// eta2 between passes ends it; in extended precision a few passes suffice.
#include "pramutik/orbit/parameter_iteration.hpp"

#include <cmath>

namespace pramutik {

namespace {

struct IterationState {
    extended p0 = 0;      // km, semi-latus rectum of the angular momentum
    extended q = 0;       // 1 - e^2
    extended cos2i0 = 0;  // areaInt^2/(-thirdInt)
    extended cos2i = 0;   // 1 - eta2^2
    extended delta = 0;   // eta1 + eta2
    extended t1 = 0;      // 2 mu c sigma
    extended t2 = 0;      // energyInt c^2
    extended t3 = 0;      // energyInt c^2 + thirdInt
};

void PrepareIteration(OrbitWorkArea& w, IterationState& it, const EulerOrbit& orbit,
                      extended energyInt, extended thirdInt, extended areaInt) {
    w.mu = orbit.mu;
    w.c = orbit.c;
    w.sigma = orbit.sigma;
    w.invMu = 1 / w.mu;
    w.a0 = (-w.mu) / energyInt;
    w.a = w.a0;
    w.nKep = ((-energyInt) * std::sqrt(-energyInt)) * w.invMu;
    it.p0 = (-thirdInt) * w.invMu;
    it.q = ((-it.p0) * energyInt) * w.invMu;
    it.cos2i0 = (-(areaInt * areaInt)) / thirdInt;
    it.cos2i = it.cos2i0;
    w.c2 = w.c * w.c;
    w.cSigma = w.c * w.sigma;
    it.t1 = (w.mu * 2) * w.cSigma;
    it.t2 = energyInt * w.c2;
    it.t3 = it.t2 + thirdInt;
    w.s2 = 1 - it.cos2i;
    w.eta2 = std::sqrt(std::fabs(w.s2));
    w.eta1 = -w.eta2;
    w.eta1sq = w.s2;
}

// One pass; returns its eta2, the one computed from the previous pass's cos2i.
extended IterationPass(OrbitWorkArea& w, IterationState& it) {
    const extended eps = w.c / (w.a * it.q);
    const extended eps2 = eps * eps;
    const extended epsSigma = eps * w.sigma;
    const extended k1 = (eps2 * 2) * (2 - it.q);
    const extended k2 = eps2 * it.q;
    const extended k2sq = k2 * k2;
    w.s2 = 1 - it.cos2i;
    w.eta2 = std::sqrt(std::fabs(w.s2));
    const extended den = ((k1 * w.s2) + 1) + ((k2sq * w.s2) * w.s2);
    const extended num = (1 - ((epsSigma * 2) * w.eta2)) - (k2 * w.s2);
    const extended wRatio = num / den;
    const extended wFactor = ((k1 + 1) + k2sq) * wRatio;
    const extended u = ((wFactor - wRatio) * it.cos2i) + 1;
    // eta1 and eta1sq still belong to the previous pass here.
    it.delta = (it.t1 * it.cos2i) / (((it.t1 * w.eta1) + it.t3) - ((w.s2 + w.eta1sq) * it.t2));
    w.eta1 = (-w.eta2) + it.delta;
    w.eta1sq = w.eta1 * w.eta1;
    it.cos2i = (it.cos2i0 * u) / wFactor;
    w.a = (1 - ((k2 * it.cos2i) * wRatio)) * w.a0;
    it.q = it.p0 / (w.a * u);
    return w.eta2;
}

void CompleteIteration(OrbitWorkArea& w, const IterationState& it, extended energyInt) {
    w.e = std::sqrt(std::fabs(1 - it.q));
    w.eKep = (((-energyInt) * w.a) * w.e) * w.invMu;
    w.s2 = 1 - it.cos2i;
    w.eta2 = std::sqrt(std::fabs(w.s2));
    // eta1sq keeps the square of the last pass's eta1, as the moduli expect it;
    // a fresh square of the new eta1 would change their last bits.
    w.eta1 = (-w.eta2) + it.delta;
    w.rho1 = (1 - w.e) * w.a;
    w.rho2 = (w.e + 1) * w.a;
}

} // namespace

void IterateOrbitParameters(OrbitWorkArea& work, const EulerOrbit& orbit, extended energyInt,
                            extended thirdInt, extended areaInt) {
    constexpr extended tolerance = 1e-19L;
    IterationState it;
    PrepareIteration(work, it, orbit, energyInt, thirdInt, areaInt);
    extended previous = 10;
    extended change = 10;
    work.passes = 0;
    while (change > tolerance && work.passes < MaxParameterPasses) {
        work.passes = work.passes + 1;
        const extended eta2 = IterationPass(work, it);
        change = std::fabs(previous - eta2);
        previous = eta2;
    }
    work.lastChange = change;
    CompleteIteration(work, it, energyInt);
}

} // namespace pramutik
