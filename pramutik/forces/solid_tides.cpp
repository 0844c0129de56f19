// The tidal potential's gradient. With u = r_b/|r_b|, s = r.u,
//     U = K/2 (3 s^2/|r|^5 - 1/|r|^3),  K = k2 mu_b R^5/|r_b|^3,
//     grad U = K/2 (6 s u/|r|^5 - 15 s^2 r/|r|^7 + 3 r/|r|^5)
//            = 3K/(2 |r|^5) [(1 - 5 s^2/|r|^2) r + 2 s u].
#include "pramutik/forces/solid_tides.hpp"

#include "pramutik/base/vector3.hpp"

namespace pramutik {

Vector3 SolidTideAcceleration(extended k2, extended re, extended muBody, const Vector3& rBody,
                              const Vector3& r) {
    const extended rb = Norm(rBody);
    const Vector3 u = Scaled(1.0L / rb, rBody);
    const extended r2 = Dot(r, r);
    const extended rn = std::sqrt(r2);
    const extended s = Dot(r, u);
    const extended re2 = re * re;
    const extended K = k2 * muBody * re2 * re2 * re / (rb * rb * rb);
    const extended k = 1.5L * K / (r2 * r2 * rn);
    const extended cr = 1.0L - 5.0L * s * s / r2;
    return {k * (cr * r[0] + 2.0L * s * u[0]), k * (cr * r[1] + 2.0L * s * u[1]), k * (cr * r[2] + 2.0L * s * u[2])};
}

} // namespace pramutik
