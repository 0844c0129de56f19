// Drag: the decay of a circular orbit against the closed form, the heights
// against the ellipsoid's parametric form, and Harris-Priester's bulge.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/support/extended_compare.hpp"
#include "pramutik/base/error.hpp"
#include "pramutik/base/vector3.hpp"
#include "pramutik/forces/atmosphere.hpp"

namespace pramutik {

namespace {

constexpr extended Mu = 398600.4418L;
constexpr extended Pi = 3.14159265358979323846L;

struct State {
    Vector3 r, v;
};

// One classical Runge-Kutta step of r'' = -mu r/r^3 + a(r, v).
State Rk4(const State& s, extended h, const std::function<Vector3(const Vector3&, const Vector3&)>& a) {
    auto f = [&](const State& x) {
        const extended r = Norm(x.r);
        const Vector3 d = a(x.r, x.v);
        return State{x.v, Sum(Scaled(-Mu / (r * r * r), x.r), d)};
    };
    auto add = [](const State& x, extended k, const State& y) {
        return State{Sum(x.r, Scaled(k, y.r)), Sum(x.v, Scaled(k, y.v))};
    };
    const State k1 = f(s), k2 = f(add(s, h / 2, k1)), k3 = f(add(s, h / 2, k2)), k4 = f(add(s, h, k3));
    State out = s;
    for (int i = 0; i < 3; ++i) {
        out.r[i] += h / 6 * (k1.r[i] + 2 * k2.r[i] + 2 * k3.r[i] + k4.r[i]);
        out.v[i] += h / 6 * (k1.v[i] + 2 * k2.v[i] + 2 * k3.v[i] + k4.v[i]);
    }
    return out;
}

extended SemiMajorAxis(const State& s) { return -Mu / (2 * (Dot(s.v, s.v) / 2 - Mu / Norm(s.r))); }

} // namespace

// A circular orbit at 400 km in an exponential atmosphere (rho0 at a0, scale
// height 60 km), Cd A/m = 0.5 m^2/kg, integrated for 5 revolutions: the
// semi-major axis falls as da/dt = -rho(a) Cd A/m sqrt(mu a). The closed form
// integrated in a (the density grows as the orbit sinks) against the numerical
// decay of 2.2 km: within 1 % (the closed form takes the orbit circular;
// the decay raises an eccentricity of order (da/a) and the density's
// variation around such an orbit).
TEST(Drag, CircularOrbitDecayMatchesTheClosedForm) {
    const extended a0 = 6778.0L, rho0 = 3e-12L, H = 60.0L, B = 0.5L;
    auto rho = [&](extended r) { return rho0 * std::exp(-(r - a0) / H); };
    auto drag = [&](const Vector3& r, const Vector3& v) { return DragAcceleration(rho(Norm(r)), B, v); };
    State s{{a0, 0, 0}, {0, std::sqrt(Mu / a0), 0}};
    const extended T = 2 * Pi * std::sqrt(a0 * a0 * a0 / Mu);
    const int steps = 5 * 600;
    const extended h = 5 * T / steps;
    for (int i = 0; i < steps; ++i) s = Rk4(s, h, drag);
    // da/dt = -rho(a) B 1e3 sqrt(mu a) (B rho per metre, 1e3 per km), in a.
    extended a = a0;
    const int n = 10000;
    for (int i = 0; i < n; ++i) a -= rho(a) * B * 1e3L * std::sqrt(Mu * a) * (5 * T / n);
    const extended decay = a0 - SemiMajorAxis(s);
    EXPECT_GT(decay, 2.0L);
    EXPECT_NEAR(static_cast<double>(decay / (a0 - a)), 1.0, 0.01);
}

// A satellite at rest in the turning atmosphere feels no drag; one moving
// against the rotation feels it along -v_rel.
TEST(Drag, AtmosphereTurnsWithTheEarth) {
    const Vector3 pole = {0, 0, 1};
    const Vector3 sun = {1.5e8L, 0, 0};
    const extended w = 7.292115e-5L;
    const Vector3 r = {6778.0L, 0, 0};
    const Vector3 vRest = Cross(Scaled(w, pole), r);
    EXPECT_EQ(Norm(AtmosphericDrag(HarrisPriester{}, 0.02L, r, vRest, sun, pole, w)), 0.0L);
    const Vector3 v = {0, -7.67L, 0};
    const Vector3 a = AtmosphericDrag(HarrisPriester{}, 0.02L, r, v, sun, pole, w);
    const Vector3 vRel = Difference(v, vRest);
    EXPECT_GT(Norm(a), 0.0L);
    EXPECT_NEAR(static_cast<double>(Dot(a, vRel) / (Norm(a) * Norm(vRel))), -1.0, 1e-15);
}

// The height of points made from geodetic latitude and height (the
// ellipsoid's parametric form p = (N + h) cos phi, z = (N (1 - e^2) + h) sin phi)
// at the equator, the poles and between, from the surface to GEO.
TEST(Drag, EllipsoidHeightInvertsTheGeodeticForm) {
    const extended a = EllipsoidRadius, f = EllipsoidFlattening, e2 = f * (2 - f);
    for (extended phiDeg : {0.0L, 1e-3L, 30.0L, 45.0L, 63.4L, 89.9L, 90.0L, -51.6L, -90.0L})
        for (extended h : {0.0L, 100.0L, 400.0L, 1200.0L, 35786.0L}) {
            const extended phi = phiDeg * Pi / 180;
            const extended N = a / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
            const extended p = (N + h) * std::cos(phi), z = (N * (1 - e2) + h) * std::sin(phi);
            EXPECT_EXT_NEAR(EllipsoidHeight(std::fabs(p), z), h, 1e-9L) << "phi " << static_cast<double>(phiDeg);
        }
}

// Harris-Priester at its table's heights: the minimum opposite the apex, the
// maximum at the apex (30 deg east of the Sun), continuous across the rows,
// decreasing with height, scaled by densityScale, refused below 100 km.
TEST(Drag, HarrisPriesterBulge) {
    const Vector3 pole = {0, 0, 1};
    const Vector3 sun = {1, 0, 0};
    const Vector3 apex = {std::cos(Pi / 6), std::sin(Pi / 6), 0};
    const Vector3 night = Scaled(-1, apex);
    HarrisPriester hp;
    EXPECT_EXT_REL(HarrisPriesterDensity(hp, 400, apex, sun, pole), 7.492e-12L, 1e-15L);
    EXPECT_EXT_REL(HarrisPriesterDensity(hp, 400, night, sun, pole), 2.249e-12L, 1e-15L);
    EXPECT_LT(HarrisPriesterDensity(hp, 400, sun, sun, pole), HarrisPriesterDensity(hp, 400, apex, sun, pole));
    // Between rows: the geometric mean of the neighbours halfway (exponential).
    EXPECT_EXT_REL(HarrisPriesterDensity(hp, 410, night, sun, pole), std::sqrt(2.249e-12L * 1.558e-12L), 1e-15L);
    // The steepest row (100 to 120 km) falls by a factor of 20: 0.928 per 0.5 km.
    extended last = HarrisPriesterDensity(hp, 100, apex, sun, pole);
    for (extended h = 100.5L; h <= 1500; h += 0.5L) {
        const extended rho = HarrisPriesterDensity(hp, h, apex, sun, pole);
        ASSERT_LT(rho, last) << static_cast<double>(h);
        ASSERT_GT(rho, last * 0.92L) << static_cast<double>(h); // no jump at a row
        last = rho;
    }
    HarrisPriester low;
    low.densityScale = 0.3L;
    EXPECT_EXT_REL(HarrisPriesterDensity(low, 400, apex, sun, pole), 0.3L * 7.492e-12L, 1e-15L);
    EXPECT_THROW(HarrisPriesterDensity(hp, 99.9L, apex, sun, pole), Error);
}

} // namespace pramutik
