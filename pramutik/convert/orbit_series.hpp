#pragma once
// The pieces that both conversions evaluate in the same way: the sines of the
// multiple angles k*psi and k*phi, the three trigonometric series of the orbit
// in them, and the node angle W of the eta-motion: shared by both conversions
// so that the two evaluate the same sums in the same order and invert each
// other to rounding.
//
// Each piece is a template on the orbit record: EulerOrbit (extended, the batch
// program's path) or FastOrbit (double, fast_state.hpp). The real type is that
// of the record's fields; the formulas and their order of evaluation are the
// same for both, so the extended instantiation is the one path of the batch
// program, bit for bit.
//
// The rotation recurrence multiplies (cos (k-1)a, sin (k-1)a) by (cos a, sin a):
//   cos ka = cos (k-1)a cos a - sin (k-1)a sin a,
//   sin ka = sin (k-1)a cos a + cos (k-1)a sin a.
// Its rounding errors grow about linearly with k, which is harmless for ten
// terms with coefficients of order 1e-3 and below.
#include <array>
#include <cmath>
#include <type_traits>

#include "pramutik/orbit/euler_orbit.hpp"

namespace pramutik {

// The real type of an orbit record: that of its fields.
template <class Orbit>
using RealOf = std::remove_cvref_t<decltype(Orbit::a)>;

// sin(k*psi) and sin(k*phi) for k = 1..10 (element 0 unused).
template <class Real>
struct BasicMultipleAngleSines {
    Real psiK[11] = {};
    Real phiK[11] = {};
};
using MultipleAngleSines = BasicMultipleAngleSines<extended>;

// Given: cos and sin of phi and of psi. Returned: the ten multiple-angle sines of
// each, by the rotation recurrence (one complex multiplication per step instead
// of ten evaluations of the sine).
template <class Real>
inline void BuildMultipleAngleSines(Real cosPhi, Real sinPhi, Real cosPsi, Real sinPsi,
                                    BasicMultipleAngleSines<Real>& sines) {
    Real cp = 1, sp = 0;  // psi
    Real cf = 1, sf = 0;  // phi
    for (int k = 1; k <= 10; ++k) {
        const Real newCf = cf * cosPhi - sf * sinPhi;
        const Real newCp = cp * cosPsi - sp * sinPsi;
        const Real newSf = sf * cosPhi + cf * sinPhi;
        const Real newSp = sp * cosPsi + cp * sinPsi;
        sines.psiK[k] = newSp;
        sines.phiK[k] = newSf;
        cf = newCf;
        cp = newCp;
        sf = newSf;
        sp = newSp;
    }
}

// Sum of gPsi[k] sin(2k psi) + gPhi[k] sin(2k phi), k = 1..5 (rad).
template <class Orbit, class Real = RealOf<Orbit>>
inline Real GSeriesSum(const Orbit& orbit, const BasicMultipleAngleSines<Real>& sines) {
    Real sg = 0;
    for (int k = 1; k <= 5; ++k)
        sg = (orbit.gPsi[k] * sines.psiK[2 * k] + sg) + orbit.gPhi[k] * sines.phiK[2 * k];
    return sg;
}

// Sum of lPsi[k] sin(k psi) + lPhi[k] sin(k phi), k = 1..10 (rad).
template <class Orbit, class Real = RealOf<Orbit>>
inline Real LSeriesSum(const Orbit& orbit, const BasicMultipleAngleSines<Real>& sines) {
    Real sl = 0;
    for (int k = 1; k <= 10; ++k)
        sl = (orbit.lPsi[k] * sines.psiK[k] + sl) + orbit.lPhi[k] * sines.phiK[k];
    return sl;
}

// start + sum of hPsi[k] sin(k psi) + hPhi[k] sin(k phi), k = 1..10 (rad), the
// terms added to the running value from k = 1 upwards.
template <class Orbit, class Real = RealOf<Orbit>>
inline Real HSeriesSum(const Orbit& orbit, const BasicMultipleAngleSines<Real>& sines,
                       std::type_identity_t<Real> start) {
    Real sh = start;
    for (int k = 1; k <= 10; ++k)
        sh = (orbit.hPsi[k] * sines.psiK[k] + sh) + orbit.hPhi[k] * sines.phiK[k];
    return sh;
}

// cos W and sin W of the node relation cos W : sin W = (alpha cos psi - beta) : sin psi.
template <class Real>
struct BasicNodeDirection {
    Real cw = 0;
    Real sw = 0;
};
using NodeDirection = BasicNodeDirection<extended>;

template <class Orbit, class Real = RealOf<Orbit>>
inline BasicNodeDirection<Real> NodeRelation(const Orbit& orbit, Real cosPsi, Real sinPsi) {
    // p and sin psi vanish together only for an equatorial orbit, outside the
    // domain of the construction.
    const Real p = orbit.alpha * cosPsi - orbit.beta;
    const Real nrm = 1 / std::sqrt(p * p + sinPsi * sinPsi);
    return BasicNodeDirection<Real>{p * nrm, sinPsi * nrm};
}

// ElementsToState with its outcome: false when the Kepler-like equation used its
// 55 passes without the change of E falling to 1e-15 rad or to the rounding of
// E (4 |E| 2^-63 rad) (the last pass is used either way).
bool SolveStateAtAngles(const EulerOrbit& orbit, extended l, extended g, extended h,
                        Vector3& position, Vector3& velocity);

} // namespace pramutik
