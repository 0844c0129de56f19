// The multiple-angle sines and the orbit's series, shared by both conversions so
// that the two evaluate the same sums in the same order and invert each other to
// rounding.
//
// The rotation recurrence multiplies (cos (k-1)a, sin (k-1)a) by (cos a, sin a):
//   cos ka = cos (k-1)a cos a - sin (k-1)a sin a,
//   sin ka = sin (k-1)a cos a + cos (k-1)a sin a.
// Its rounding errors grow about linearly with k, which is harmless for ten
// terms with coefficients of order 1e-3 and below.
#include "pramutik/convert/orbit_series.hpp"

#include <cmath>

namespace pramutik {

void BuildMultipleAngleSines(extended cosPhi, extended sinPhi, extended cosPsi, extended sinPsi,
                             MultipleAngleSines& sines) {
    extended cp = 1, sp = 0;  // psi
    extended cf = 1, sf = 0;  // phi
    for (int k = 1; k <= 10; ++k) {
        const extended newCf = cf * cosPhi - sf * sinPhi;
        const extended newCp = cp * cosPsi - sp * sinPsi;
        const extended newSf = sf * cosPhi + cf * sinPhi;
        const extended newSp = sp * cosPsi + cp * sinPsi;
        sines.psiK[k] = newSp;
        sines.phiK[k] = newSf;
        cf = newCf;
        cp = newCp;
        sf = newSf;
        sp = newSp;
    }
}

extended GSeriesSum(const EulerOrbit& orbit, const MultipleAngleSines& sines) {
    extended sg = 0;
    for (int k = 1; k <= 5; ++k)
        sg = (orbit.gPsi[k] * sines.psiK[2 * k] + sg) + orbit.gPhi[k] * sines.phiK[2 * k];
    return sg;
}

extended LSeriesSum(const EulerOrbit& orbit, const MultipleAngleSines& sines) {
    extended sl = 0;
    for (int k = 1; k <= 10; ++k)
        sl = (orbit.lPsi[k] * sines.psiK[k] + sl) + orbit.lPhi[k] * sines.phiK[k];
    return sl;
}

extended HSeriesSum(const EulerOrbit& orbit, const MultipleAngleSines& sines, extended start) {
    extended sh = start;
    for (int k = 1; k <= 10; ++k)
        sh = (orbit.hPsi[k] * sines.psiK[k] + sh) + orbit.hPhi[k] * sines.phiK[k];
    return sh;
}

NodeDirection NodeRelation(const EulerOrbit& orbit, extended cosPsi, extended sinPsi) {
    // p and sin psi vanish together only for an equatorial orbit, outside the
    // domain of the construction.
    const extended p = orbit.alpha * cosPsi - orbit.beta;
    const extended nrm = 1 / std::sqrt(p * p + sinPsi * sinPsi);
    return NodeDirection{p * nrm, sinPsi * nrm};
}

} // namespace pramutik
