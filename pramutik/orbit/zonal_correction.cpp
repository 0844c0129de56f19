// The first-order zonal correction of the intermediate orbit.
//
// Per point f_k = 2 pi k/K of the true anomaly on the ellipse (a, e, i, omega):
//     r = p/(1 + e cos f), p = a eta^2, u = omega + f, x = sin i sin u (the sine
//     of the latitude), q = R/r,
//     S0 = sum_n (-dJ_n) q^n P_n(x),  S1 = sum_n n (-dJ_n) q^n P_n(x),
//     S2 = sum_n (-dJ_n) q^n P_n'(x),
// the weighted potential of the average over the mean anomaly is
//     T = dU (r/a)^2/eta = mu r/(a^2 eta) S0,
// and since r is proportional to a at fixed e and f, and
//     d ln r/de = -2e/eta^2 - cos f/(1 + e cos f),   d ln eta/de = -e/eta^2,
// its derivatives are, with w = mu r/(a^2 eta),
//     dT/da = -(w/a) (S0 + S1)
//     dT/de = w ((S0 - S1) d ln r/de + (e/eta^2) S0)
//     dT/di = w S2 cos i sin u
//     dT/domega = w S2 sin i cos u.
// Their means over the K points are <dU> and its derivatives (see the header
// for why this is exact for K >= 2N).
#include "pramutik/orbit/zonal_correction.hpp"

#include <cmath>
#include <numbers>
#include <string>

#include "pramutik/base/error.hpp"
#include "pramutik/model/two_centre.hpp"

namespace pramutik {

namespace {

constexpr extended Pi = std::numbers::pi_v<extended>;

// Bonnet's factors (2n - 1)/n and (n - 1)/n, formed once: a division per
// degree and point would cost more than the rest of the average.
struct BonnetFactors {
    extended a[MaxDegree + 1] = {};
    extended b[MaxDegree + 1] = {};
    BonnetFactors() {
        for (int n = 2; n <= MaxDegree; ++n) {
            a[n] = static_cast<extended>(2 * n - 1) / static_cast<extended>(n);
            b[n] = static_cast<extended>(n - 1) / static_cast<extended>(n);
        }
    }
};

// P_n(x) and P_n'(x) for n = 0..N by Bonnet's recursion.
void FillLegendre(extended x, int N, extended P[], extended dP[]) {
    static const BonnetFactors f;
    P[0] = 1;
    dP[0] = 0;
    P[1] = x;
    dP[1] = 1;
    for (int n = 2; n <= N; ++n) {
        P[n] = f.a[n] * x * P[n - 1] - f.b[n] * P[n - 2];
        dP[n] = x * dP[n - 1] + static_cast<extended>(n) * P[n - 1];
    }
}

// The highest degree whose difference is not below 1e-30 of the largest: the
// sums stop there. |P_n| <= 1 and (R/r)^n <= 1 outside the Earth, so what is
// left out is below 1e-28 of dU, far under the rounding of the extended type;
// the two-centre harmonics above degree 20 (0.033^n) fall below it.
int TopDegree(const LeftOutZonals& z) {
    extended largest = 0;
    for (int n = 1; n <= MaxDegree; ++n) largest = std::fmax(largest, std::fabs(z.dJ[n]));
    int top = MaxDegree;
    while (top > 1 && !(std::fabs(z.dJ[top]) >= 1e-30L * largest)) --top;
    return top;
}

extended Norm(const Vector3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

extended Dot(const Vector3& a, const Vector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

} // namespace

LeftOutZonals MakeLeftOutZonals(const GravityModel& model, int degree) {
    if (degree < 2 || degree > MaxDegree)
        throw Error(ErrorCode::InvalidArgument, "zonal correction: degree " + std::to_string(degree) +
                                                    " outside 2.." + std::to_string(MaxDegree));
    if (!(model.c > 0) || !(model.re > 0) || !(model.mu > 0))
        throw Error(ErrorCode::NoTwoCentreSolution,
                    "zonal correction: the model has no two centres (c, re and mu must be positive)");
    LeftOutZonals z;
    z.mu = model.mu;
    z.re = model.re;
    z.degree = degree;
    extended twoCentre[MaxDegree + 1] = {};
    TwoCentreZonals(model.c, model.sigma, model.re, MaxDegree, twoCentre);
    for (int n = 1; n <= MaxDegree; ++n) z.dJ[n] = (n <= degree ? model.J[n] : 0.0L) - twoCentre[n];
    return z;
}

extended LeftOutPotential(const LeftOutZonals& z, const Vector3& r) {
    const int N = TopDegree(z);
    extended P[MaxDegree + 1], dP[MaxDegree + 1];
    const extended rr = Norm(r);
    FillLegendre(r[2] / rr, N, P, dP);
    const extended q = z.re / rr;
    extended qn[MaxDegree + 1];
    qn[0] = 1;
    for (int n = 1; n <= N; ++n) qn[n] = qn[n - 1] * q;
    extended sum = 0;
    for (int n = N; n >= 1; --n) sum -= z.dJ[n] * qn[n] * P[n]; // small high degrees first
    return z.mu / rr * sum;
}

OsculatingEllipse OsculatingEllipseOf(extended mu, const Vector3& r, const Vector3& v) {
    const extended rr = Norm(r);
    const extended v2 = Dot(v, v);
    const extended inverseA = 2.0L / rr - v2 / mu;
    if (!(inverseA > 0)) throw Error(ErrorCode::NotBound, "zonal correction: the start state is not bound");
    const Vector3 h = Cross(r, v);
    const extended hh = Norm(h);
    // Eccentricity vector (v x h)/mu - r/|r|.
    const Vector3 vh = Cross(v, h);
    const Vector3 ev = {vh[0] / mu - r[0] / rr, vh[1] / mu - r[1] / rr, vh[2] / mu - r[2] / rr};
    OsculatingEllipse el;
    el.a = 1.0L / inverseA;
    el.e = Norm(ev);
    const extended hxy = std::sqrt(h[0] * h[0] + h[1] * h[1]);
    el.i = std::atan2(hxy, h[2]);
    // The rates divide by e and sin i; below 1e-12 the pericentre or the node of
    // the start is rounding.
    if (!(el.e > 1e-12L))
        throw Error(ErrorCode::Circular, "zonal correction: the start's osculating ellipse is circular (e = " +
                                             std::to_string(static_cast<double>(el.e)) + ")");
    if (!(hxy > 1e-12L * hh))
        throw Error(ErrorCode::Equatorial, "zonal correction: the start's osculating ellipse is equatorial");
    // omega from the ascending node n = z x h: cos = n.e/(|n| e), sin = (n x e).h/(|n| e |h|).
    const Vector3 node = {-h[1], h[0], 0.0L};
    el.omega = std::atan2(Dot(Cross(node, ev), h) / hh, Dot(node, ev));
    return el;
}

MeanLeftOutPotential AverageOverMeanAnomaly(const LeftOutZonals& z, const OsculatingEllipse& el) {
    const int N = TopDegree(z);
    const int K = 2 * N + 2;
    const extended a = el.a, e = el.e;
    const extended eta2 = 1.0L - e * e;
    const extended eta = std::sqrt(eta2);
    const extended p = a * eta2;
    const extended si = std::sin(el.i), ci = std::cos(el.i);
    extended P[MaxDegree + 1], dP[MaxDegree + 1];
    extended sumT = 0, sumA = 0, sumE = 0, sumI = 0, sumW = 0;
    for (int k = 0; k < K; ++k) {
        const extended f = 2.0L * Pi * static_cast<extended>(k) / static_cast<extended>(K);
        const extended cf = std::cos(f);
        const extended onePlus = 1.0L + e * cf;
        const extended r = p / onePlus;
        const extended u = el.omega + f;
        const extended su = std::sin(u), cu = std::cos(u);
        FillLegendre(si * su, N, P, dP);
        const extended q = z.re / r;
        extended qn = 1, S0 = 0, S1 = 0, S2 = 0;
        for (int n = 1; n <= N; ++n) {
            qn *= q;
            const extended t = -z.dJ[n] * qn;
            S0 += t * P[n];
            S1 += static_cast<extended>(n) * t * P[n];
            S2 += t * dP[n];
        }
        const extended w = z.mu * r / (a * a * eta);
        const extended dLnR = -2.0L * e / eta2 - cf / onePlus;
        sumT += w * S0;
        sumA += -(w / a) * (S0 + S1);
        sumE += w * ((S0 - S1) * dLnR + (e / eta2) * S0);
        sumI += w * S2 * ci * su;
        sumW += w * S2 * si * cu;
    }
    const extended inverseK = 1.0L / static_cast<extended>(K);
    return {sumT * inverseK, sumA * inverseK, sumE * inverseK, sumI * inverseK, sumW * inverseK};
}

ZonalRates LagrangeRates(extended mu, const OsculatingEllipse& el, const MeanLeftOutPotential& m) {
    const extended a = el.a, e = el.e;
    const extended eta = std::sqrt(1.0L - e * e);
    const extended n = std::sqrt(mu / (a * a * a));
    const extended na2 = n * a * a;
    const extended si = std::sin(el.i), ci = std::cos(el.i);
    ZonalRates rates;
    rates.node = m.dRdi / (na2 * eta * si);
    rates.pericentre = eta / (na2 * e) * m.dRde - ci / (na2 * eta * si) * m.dRdi;
    rates.meanAnomaly = -(eta * eta) / (na2 * e) * m.dRde - 2.0L / (n * a) * m.dRda;
    // dR/dM = 0 and dR/dOmega = 0 for the averaged zonal potential.
    rates.eRate = -eta / (na2 * e) * m.dRdomega;
    rates.iRate = ci / (na2 * eta * si) * m.dRdomega;
    return rates;
}

ZonalCorrection ComputeZonalCorrection(const GravityModel& model, int degree, const Vector3& position,
                                       const Vector3& velocity) {
    const LeftOutZonals zonals = MakeLeftOutZonals(model, degree);
    ZonalCorrection z;
    z.degree = degree;
    z.ellipse = OsculatingEllipseOf(model.mu, position, velocity);
    z.mean = AverageOverMeanAnomaly(zonals, z.ellipse);
    z.rates = LagrangeRates(model.mu, z.ellipse, z.mean);
    z.energyBias = 2.0L * (LeftOutPotential(zonals, position) - z.mean.R);
    return z;
}

void CorrectOrbitForZonals(EulerOrbit& orbit, const ZonalCorrection& z) {
    // E' = E - bias; thirdInt ~ -G^2 and areaInt = G cos i scaled so that
    // G^2/a and cos i stay: the Kepler e and i of the orbit are kept.
    const extended energyInt = orbit.energyInt - z.energyBias;
    const extended ratio = orbit.energyInt / energyInt;
    BuildIntermediateOrbit(orbit, energyInt, orbit.thirdInt * ratio, orbit.areaInt * std::sqrt(ratio));
    orbit.nL += z.rates.meanAnomaly;
    orbit.nG += z.rates.pericentre;
    orbit.nH += z.rates.node;
}

} // namespace pramutik
