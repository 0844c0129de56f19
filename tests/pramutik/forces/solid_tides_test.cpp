// The solid tide's acceleration against the difference quotient of its potential.
#include <gtest/gtest.h>

#include <cmath>

#include "pramutik/base/vector3.hpp"
#include "pramutik/forces/solid_tides.hpp"
#include "pramutik/forces/third_body.hpp"

namespace pramutik {

namespace {
// k2 mu_b R^5/(|r_b|^3 |r|^3) P2(cos psi).
extended TidePotential(extended k2, extended re, extended mu, const Vector3& rb, const Vector3& r) {
    const extended c = Dot(r, rb) / (Norm(r) * Norm(rb));
    return k2 * mu * std::pow(re, 5) / (std::pow(Norm(rb), 3) * std::pow(Norm(r), 3)) * (1.5L * c * c - 0.5L);
}
} // namespace

// Central differences of step 1e-3 km (error h^2 U'''/6, below 1e-9 of the
// gradient) at low, medium and geostationary radii, for the Moon and the Sun.
TEST(SolidTide, AccelerationIsTheGradientOfThePotential) {
    const Vector3 moon = {-250000.0L, 280000.0L, 90000.0L};
    const Vector3 sun = {1.2e8L, -8.0e7L, -3.5e7L};
    for (const Vector3& rb : {moon, sun})
        for (const Vector3& r : {Vector3{6778.0L, 100.0L, -300.0L}, Vector3{-9000.0L, 20000.0L, 15000.0L},
                                 Vector3{30000.0L, -30000.0L, 100.0L}}) {
            const extended mu = (&rb == &moon) ? MoonGM : SunGM;
            const Vector3 a = SolidTideAcceleration(TideLoveNumberK2, 6378.1363L, mu, rb, r);
            const extended h = 1e-3L;
            for (int k = 0; k < 3; ++k) {
                Vector3 rp = r, rm = r;
                rp[k] += h;
                rm[k] -= h;
                const extended g = (TidePotential(TideLoveNumberK2, 6378.1363L, mu, rb, rp) -
                                    TidePotential(TideLoveNumberK2, 6378.1363L, mu, rb, rm)) / (2 * h);
                EXPECT_NEAR(static_cast<double>(a[k] / Norm(a)), static_cast<double>(g / Norm(a)), 1e-8)
                    << "component " << k;
            }
        }
}

// Size: below the Moon at 7000 km the tide pulls down with 3 k2 mu R^5/(|r_b|^3 r^4),
// about 3.4e-10 km/s^2.
TEST(SolidTide, SizeBelowTheMoon) {
    const Vector3 moon = {384400.0L, 0, 0};
    const Vector3 a = SolidTideAcceleration(TideLoveNumberK2, 6378.1363L, MoonGM, moon, {7000.0L, 0, 0});
    const extended want = 3 * TideLoveNumberK2 * MoonGM * std::pow(6378.1363L, 5) / (std::pow(384400.0L, 3) * std::pow(7000.0L, 4));
    EXPECT_NEAR(static_cast<double>(a[0] / want), -1.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(want), 3.4e-10, 0.1e-10);
}

} // namespace pramutik
