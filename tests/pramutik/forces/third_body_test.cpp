// The third body's stable form against the direct difference carried out in
// 113-bit arithmetic, and the direct form's loss in extended.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/extended_compare.hpp"
#include "pramutik/base/vector3.hpp"
#include "pramutik/forces/lunisolar_ephemeris.hpp"
#include "pramutik/forces/third_body.hpp"

namespace pramutik {

namespace {

using quad = __float128;

quad QuadSqrt(quad x) { // Newton from the extended root
    quad y = static_cast<quad>(std::sqrt(static_cast<extended>(x)));
    for (int i = 0; i < 3; ++i) y = static_cast<quad>(0.5L) * (y + x / y);
    return y;
}

// mu_b [(r_b - r)/|r_b - r|^3 - r_b/|r_b|^3] term by term, in T.
template <class T, class Root>
std::array<T, 3> Direct(T mu, const Vector3& rb, const Vector3& r, Root root) {
    T d[3], b[3];
    T d2 = 0, b2 = 0;
    for (int k = 0; k < 3; ++k) {
        b[k] = static_cast<T>(rb[k]);
        d[k] = b[k] - static_cast<T>(r[k]);
        d2 += d[k] * d[k];
        b2 += b[k] * b[k];
    }
    const T d3 = d2 * root(d2), b3 = b2 * root(b2);
    return {mu * (d[0] / d3 - b[0] / b3), mu * (d[1] / d3 - b[1] / b3), mu * (d[2] / d3 - b[2] / b3)};
}

} // namespace

// Cases: a low orbit and a geostationary one under the Moon and the Sun, and
// the satellite near the body's direction and across from it. The stable form
// in extended is within 3e-18 of the exact difference relative to its size;
// the direct form in extended loses the digits of |r_b|/|r| (up to 4 for the
// Sun and a low orbit), which shows the cancellation the stable form avoids.
TEST(ThirdBody, StableFormMatchesTheExactDifference) {
    const BodyState moon = MoonState(61408, 43200);
    const BodyState sun = SunState(61408, 43200);
    struct Case {
        const char* name;
        extended mu;
        Vector3 rb;
        Vector3 r;
    };
    const Vector3 mHat = Scaled(1.0L / Norm(moon.r), moon.r);
    const Vector3 sHat = Scaled(1.0L / Norm(sun.r), sun.r);
    const Case cases[] = {
        {"Moon, low orbit", MoonGM, moon.r, {6778.0L, 123.0L, -45.0L}},
        {"Moon, geostationary", MoonGM, moon.r, {-30000.0L, 29000.0L, 1000.0L}},
        {"Moon, towards it", MoonGM, moon.r, Scaled(7000.0L, mHat)},
        {"Moon, away from it", MoonGM, moon.r, Scaled(-42164.0L, mHat)},
        {"Sun, low orbit", SunGM, sun.r, {100.0L, -6900.0L, 1500.0L}},
        {"Sun, towards it", SunGM, sun.r, Scaled(6800.0L, sHat)},
        {"Sun, geostationary", SunGM, sun.r, {42164.0L, 0.0L, 0.0L}},
    };
    extended worstDirect = 0;
    for (const Case& c : cases) {
        const auto exact = Direct<quad>(static_cast<quad>(c.mu), c.rb, c.r, QuadSqrt);
        const auto direct = Direct<extended>(c.mu, c.rb, c.r, [](extended x) { return std::sqrt(x); });
        const Vector3 a = ThirdBodyAcceleration(c.mu, c.rb, c.r);
        const extended size = Norm({static_cast<extended>(exact[0]), static_cast<extended>(exact[1]),
                                    static_cast<extended>(exact[2])});
        for (int k = 0; k < 3; ++k) {
            EXPECT_EXT_NEAR(a[k], static_cast<extended>(exact[k]), 3e-18L * size) << c.name << ", component " << k;
            worstDirect = std::fmax(worstDirect, std::fabs(direct[k] - static_cast<extended>(exact[k])) / size);
        }
    }
    EXPECT_GT(worstDirect, 1e-17L); // the direct form's cancellation is real
}

// Far from the body the indirect form is the tidal field: a ~ mu_b/|r_b|^3 (3 (r.u) u - r).
TEST(ThirdBody, FarBodyGivesTheTidalQuadrupole) {
    const Vector3 rb = {0.0L, 384400.0L, 0.0L};
    const Vector3 r = {4000.0L, 3000.0L, 500.0L};
    const Vector3 a = ThirdBodyAcceleration(MoonGM, rb, r);
    const extended k = MoonGM / (384400.0L * 384400.0L * 384400.0L);
    const Vector3 tidal = {-k * r[0], k * 2.0L * r[1], -k * r[2]};
    // The octupole term is |r|/|r_b| ~ 1.3 % of the quadrupole.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(static_cast<double>(a[i] / Norm(tidal)), static_cast<double>(tidal[i] / Norm(tidal)), 0.03);
}

} // namespace pramutik
