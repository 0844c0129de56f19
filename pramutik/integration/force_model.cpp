// The force model at a time: nodes, their interpolation, and the sum of the forces.
//
// Cubic Hermite interpolation of the Moon and Sun between nodes a, b (spacing
// h, s = (t - t_a)/h):
//     p(s) = (2s^3 - 3s^2 + 1) p_a + (s^3 - 2s^2 + s) h v_a + (3s^2 - 2s^3) p_b + (s^3 - s^2) h v_b,
// whose error is h^4/384 |p''''| at most: 8 mm for the Moon at h = 1 h
// (|p''''| ~ r n^4), beside what the ephemeris's velocity adds.
//
// The field in the GCRS: r_GCRS = Q R3(-ERA) W r_ITRS = M r_ITRS, and the
// acceleration a_GCRS = M a_ITRS(M^T r_GCRS). From a node a at t_a,
//     Q_a R3(-ERA(t)) = (Q R)_a R3(-dERA),  dERA = omega ((t - t_a) + (u(t) - u_a)),
// u = UT1 - TT interpolated linearly between the nodes; the two nodes'
// matrices so carried to t and W are interpolated linearly in s.
#include "pramutik/integration/force_model.hpp"

#include <cmath>

#include "pramutik/base/vector3.hpp"
#include "pramutik/earth/terrestrial_frame.hpp"
#include "pramutik/forces/lunisolar_ephemeris.hpp"
#include "pramutik/forces/radiation_pressure.hpp"
#include "pramutik/forces/third_body.hpp"

namespace pramutik {

namespace {

// One Newton step towards the nearest orthogonal matrix, M (3 I - M^T M)/2:
// ERFA's double matrices are orthogonal to 1e-16, which would scale the
// central attraction by as much; after the step, to the square of that. The
// nodes are made orthogonal once; between them the linear interpolation of
// two matrices an angle delta apart (3e-9 rad an hour, the precession-
// nutation's) departs from orthogonality by delta^2/8 only.
Rotation Orthogonal(const Rotation& m) {
    const Rotation g = Product(Transpose(m), m);
    Rotation k;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) k[i][j] = ((i == j ? 3.0L : 0.0L) - g[i][j]) * 0.5L;
    return Product(m, k);
}

TerrestrialRotation RotationAt(const ForceModel& m, extended second) {
    if (m.eop) return TerrestrialToCelestial(m.epochMjdTT, second, m.eop.get());
    return TerrestrialToCelestialAt(m.epochMjdTT, second, m.ut1MinusTT, m.xp, m.yp);
}

void MakeNode(const ForceModel& m, long long index, EnvironmentNode& node) {
    node.index = index;
    const extended second = m.epochSecondTT + static_cast<extended>(index) * m.nodeSpacing;
    const TerrestrialRotation rotation = RotationAt(m, second);
    node.qr = Orthogonal(Product(rotation.celestialFromCirs, rotation.cirsFromTirs));
    node.w = Orthogonal(rotation.tirsFromTerrestrial);
    node.ut1MinusTT = rotation.ut1MinusTai - 32.184L;
    node.omega = rotation.omega;
    const BodyState moon = MoonState(m.epochMjdTT, second);
    const BodyState sun = SunState(m.epochMjdTT, second);
    node.moonR = moon.r;
    node.moonV = moon.v;
    node.sunR = sun.r;
    node.sunV = sun.v;
}

Vector3 Hermite(const Vector3& pa, const Vector3& va, const Vector3& pb, const Vector3& vb, extended h, extended s) {
    const extended s2 = s * s, s3 = s2 * s;
    const extended h00 = 2 * s3 - 3 * s2 + 1, h10 = (s3 - 2 * s2 + s) * h, h01 = 3 * s2 - 2 * s3, h11 = (s3 - s2) * h;
    return {h00 * pa[0] + h10 * va[0] + h01 * pb[0] + h11 * vb[0], h00 * pa[1] + h10 * va[1] + h01 * pb[1] + h11 * vb[1],
            h00 * pa[2] + h10 * va[2] + h01 * pb[2] + h11 * vb[2]};
}

Rotation Linear(const Rotation& a, const Rotation& b, extended s) {
    Rotation m;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) m[i][k] = a[i][k] + s * (b[i][k] - a[i][k]);
    return m;
}

// R3(-angle): v' = R3(-angle) v turns v by +angle about z.
Rotation TurnAboutZ(extended angle) {
    const extended c = std::cos(angle), s = std::sin(angle);
    return Rotation{{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

// X R3(-x) for the Earth's turn x since a node, 0 <= x <= omega h (0.27 rad
// for nodes an hour apart): the sine and cosine from their Taylor series to
// the 20th power (the first term left out is below 0.3^21/21! = 2e-31) for
// |x| <= 0.3, and the columns combined as the turn's zeros allow.
Rotation TurnedAboutZ(const Rotation& X, extended x) {
    extended c, s;
    if (std::fabs(x) <= 0.3L) {
        const extended x2 = x * x;
        s = 1;
        c = 1;
        for (int k = 20; k >= 2; k -= 2) {
            s = 1 - s * x2 / static_cast<extended>(k * (k + 1)); // sin x / x
            c = 1 - c * x2 / static_cast<extended>(k * (k - 1)); // cos x
        }
        s *= x;
    } else {
        c = std::cos(x);
        s = std::sin(x);
    }
    Rotation m;
    for (int i = 0; i < 3; ++i) {
        m[i][0] = c * X[i][0] + s * X[i][1];
        m[i][1] = c * X[i][1] - s * X[i][0];
        m[i][2] = X[i][2];
    }
    return m;
}

// The celestial matrix and the pole from M = Q R W.
void Orient(const Rotation& celestialFromTerrestrial, Environment& env) {
    env.celestial = celestialFromTerrestrial;
    // The CIP, z of the TIRS and the CIRS, in the GCRS: M e_z up to polar motion's W.
    env.pole = {celestialFromTerrestrial[0][2], celestialFromTerrestrial[1][2], celestialFromTerrestrial[2][2]};
}

} // namespace

void EnvironmentAt(const ForceModel& m, EnvironmentCache& cache, extended t, Environment& env) {
    const extended h = m.nodeSpacing;
    const long long k = static_cast<long long>(std::floor(t / h));
    if (!cache.valid || cache.a.index != k) {
        if (cache.valid && cache.b.index == k) {
            cache.a = cache.b;
            MakeNode(m, k + 1, cache.b);
        } else if (cache.valid && cache.a.index == k + 1) {
            cache.b = cache.a;
            MakeNode(m, k, cache.a);
        } else {
            MakeNode(m, k, cache.a);
            MakeNode(m, k + 1, cache.b);
        }
        cache.valid = true;
        // Q_b R3(-ERA_b) turned back by ERA_b - ERA_a: Q_b R3(-ERA_a).
        const EnvironmentNode& a = cache.a;
        const EnvironmentNode& b = cache.b;
        cache.qbAtA = Orthogonal(Product(b.qr, TurnAboutZ(-b.omega * (h + (b.ut1MinusTT - a.ut1MinusTT)))));
    }
    const extended s = (t - static_cast<extended>(k) * h) / h;
    const EnvironmentNode& a = cache.a;
    const EnvironmentNode& b = cache.b;
    env.moon = Hermite(a.moonR, a.moonV, b.moonR, b.moonV, h, s);
    env.sun = Hermite(a.sunR, a.sunV, b.sunR, b.sunV, h, s);
    // Each node's Q R carried to t by the Earth rotation angle's change since
    // node a: node b's is turned back to node a's angle once per pair (cache.qb),
    // so that one turn about z serves both.
    const extended u = a.ut1MinusTT + s * (b.ut1MinusTT - a.ut1MinusTT);
    const extended ta = static_cast<extended>(a.index) * h;
    const extended turn = a.omega * ((t - ta) + (u - a.ut1MinusTT));
    const Rotation q = TurnedAboutZ(Linear(a.qr, cache.qbAtA, s), turn);
    Orient(Product(q, Linear(a.w, b.w, s)), env);
}

void ExactEnvironmentAt(const ForceModel& m, extended t, Environment& env) {
    const extended second = m.epochSecondTT + t;
    env.moon = MoonState(m.epochMjdTT, second).r;
    env.sun = SunState(m.epochMjdTT, second).r;
    Orient(Orthogonal(RotationAt(m, second).celestialFromTerrestrial), env);
}

Vector3 PerturbingAcceleration(const ForceModel& m, const ForceField& field, const Environment& env, const Vector3& r,
                               const Vector3& v) {
    Vector3 a = {0, 0, 0};
    const ForceSelection& f = m.forces;
    if (f.moon) a = Sum(a, ThirdBodyAcceleration(MoonGM, env.moon, r));
    if (f.sun) a = Sum(a, ThirdBodyAcceleration(SunGM, env.sun, r));
    if (f.tides) {
        a = Sum(a, SolidTideAcceleration(m.k2, field.re, MoonGM, env.moon, r));
        a = Sum(a, SolidTideAcceleration(m.k2, field.re, SunGM, env.sun, r));
    }
    if (f.srp) a = Sum(a, SolarRadiationAcceleration(m.srpAreaMass, r, env.sun));
    if (f.drag)
        a = Sum(a, AtmosphericDrag(m.atmosphere, m.dragAreaMass, r, v, env.sun, env.pole, EarthRotationRate));
    return a;
}

Vector3 ModelAcceleration(const ForceModel& m, const ForceField& field, const Environment& env, const Vector3& r,
                          const Vector3& v) {
    const Rotation& M = env.celestial;
    const Vector3 rFixed = {M[0][0] * r[0] + M[1][0] * r[1] + M[2][0] * r[2],
                            M[0][1] * r[0] + M[1][1] * r[1] + M[2][1] * r[2],
                            M[0][2] * r[0] + M[1][2] * r[1] + M[2][2] * r[2]}; // M^T r
    const Vector3 a = Rotate(M, EarthFixedAcceleration(field, rFixed));
    if (!m.forces.Any()) return a;
    return Sum(a, PerturbingAcceleration(m, field, env, r, v));
}

} // namespace pramutik
