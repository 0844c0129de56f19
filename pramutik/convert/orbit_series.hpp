#pragma once
// The pieces that both conversions evaluate in the same way: the sines of the
// multiple angles k*psi and k*phi, the three trigonometric series of the orbit
// in them, and the node angle W of the eta-motion.
#include "pramutik/orbit/euler_orbit.hpp"

namespace pramutik {

// sin(k*psi) and sin(k*phi) for k = 1..10 (element 0 unused).
struct MultipleAngleSines {
    extended psiK[11] = {};
    extended phiK[11] = {};
};

// Given: cos and sin of phi and of psi. Returned: the ten multiple-angle sines of
// each, by the rotation recurrence (one complex multiplication per step instead
// of ten evaluations of the sine).
void BuildMultipleAngleSines(extended cosPhi, extended sinPhi, extended cosPsi, extended sinPsi,
                             MultipleAngleSines& sines);

// Sum of gPsi[k] sin(2k psi) + gPhi[k] sin(2k phi), k = 1..5 (rad).
extended GSeriesSum(const EulerOrbit& orbit, const MultipleAngleSines& sines);
// Sum of lPsi[k] sin(k psi) + lPhi[k] sin(k phi), k = 1..10 (rad).
extended LSeriesSum(const EulerOrbit& orbit, const MultipleAngleSines& sines);
// start + sum of hPsi[k] sin(k psi) + hPhi[k] sin(k phi), k = 1..10 (rad), the
// terms added to the running value from k = 1 upwards.
extended HSeriesSum(const EulerOrbit& orbit, const MultipleAngleSines& sines, extended start);

// cos W and sin W of the node relation cos W : sin W = (alpha cos psi - beta) : sin psi.
struct NodeDirection {
    extended cw = 0;
    extended sw = 0;
};
NodeDirection NodeRelation(const EulerOrbit& orbit, extended cosPsi, extended sinPsi);

// ElementsToState with its outcome: false when the Kepler-like equation used its
// 55 passes without the change of E falling to 1e-15 rad or to the rounding of
// E (4 |E| 2^-63 rad) (the last pass is used either way).
bool SolveStateAtAngles(const EulerOrbit& orbit, extended l, extended g, extended h,
                        Vector3& position, Vector3& velocity);

} // namespace pramutik
