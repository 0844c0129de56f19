// The conical shadow's limits and continuity, and the pressure's size and direction.
#include <gtest/gtest.h>

#include <cmath>

#include "pramutik/base/vector3.hpp"
#include "pramutik/forces/lunisolar_ephemeris.hpp"
#include "pramutik/forces/radiation_pressure.hpp"

namespace pramutik {

namespace {
constexpr extended Pi = 3.14159265358979323846L;
const Vector3 Sun = {AstronomicalUnit, 0.0L, 0.0L};

// The satellite at radius r, angle phi from the anti-Sun direction in the x-y plane.
Vector3 At(extended r, extended phi) { return {-r * std::cos(phi), r * std::sin(phi), 0.0L}; }
} // namespace

// Full sun on the day side, umbra behind the Earth, and an annular eclipse
// beyond the umbra's tip (1.38e6 km): nu = 1 - (R_E/d)^2/(R_S/|s|)^2 there.
TEST(Shadow, Limits) {
    EXPECT_EQ(ShadowFunction({7000.0L, 0.0L, 0.0L}, Sun), 1.0L);
    EXPECT_EQ(ShadowFunction({0.0L, 0.0L, 7000.0L}, Sun), 1.0L);
    EXPECT_EQ(ShadowFunction({-7000.0L, 0.0L, 0.0L}, Sun), 0.0L);
    EXPECT_EQ(ShadowFunction({-42164.0L, 0.0L, 0.0L}, Sun), 0.0L);
    const extended d = 3.0e6L;
    const extended a = std::asin(SunRadius / (AstronomicalUnit + d));
    const extended b = std::asin(EarthShadowRadius / d);
    EXPECT_NEAR(static_cast<double>(ShadowFunction({-d, 0.0L, 0.0L}, Sun)), static_cast<double>(1 - b * b / (a * a)),
                1e-12);
    EXPECT_EQ(ShadowFunction({1000.0L, 0.0L, 0.0L}, Sun), 0.0L); // inside the Earth
}

// Across the shadow's edge along a circular orbit, with phi the angle from
// the anti-Sun direction (for a Sun far away the angle c between the Earth's
// centre and the Sun seen from the satellite is phi): nu rises monotonically
// from 0 to 1 with no jump (a step of 1e-5 rad moves it by at most 1e-2 in a
// penumbra 2a = 0.0093 rad wide), the penumbra spans the solar disc's
// diameter 2a, and where the limb crosses the Sun's centre (phi = b) half the
// disc is covered, within 1 % (the limb's curvature across the small disc).
TEST(Shadow, PenumbraIsContinuous) {
    const extended a = std::asin(SunRadius / AstronomicalUnit);
    for (extended r : {6778.0L, 7000.0L, 26560.0L, 42164.0L}) {
        const extended b = std::asin(EarthShadowRadius / r);
        extended last = 0, phiFirstLit = -1, phiFull = -1;
        for (extended phi = b - 0.01L; phi <= b + 0.01L; phi += 1e-5L) {
            const extended nu = ShadowFunction(At(r, phi), Sun);
            ASSERT_GE(nu, last - 1e-15L) << "r " << static_cast<double>(r) << " phi " << static_cast<double>(phi);
            ASSERT_LE(nu - last, 0.01L);
            if (nu > 0 && phiFirstLit < 0) phiFirstLit = phi;
            if (nu == 1 && phiFull < 0) phiFull = phi;
            last = nu;
        }
        EXPECT_EQ(last, 1.0L);
        EXPECT_NEAR(static_cast<double>(phiFull - phiFirstLit), static_cast<double>(2 * a), 3e-5) << static_cast<double>(r);
        EXPECT_NEAR(static_cast<double>(ShadowFunction(At(r, b), Sun)), 0.5, 0.01) << static_cast<double>(r);
    }
}

// In sunlight: P Cr A/m (1 au/d)^2 away from the Sun (4.56e-11 km/s^2 for
// Cr A/m = 0.01 at 1 au); none in the umbra.
TEST(RadiationPressure, SizeAndDirection) {
    const Vector3 r = {0.0L, 7000.0L, 0.0L};
    const Vector3 a = SolarRadiationAcceleration(0.01L, r, Sun);
    const extended d = std::sqrt(AstronomicalUnit * AstronomicalUnit + 7000.0L * 7000.0L);
    const extended want = 4.56e-11L * (AstronomicalUnit / d) * (AstronomicalUnit / d);
    EXPECT_NEAR(static_cast<double>(Norm(a) / want), 1.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(a[0] / Norm(a)), static_cast<double>(-AstronomicalUnit / d), 1e-15);
    const Vector3 zero = SolarRadiationAcceleration(0.01L, {-7000.0L, 0.0L, 0.0L}, Sun);
    EXPECT_EQ(Norm(zero), 0.0L);
}

} // namespace pramutik
