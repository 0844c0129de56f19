// The three force fields.
//
// Full field (Cunningham's recursion, as in Montenbruck and Gill, Satellite
// Orbits, section 3.2). With the unnormalised coefficients C_nm, S_nm the force
// function in the Earth-fixed frame is
//     U = (mu/R) sum_{n,m} (C_nm V_nm + S_nm W_nm),
//     V_nm + i W_nm = (R/r)^(n+1) P_nm(sin phi) e^(i m lambda),
// and the V_nm, W_nm follow from Cartesian coordinates alone,
//     V_00 = R/r,  V_mm + i W_mm = (2m - 1)(x + i y) R/r^2 (V + i W)_{m-1,m-1},
//     V_nm = ((2n - 1) z R/r^2 V_{n-1,m} - (n + m - 1) R^2/r^2 V_{n-2,m}) / (n - m),
// (the same for W), without any division by cos phi, so the poles are ordinary
// points. The gradient of a term of degree n is a combination of terms of
// degree n + 1:
//     a_x = sum -C V_{n+1,1}                                         (m = 0)
//           + 1/2 (-C V_{n+1,m+1} - S W_{n+1,m+1})
//           + (n-m+1)(n-m+2)/2 (C V_{n+1,m-1} + S W_{n+1,m-1})         (m > 0)
//     a_y = sum -C W_{n+1,1}                                         (m = 0)
//           + 1/2 (-C W_{n+1,m+1} + S V_{n+1,m+1})
//           + (n-m+1)(n-m+2)/2 (-C W_{n+1,m-1} + S V_{n+1,m-1})        (m > 0)
//     a_z = sum (n-m+1)(-C V_{n+1,m} - S W_{n+1,m}),
// all times mu/R^2. The unnormalised V_nm reach about 139!! (R/r)^71 ~ 1e119 at
// degree 70 and the coefficients 1e-128: far inside the extended range, and the
// recursion is stable in degree.
//
// Zonal field: U = (mu/r) sum_n T_n P_n(u), u = z/r, T_0 = 1, T_n = -J_n (R/r)^n,
// with the Legendre polynomials P_n and their derivatives P_n' from Bonnet's
// recursion; the gradient
//     a = (mu/r^2) sum_n T_n (-((n + 1) P_n + u P_n') r_vec/r + P_n' e_z)
// holds on the axis as well.
//
// Two centres: the masses mu (1 +- i sigma)/2 at z = c (sigma +- i) give
//     U = mu Re[(1 + i sigma) / d],  d^2 = x^2 + y^2 + (zs - i c)^2,  zs = z - c sigma,
// and with the spheroidal coordinates rho, eta (x^2 + y^2 = (rho^2 + c^2)(1 - eta^2),
// zs = rho eta) the root is d = rho - i c eta, so that
//     U = mu (rho - c sigma eta) / (rho^2 + c^2 eta^2),
//     a = -mu Re[(1 + i sigma) (x, y, zs - i c) / d^3].
// rho^2 = ((r'^2 - c^2) + sqrt((r'^2 - c^2)^2 + 4 c^2 zs^2))/2 is a sum of two
// positive terms wherever r' > c, as everywhere outside the Earth.
#include "pramutik/integration/force_field.hpp"

#include <cmath>
#include <memory>
#include <numbers>

#include "pramutik/base/angles.hpp"

namespace pramutik {

namespace {

constexpr int Rows = MaxDegree + 2; // V, W up to degree and order 71

constexpr extended TwoPi = 2.0L * std::numbers::pi_v<extended>;

struct Harmonics {
    extended V[Rows][Rows];
    extended W[Rows][Rows];
};

// The calling thread's harmonics, zeroed on its first call: held by a
// thread_local pointer, as a thread_local array of this size (162 kB) would
// be zeroed, and so made resident, in every thread the process starts.
Harmonics& ThreadHarmonics(std::unique_ptr<Harmonics>& h) {
    if (!h) h = std::make_unique<Harmonics>();
    return *h;
}

// The recursion's factors (2n - 1)/(n - m) and (n + m - 1)/(n - m), once for
// all degrees: a division per term would cost more than the rest of the sum.
struct RecursionFactors {
    extended a[Rows][Rows];
    extended b[Rows][Rows];
};

const RecursionFactors& Factors() {
    static const RecursionFactors factors = [] {
        RecursionFactors f{};
        for (int m = 0; m < Rows; ++m)
            for (int n = m + 2; n < Rows; ++n) {
                f.a[n][m] = static_cast<extended>(2 * n - 1) / static_cast<extended>(n - m);
                f.b[n][m] = static_cast<extended>(n + m - 1) / static_cast<extended>(n - m);
            }
        return f;
    }();
    return factors;
}

// V_nm, W_nm for n <= nMax, m <= min(n, mMax) at the Earth-fixed position r.
void FillHarmonics(const Vector3& r, extended R, int nMax, int mMax, Harmonics& h) {
    const RecursionFactors& f = Factors();
    const extended r2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
    const extended x0 = R * r[0] / r2;
    const extended y0 = R * r[1] / r2;
    const extended z0 = R * r[2] / r2;
    const extended rho = R * R / r2;
    h.V[0][0] = R / std::sqrt(r2);
    h.W[0][0] = 0;
    for (int m = 0; m <= mMax; ++m) {
        if (m > 0) {
            const extended g = 2 * m - 1;
            const extended v = h.V[m - 1][m - 1];
            const extended w = h.W[m - 1][m - 1];
            h.V[m][m] = g * (x0 * v - y0 * w);
            h.W[m][m] = g * (x0 * w + y0 * v);
        }
        if (m + 1 <= nMax) {
            const extended g = 2 * m + 1;
            h.V[m + 1][m] = g * z0 * h.V[m][m];
            h.W[m + 1][m] = g * z0 * h.W[m][m];
        }
        for (int n = m + 2; n <= nMax; ++n) {
            const extended az = f.a[n][m] * z0;
            const extended br = f.b[n][m] * rho;
            h.V[n][m] = az * h.V[n - 1][m] - br * h.V[n - 2][m];
            h.W[n][m] = az * h.W[n - 1][m] - br * h.W[n - 2][m];
        }
    }
}

// Legendre polynomials P_0..P_N and derivatives at u.
void FillLegendre(extended u, int N, extended* P, extended* dP) {
    P[0] = 1;
    dP[0] = 0;
    if (N >= 1) {
        P[1] = u;
        dP[1] = 1;
    }
    for (int n = 2; n <= N; ++n) {
        P[n] = (static_cast<extended>(2 * n - 1) * u * P[n - 1] -
                static_cast<extended>(n - 1) * P[n - 2]) / static_cast<extended>(n);
        dP[n] = u * dP[n - 1] + static_cast<extended>(n) * P[n - 1];
    }
}

Vector3 RotateAboutZ(const Vector3& v, extended cosA, extended sinA) {
    return {cosA * v[0] - sinA * v[1], sinA * v[0] + cosA * v[1], v[2]};
}

// rho and eta of the point relative to the centres' midpoint.
void SpheroidalCoordinates(const ForceField& field, const Vector3& r, extended& rho,
                           extended& eta, extended& zs) {
    const extended c = field.c;
    zs = r[2] - c * field.sigma;
    const extended rs2 = r[0] * r[0] + r[1] * r[1] + zs * zs;
    const extended q = rs2 - c * c;
    const extended rho2 = (q + std::sqrt(q * q + 4.0L * c * c * zs * zs)) * 0.5L;
    rho = std::sqrt(rho2);
    eta = zs / rho;
}

} // namespace

ForceField MakeFullField(const GravityModel& model, int degree, int order, extended omega,
                         extended greenwich0) {
    ForceField f;
    f.kind = FieldKind::Full;
    f.mu = model.mu;
    f.re = model.re;
    f.degree = degree;
    f.order = order;
    f.omega = omega;
    f.greenwich0 = greenwich0;
    f.C[0][0] = 1;
    for (int n = 1; n <= degree; ++n) f.C[n][0] = -model.J[n];
    for (std::size_t k = 1; k < model.tesseral.size(); ++k) {
        const TesseralTerm& t = model.tesseral[k];
        if (t.m >= 1 && t.m <= t.n && t.n <= degree && t.m <= order) {
            f.C[t.n][t.m] = t.C;
            f.S[t.n][t.m] = t.S;
        }
    }
    PrepareMixedField(f);
    return f;
}

ForceField MakeZonalField(const GravityModel& model, int degree) {
    ForceField f;
    f.kind = FieldKind::Zonal;
    f.mu = model.mu;
    f.re = model.re;
    f.degree = degree;
    for (int n = 1; n <= degree; ++n) f.J[n] = model.J[n];
    PrepareMixedField(f);
    return f;
}

ForceField MakeTwoCentreField(const GravityModel& model) {
    ForceField f;
    f.kind = FieldKind::TwoCentre;
    f.mu = model.mu;
    f.re = model.re;
    f.c = model.c;
    f.sigma = model.sigma;
    return f;
}

void PrepareMixedField(ForceField& field) {
    if (field.kind == FieldKind::Full)
        field.harmonics = MakeHarmonicField(field.mu, field.re, field.degree, field.order, field.C, field.S);
    else if (field.kind == FieldKind::Zonal)
        field.harmonics = MakeZonalHarmonicField(field.mu, field.re, field.degree, field.J);
}

extended RotationAngleAt(const ForceField& field, extended tStart) {
    return AngleInTurn(field.greenwich0 + field.omega * tStart, TwoPi);
}

extended FullFieldPotential(const ForceField& field, const Vector3& r) {
    static thread_local std::unique_ptr<Harmonics> held;
    Harmonics& h = ThreadHarmonics(held);
    const int N = field.degree;
    const int M = field.order;
    FillHarmonics(r, field.re, N, M, h);
    extended sum = 0;
    for (int n = N; n >= 0; --n) { // the small high-degree terms first
        for (int m = (n < M ? n : M); m >= 0; --m)
            sum += field.C[n][m] * h.V[n][m] + field.S[n][m] * h.W[n][m];
    }
    return field.mu / field.re * sum;
}

Vector3 FullFieldAcceleration(const ForceField& field, const Vector3& r) {
    static thread_local std::unique_ptr<Harmonics> held;
    Harmonics& h = ThreadHarmonics(held);
    const int N = field.degree;
    const int M = field.order;
    FillHarmonics(r, field.re, N + 1, M + 1, h);
    extended ax = 0, ay = 0, az = 0;
    for (int n = N; n >= 0; --n) {
        const int mTop = n < M ? n : M;
        for (int m = mTop; m >= 0; --m) {
            const extended C = field.C[n][m];
            const extended S = field.S[n][m];
            if (m == 0) {
                ax -= C * h.V[n + 1][1];
                ay -= C * h.W[n + 1][1];
                az += static_cast<extended>(n + 1) * (-C * h.V[n + 1][0] - S * h.W[n + 1][0]);
            } else {
                const extended fac = 0.5L * static_cast<extended>((n - m + 1) * (n - m + 2));
                ax += 0.5L * (-C * h.V[n + 1][m + 1] - S * h.W[n + 1][m + 1]) +
                      fac * (C * h.V[n + 1][m - 1] + S * h.W[n + 1][m - 1]);
                ay += 0.5L * (-C * h.W[n + 1][m + 1] + S * h.V[n + 1][m + 1]) +
                      fac * (-C * h.W[n + 1][m - 1] + S * h.V[n + 1][m - 1]);
                az += static_cast<extended>(n - m + 1) * (-C * h.V[n + 1][m] - S * h.W[n + 1][m]);
            }
        }
    }
    const extended k = field.mu / (field.re * field.re);
    return {k * ax, k * ay, k * az};
}

// T[n] = -J_n (R/r)^n for n = 1..degree, the powers built from below; T[0] = 1.
static void ScaledZonalCoefficients(const ForceField& field, extended q, extended T[MaxDegree + 1]) {
    T[0] = 1;
    extended qn = 1;
    for (int n = 1; n <= field.degree; ++n) {
        qn *= q;
        T[n] = -field.J[n] * qn;
    }
}

extended ZonalPotential(const ForceField& field, const Vector3& r) {
    const int N = field.degree;
    extended P[MaxDegree + 1], dP[MaxDegree + 1];
    const extended rr = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    FillLegendre(r[2] / rr, N, P, dP);
    const extended q = field.re / rr;
    // The sum runs from the high degrees down.
    extended T[MaxDegree + 1];
    ScaledZonalCoefficients(field, q, T);
    extended sum = 0;
    for (int n = N; n >= 1; --n) sum += T[n] * P[n];
    sum += 1;
    return field.mu / rr * sum;
}

Vector3 ZonalAcceleration(const ForceField& field, const Vector3& r) {
    const int N = field.degree;
    extended P[MaxDegree + 1], dP[MaxDegree + 1];
    const extended rr = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    const extended u = r[2] / rr;
    FillLegendre(u, N, P, dP);
    const extended q = field.re / rr;
    extended T[MaxDegree + 1];
    ScaledZonalCoefficients(field, q, T);
    extended radial = 0; // coefficient of -r_vec/r
    extended axial = 0;  // coefficient of e_z
    for (int n = N; n >= 1; --n) {
        radial += T[n] * (static_cast<extended>(n + 1) * P[n] + u * dP[n]);
        axial += T[n] * dP[n];
    }
    radial += 1; // the central term, n = 0
    const extended k = field.mu / (rr * rr);
    return {-k * radial * r[0] / rr, -k * radial * r[1] / rr, k * (axial - radial * u)};
}

extended TwoCentrePotential(const ForceField& field, const Vector3& r) {
    extended rho, eta, zs;
    SpheroidalCoordinates(field, r, rho, eta, zs);
    const extended ce = field.c * eta;
    return field.mu * (rho - field.sigma * ce) / (rho * rho + ce * ce);
}

Vector3 TwoCentreAcceleration(const ForceField& field, const Vector3& r) {
    extended rho, eta, zs;
    SpheroidalCoordinates(field, r, rho, eta, zs);
    const extended ce = field.c * eta;
    const extended D = rho * rho + ce * ce;
    // w = 1/d = (rho + i c eta)/D; w^3; A = (1 + i sigma) w^3.
    const extended wr = rho / D;
    const extended wi = ce / D;
    const extended w2r = wr * wr - wi * wi;
    const extended w2i = 2.0L * wr * wi;
    const extended w3r = w2r * wr - w2i * wi;
    const extended w3i = w2r * wi + w2i * wr;
    const extended Ar = w3r - field.sigma * w3i;
    const extended Ai = w3i + field.sigma * w3r;
    // Re[A (zs - i c)] = Ar zs + Ai c.
    return {-field.mu * Ar * r[0], -field.mu * Ar * r[1], -field.mu * (Ar * zs + Ai * field.c)};
}

extended Potential(const ForceField& field, extended theta, const Vector3& r) {
    switch (field.kind) {
    case FieldKind::Full: {
        const Vector3 rf = RotateAboutZ(r, std::cos(theta), -std::sin(theta));
        return field.harmonics ? HarmonicPotential(*field.harmonics, rf) : FullFieldPotential(field, rf);
    }
    case FieldKind::Zonal:
        return field.harmonics ? HarmonicPotential(*field.harmonics, r) : ZonalPotential(field, r);
    case FieldKind::TwoCentre:
        break;
    }
    return TwoCentrePotential(field, r);
}

Vector3 EarthFixedAcceleration(const ForceField& field, const Vector3& r) {
    switch (field.kind) {
    case FieldKind::Full:
        return field.harmonics ? HarmonicAcceleration(*field.harmonics, r) : FullFieldAcceleration(field, r);
    case FieldKind::Zonal:
        return field.harmonics ? HarmonicAcceleration(*field.harmonics, r) : ZonalAcceleration(field, r);
    case FieldKind::TwoCentre:
        break;
    }
    return TwoCentreAcceleration(field, r);
}

Vector3 Acceleration(const ForceField& field, extended theta, const Vector3& r) {
    switch (field.kind) {
    case FieldKind::Full: {
        const extended cosT = std::cos(theta);
        const extended sinT = std::sin(theta);
        const Vector3 rf = RotateAboutZ(r, cosT, -sinT);
        const Vector3 a =
            field.harmonics ? HarmonicAcceleration(*field.harmonics, rf) : FullFieldAcceleration(field, rf);
        return RotateAboutZ(a, cosT, sinT);
    }
    case FieldKind::Zonal:
        return field.harmonics ? HarmonicAcceleration(*field.harmonics, r) : ZonalAcceleration(field, r);
    case FieldKind::TwoCentre:
        break;
    }
    return TwoCentreAcceleration(field, r);
}

} // namespace pramutik
