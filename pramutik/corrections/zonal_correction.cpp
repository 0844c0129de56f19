// The first-order zonal correction of the intermediate orbit.
//
// The reference ellipse. The rates move the intermediate orbit's own
// eccentricity vector, so they are taken on its own a, e and pericentre
// g - pi/2 (with the start's osculating i): for a near-circular low orbit the
// start's osculating e and omega are mostly the J2 short-period motion (an
// osculating e of 1e-5 where the orbit's own e is 1.3e-3), and the pericentre
// rate of the odd dJ_n, which grows as 1/e, would turn the orbit's e-vector
// by a wrong angle (a chord of 12.8 km in 7 days for such a start).
//
// The average. Per point u_k = 2 pi k/K of the argument of latitude u = omega + f
// on the ellipse (a, ex, ey, i) (dM = (r/a)^2/eta du at fixed omega):
//     r = p/(1 + ex cos u + ey sin u), p = a eta^2, eta^2 = 1 - ex^2 - ey^2,
//     x = sin i sin u (the sine of the latitude), q = R/r,
//     S0 = sum_n (-dJ_n) q^n P_n(x),  S1 = sum_n n (-dJ_n) q^n P_n(x),
//     S2 = sum_n (-dJ_n) q^n P_n'(x),
// the weighted potential of the average over the mean anomaly is
//     T = dU (r/a)^2/eta = mu r/(a^2 eta) S0,
// and since r is proportional to a at fixed ex, ey and u, and
//     d ln r/dex = -2 ex/eta^2 - cos u/(1 + ex cos u + ey sin u)   (ey: sin u),
//     d ln eta/dex = -ex/eta^2,
// its derivatives are, with w = mu r/(a^2 eta),
//     dT/da = -(w/a) (S0 + S1)
//     dT/dex = w ((S0 - S1) d ln r/dex + (ex/eta^2) S0)     (ey alike)
//     dT/di = w S2 cos i sin u.
// Their means over the K points are <dU> and its derivatives; T_n is a
// trigonometric polynomial of degree 2n - 1 in u (so are its derivatives: the
// 1/(1 + ...) of d ln r/dex meets S0 - S1, where the n = 1 term cancels), and
// the trapezoidal rule with K = 2N + 2 points is exact for all of them.
// Nothing divides by e: the average is regular at e = 0.
//
// The rates. Lagrange's equations in the nonsingular elements (a, ex, ey, i,
// Omega, L = M + omega), with R = <dU>, dR/dM = dR/dOmega = 0, n a^2 = na2:
//     dOmega/dt = R_i/(na2 eta sin i)
//     dex/dt = -eta/na2 R_ey + ey cos i/(na2 eta sin i) R_i
//     dey/dt =  eta/na2 R_ex - ex cos i/(na2 eta sin i) R_i
//     di/dt  = cos i/(na2 eta sin i) (ex R_ey - ey R_ex)
//     dL/dt - n = -2/(n a) R_a + eta/(na2 (1 + eta)) (ex R_ex + ey R_ey) - cos i/(na2 eta sin i) R_i
// (from the classical ones with e R_e = ex R_ex + ey R_ey, R_omega = ex R_ey - ey R_ex
// and (1 - eta)/e^2 = 1/(1 + eta); none has a 1/e).
// The motion of the eccentricity vector z = ex + i ey splits into the turning
// i omegadot z of the even dJ_n (omegadot = Im(conj z dz/dt)/|z|^2 of the even
// part, finite as e -> 0 but dependent on the direction of z there: below
// e = 1e-9 the mean over the direction is taken), which the frequency nG
// carries, and the rest,
// the push dz/dt - i omegadot z: for the odd dJ_n a vector of finite length as
// e -> 0 that points along the frozen-orbit direction. The push is the drift
// of the eccentricity vector (corrections/zonal_corrected_orbit.hpp); the rate of
// L less omegadot goes into nL, so that nL + nG is the along-track rate.
//
// The energy. The start energy is made the mean one: along the perturbed motion
// v^2 - 2U(two centres) = const + 2 dU(r), so the osculating energy integral of
// the start carries 2 (dU(r0) - <dU>), which would bias the mean motion by
// -3/2 n (dU(r0) - <dU>)/(mu/2a). The orbit is rebuilt from the mean energy
// E' = E - 2 (dU(r0) - <dU>), with the third and the area integral scaled by
// E/E' and sqrt(E/E'): in the Kepler limit that changes a alone and keeps e and
// i. (Shifting the energy with the other two integrals kept would move e by
// (1 - e^2)/(2e) da/a: for a near-circular orbit, where the short-period parts
// of the energy and of the total angular momentum are equal, that is a false
// eccentricity, 0.9 km of oscillation for test orbit 2; and i would move, which
// at a start near the highest latitude puts the start outside the orbit.)
// <dU> is taken on the same reference ellipse. The start keeps the plain
// orbit's angles (corrections/zonal_corrected_orbit.cpp says why).
//
// The left-out potential comes from the zonal series, not from the difference of
// the exact two-centre potential and the model's zonal sum. The difference of
// two potentials of size mu/r that agree to 1e-6 leaves 13 of the 19 digits of
// the extended type; the series of the differences dJ_n keeps all of them. The
// two-centre harmonics J_n^(2c) = -(c/R)^n Re[(1 + i sigma)(sigma + i)^n] are
// formed here up to degree 70 (the model record keeps only 16 for its report):
// their size is about (c sqrt(1 + sigma^2)/R)^n = 0.033^n, so the terms above
// degree 16 are below 2e-24 mu/r and those above 70 below 1e-103 mu/r: the
// series is the exact two-centre potential to rounding for r > c sqrt(1 + sigma^2),
// that is everywhere outside 210 km from the centre (checked in the tests
// against the exact difference, to its rounding of a few 1e-19 mu/r).
//
// The trapezoidal rule with K equally spaced points integrates every
// trigonometric polynomial of degree below K exactly; N is the highest degree
// whose dJ_n is not below 1e-30 of the largest (what lies above changes dU by
// less than 1e-28 of itself: the two-centre harmonics from degree 20 on). What
// remains is rounding, a few units of 1e-19 relative to the largest term (the
// Legendre recursion is stable). All in extended precision.
#include "pramutik/corrections/zonal_correction.hpp"

#include <cmath>
#include <numbers>
#include <string>

#include "pramutik/base/error.hpp"
#include "pramutik/model/two_centre.hpp"
#include "pramutik/base/vector3.hpp"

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

ReferenceEllipse ReferenceEllipseOf(const EulerOrbit& orbit, const EulerAngles& angles, const Vector3& r,
                                    const Vector3& v) {
    const extended rr = Norm(r);
    const extended inverseA = 2.0L / rr - Dot(v, v) / orbit.mu;
    if (!(inverseA > 0) || !(orbit.a > 0) || !(orbit.e >= 0) || !(orbit.e < 1))
        throw Error(ErrorCode::NotBound, "zonal correction: the start state is not bound");
    const Vector3 h = Cross(r, v);
    const extended hh = Norm(h);
    const extended hxy = std::sqrt(h[0] * h[0] + h[1] * h[1]);
    // The rates divide by sin i; below 1e-12 the node of the start is rounding.
    if (!(hxy > 1e-12L * hh))
        throw Error(ErrorCode::Equatorial, "zonal correction: the start's osculating ellipse is equatorial");
    ReferenceEllipse el;
    el.a = orbit.a;
    el.i = std::atan2(hxy, h[2]);
    // omega = g - pi/2: cos omega = sin g, sin omega = -cos g.
    el.ex = orbit.e * std::sin(angles.g);
    el.ey = -orbit.e * std::cos(angles.g);
    return el;
}

MeanLeftOutPotential AverageOverMeanAnomaly(const LeftOutZonals& z, const ReferenceEllipse& el) {
    const int N = TopDegree(z);
    const int K = 2 * N + 2;
    const extended a = el.a, ex = el.ex, ey = el.ey;
    const extended eta2 = 1.0L - ex * ex - ey * ey;
    const extended eta = std::sqrt(eta2);
    const extended p = a * eta2;
    const extended si = std::sin(el.i), ci = std::cos(el.i);
    extended P[MaxDegree + 1], dP[MaxDegree + 1];
    extended sumT = 0, sumA = 0, sumX = 0, sumY = 0, sumI = 0;
    for (int k = 0; k < K; ++k) {
        const extended u = 2.0L * Pi * static_cast<extended>(k) / static_cast<extended>(K);
        const extended cu = std::cos(u), su = std::sin(u);
        const extended onePlus = 1.0L + ex * cu + ey * su;
        const extended r = p / onePlus;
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
        const extended dLnRx = -2.0L * ex / eta2 - cu / onePlus;
        const extended dLnRy = -2.0L * ey / eta2 - su / onePlus;
        sumT += w * S0;
        sumA += -(w / a) * (S0 + S1);
        sumX += w * ((S0 - S1) * dLnRx + (ex / eta2) * S0);
        sumY += w * ((S0 - S1) * dLnRy + (ey / eta2) * S0);
        sumI += w * S2 * ci * su;
    }
    const extended inverseK = 1.0L / static_cast<extended>(K);
    return {sumT * inverseK, sumA * inverseK, sumX * inverseK, sumY * inverseK, sumI * inverseK};
}

namespace {

// The nonsingular Lagrange rates of one average (see the top of the file).
struct NonsingularRates {
    extended node = 0, exDot = 0, eyDot = 0, iDot = 0, longitude = 0; // L rate less n
};

NonsingularRates RatesOf(extended mu, const ReferenceEllipse& el, const MeanLeftOutPotential& m) {
    const extended a = el.a, ex = el.ex, ey = el.ey;
    const extended eta = std::sqrt(1.0L - ex * ex - ey * ey);
    const extended n = std::sqrt(mu / (a * a * a));
    const extended na2 = n * a * a;
    const extended si = std::sin(el.i), ci = std::cos(el.i);
    const extended nodal = m.dRdi / (na2 * eta * si); // R_i/(na2 eta sin i)
    NonsingularRates q;
    q.node = nodal;
    q.exDot = -eta / na2 * m.dRdey + ey * ci * nodal;
    q.eyDot = eta / na2 * m.dRdex - ex * ci * nodal;
    q.iDot = ci / (na2 * eta * si) * (ex * m.dRdey - ey * m.dRdex);
    q.longitude = -2.0L / (n * a) * m.dRda + eta / (na2 * (1.0L + eta)) * (ex * m.dRdex + ey * m.dRdey) - ci * nodal;
    return q;
}

} // namespace

ZonalRates LagrangeRates(extended mu, const LeftOutZonals& z, const ReferenceEllipse& el,
                         const MeanLeftOutPotential& mean) {
    const NonsingularRates all = RatesOf(mu, el, mean);
    // The turning of the e-vector by the even dJ_n, on the ellipse itself or,
    // below e = 1e-9, the mean of the turnings of two ellipses of e = 1e-9
    // whose pericentres are a right angle apart: the even part of the motion
    // is i (A + B cos 2w + C sin 2w) z to lowest order in e, a turning whose
    // rate depends on the direction of z, and the mean is A.
    LeftOutZonals even = z;
    for (int n = 1; n <= MaxDegree; n += 2) even.dJ[n] = 0;
    auto turning = [&](const ReferenceEllipse& at) {
        const NonsingularRates ev = RatesOf(mu, at, AverageOverMeanAnomaly(even, at));
        return (at.ex * ev.eyDot - at.ey * ev.exDot) / (at.ex * at.ex + at.ey * at.ey);
    };
    extended pericentre = 0;
    if (std::hypot(el.ex, el.ey) >= 1e-9L) {
        pericentre = turning(el);
    } else {
        ReferenceEllipse along = el, across = el;
        along.ex = across.ey = 1e-9L;
        along.ey = across.ex = 0;
        pericentre = (turning(along) + turning(across)) / 2;
    }
    ZonalRates rates;
    rates.node = all.node;
    rates.pericentre = pericentre;
    rates.meanAnomaly = all.longitude - rates.pericentre;
    rates.push[0] = all.exDot + rates.pericentre * el.ey;
    rates.push[1] = all.eyDot - rates.pericentre * el.ex;
    rates.iRate = all.iDot;
    return rates;
}

ZonalCorrection ComputeZonalCorrection(const GravityModel& model, int degree, const EulerOrbit& orbit,
                                       const EulerAngles& angles, const Vector3& position,
                                       const Vector3& velocity) {
    const LeftOutZonals zonals = MakeLeftOutZonals(model, degree);
    ZonalCorrection z;
    z.degree = degree;
    z.ellipse = ReferenceEllipseOf(orbit, angles, position, velocity);
    z.mean = AverageOverMeanAnomaly(zonals, z.ellipse);
    z.rates = LagrangeRates(model.mu, zonals, z.ellipse, z.mean);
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
