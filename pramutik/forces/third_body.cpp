// The third body's indirect acceleration without the cancellation.
// With d = r_b - r, |d|^2 = |r_b|^2 (1 + q), q = r.(r - 2 r_b)/|r_b|^2,
//     d/|d|^3 - r_b/|r_b|^3 = -1/|d|^3 [r + r_b ((1 + q)^(3/2) - 1)],
// and (1 + q)^(3/2) - 1 = ((1 + q)^3 - 1)/((1 + q)^(3/2) + 1)
//                       = q (3 + 3q + q^2)/(1 + (1 + q)^(3/2)).
// q is formed from r.(r - 2 r_b), not from |d|^2 - |r_b|^2, so that it keeps
// its relative precision when small.
#include "pramutik/forces/third_body.hpp"

#include <cmath>

#include "pramutik/base/vector3.hpp"

namespace pramutik {

Vector3 ThirdBodyAcceleration(extended muBody, const Vector3& rBody, const Vector3& r) {
    const Vector3 d = Difference(rBody, r);
    const extended rb2 = Dot(rBody, rBody);
    const extended q = (r[0] * (r[0] - 2.0L * rBody[0]) + r[1] * (r[1] - 2.0L * rBody[1]) +
                        r[2] * (r[2] - 2.0L * rBody[2])) / rb2;
    const extended s = std::sqrt(1.0L + q);
    const extended f = q * (3.0L + q * (3.0L + q)) / (1.0L + (1.0L + q) * s);
    const extended d2 = Dot(d, d);
    const extended k = -muBody / (d2 * std::sqrt(d2));
    return {k * (r[0] + f * rBody[0]), k * (r[1] + f * rBody[1]), k * (r[2] + f * rBody[2])};
}

} // namespace pramutik
