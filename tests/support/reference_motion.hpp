#pragma once
// Reference quantities for the orbit and conversion tests, computed by formulas of their
// own (not those of the conversions): the two-body state from classical
// elements by the perifocal frame and three rotations, the two-centre
// potential as the sum over the two complex-conjugate centres, and the three
// integrals of motion from their definitions.
#include <cmath>
#include <complex>
#include <numbers>

#include "pramutik/base/extended.hpp"
#include "pramutik/orbit/euler_orbit.hpp"

namespace pramutik {

namespace reference {

constexpr extended pi = std::numbers::pi_v<extended>;
constexpr extended degree = pi / 180;

// Classical elements of a two-body orbit: a (km), e, and the angles in rad.
struct Kepler {
    extended a = 0;
    extended e = 0;
    extended i = 0;     // inclination
    extended node = 0;  // longitude of the ascending node
    extended peri = 0;  // argument of pericentre
    extended M = 0;     // mean anomaly
};

// E - e sin E = M, Newton's method run until the iterate repeats.
inline extended EccentricAnomaly(extended e, extended M) {
    extended E = e < 0.8L ? M : pi;
    for (int n = 0; n < 100; ++n) {
        const extended next = E - (E - e * std::sin(E) - M) / (1 - e * std::cos(E));
        if (next == E) break;
        E = next;
    }
    return E;
}

// Position (km) and velocity (km/s) of the two-body orbit with parameter mu.
inline void KeplerState(const Kepler& k, extended mu, Vector3& position, Vector3& velocity) {
    const extended E = EccentricAnomaly(k.e, k.M);
    const extended b = std::sqrt(1 - k.e * k.e);
    const extended r = k.a * (1 - k.e * std::cos(E));
    // Perifocal frame: x towards the pericentre, z along the angular momentum.
    const extended px = k.a * (std::cos(E) - k.e);
    const extended py = k.a * b * std::sin(E);
    const extended f = std::sqrt(mu * k.a) / r;
    const extended qx = -f * std::sin(E);
    const extended qy = f * b * std::cos(E);
    // Rotation R3(-node) R1(-i) R3(-peri) from the perifocal to the equatorial frame.
    const extended cO = std::cos(k.node), sO = std::sin(k.node);
    const extended ci = std::cos(k.i), si = std::sin(k.i);
    const extended cw = std::cos(k.peri), sw = std::sin(k.peri);
    const extended m11 = cO * cw - sO * sw * ci, m12 = -cO * sw - sO * cw * ci;
    const extended m21 = sO * cw + cO * sw * ci, m22 = -sO * sw + cO * cw * ci;
    const extended m31 = sw * si, m32 = cw * si;
    position = {m11 * px + m12 * py, m21 * px + m22 * py, m31 * px + m32 * py};
    velocity = {m11 * qx + m12 * qy, m21 * qx + m22 * qy, m31 * qx + m32 * qy};
}

struct Integrals {
    extended energy = 0;  // v^2 - 2U
    extended third = 0;
    extended area = 0;    // x vy - y vx
};

// The potential of the two fixed centres at z = c (sigma +- i) with the complex
// mass fractions (1 +- i sigma)/2: the real part of twice one of the two terms.
inline extended TwoCentrePotential(const Vector3& r, extended mu, extended c, extended sigma) {
    using C = std::complex<extended>;
    const C dz = C(r[2] - c * sigma, -c);
    const C dist = std::sqrt(C(r[0] * r[0] + r[1] * r[1], 0) + dz * dz);
    // The branch with the positive real part is the one that tends to the
    // distance from the origin far away.
    const C d = dist.real() < 0 ? -dist : dist;
    return mu * (C(1, sigma) / d).real();
}

inline Integrals IntegralsOf(const Vector3& r, const Vector3& v, extended mu, extended c,
                             extended sigma) {
    const extended zs = r[2] - c * sigma;
    const extended rsq = r[0] * r[0] + r[1] * r[1] + zs * zs;
    const extended vsq = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const extended rv = r[0] * v[0] + r[1] * v[1] + zs * v[2];
    // rho^2 from rho^4 - (r'^2 - c^2) rho^2 - c^2 zs^2 = 0, by the product of the
    // roots (the larger root by the formula, no cancellation for r' > c).
    const extended b = rsq - c * c;
    const extended rho2 = b >= 0 ? (b + std::sqrt(b * b + 4 * c * c * zs * zs)) / 2
                                 : 2 * c * c * zs * zs / (std::sqrt(b * b + 4 * c * c * zs * zs) - b);
    const extended rho = std::sqrt(rho2);
    const extended eta = zs / rho;
    Integrals I;
    I.energy = vsq - 2 * TwoCentrePotential(r, mu, c, sigma);
    I.third = rv * rv - rsq * vsq + c * c * v[2] * v[2] -
              2 * mu * (c * c * rho * eta * eta + c * sigma * rho2 * eta) / (rho2 + c * c * eta * eta);
    I.area = r[0] * v[1] - r[1] * v[0];
    return I;
}

inline extended Distance(const Vector3& a, const Vector3& b) {
    const extended dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

inline extended Norm(const Vector3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// The angle reduced to (-pi, pi].
inline extended Wrapped(extended angle) {
    extended w = std::remainder(angle, 2 * pi);
    if (w <= -pi) w += 2 * pi;
    return w;
}

}  // namespace reference

} // namespace pramutik
