// The plain orbit of the state gives its three integrals, its angles and the
// reference ellipse; the correction rebuilds it from the mean energy and moves
// it with the corrected frequencies from the plain orbit's angles.
//
// Why the start's angles are the plain orbit's and not those of the state on
// the rebuilt orbit: the rebuild moves a by the short-period part of the
// energy (metres) with e kept, and the start's radius then falls at a
// different place of the rho-motion. Near an apsis of rho the eccentric
// anomaly of a given radius is ill-conditioned (d E = d rho/(a e sin E)): for
// a near-circular orbit that started at l = 0.01 rad, a a of a few metres moved
// l and g so that the orbit's eccentricity vector was 2.5e-5 off, a periodic
// 0.5 km from the first revolution. Kept, the angles leave the start's own
// short-period offset, some metres.
//
// The drift. The motion of the eccentricity vector z = ex + i ey (from the
// node) is, to first order, dz/dt = i w z + p: w the pericentre rate of the
// orbit (nG: J2, J3 through the two centres and the even dJ_n), p the push of
// the odd dJ_n (zonal_correction.cpp), fixed relative to the node because the
// field is axial. Its solution is a circle about the frozen eccentricity
// -p/(i w): the orbit turns z0 at nG, and the drift adds
//     dz(t) = p (e^(i w t) - 1)/(i w),
// and i gains iRate t. The position moves with them as a Kepler ellipse does
// at fixed a, Omega and L = M + omega: dr = (dr/dE) dE, the Jacobian taken by
// forward-mode differentiation at E(t) + dE/2, with E(t) the osculating
// nonsingular elements of the orbit's state at t. The midpoint makes the step
// exact to second order; the J2 short-period part of E(t) changes the Jacobian
// by about 1e-3 of itself. The position difference is formed from
// derivatives, not as the difference of two positions of 7000 km, so its
// rounding is that of the drift (below 1e-16 km for a drift under 1 km),
// which the fit's forward differences need.
//
// The push held fixed (dz = p t) was measured too: the same to 1 percent for
// orbits whose pericentre turns a few degrees a week, far worse for low
// orbits, whose pericentre turns 20 to 110 degrees (400 km at 5 degrees, the
// zonal field J2..J70: 3.1 km fixed, 0.04 km along the circle).
#include "pramutik/corrections/zonal_corrected_orbit.hpp"

#include <cmath>

#include "pramutik/convert/conversion.hpp"
#include "pramutik/convert/kepler_nonsingular.hpp"
#include "pramutik/convert/orbit_state.hpp"
#include "pramutik/convert/nonsingular_elements.hpp"

namespace pramutik {

ZonalCorrectedOrbit BuildZonalCorrectedOrbit(const GravityModel& model, int degree, const Vector3& position,
                                             const Vector3& velocity) {
    ZonalCorrectedOrbit out;
    EulerAngles& a = out.angles;
    out.orbit = OrbitOfState(model, {position, velocity}, a);
    out.correction = ComputeZonalCorrection(model, degree, out.orbit, a, position, velocity);
    CorrectOrbitForZonals(out.orbit, out.correction);
    return out;
}

void AddZonalDrift(const ZonalCorrection& c, extended mu, extended nG, extended tau, Vector3& r, Vector3& v) {
    const double t = static_cast<double>(tau);
    const double rate[3] = {static_cast<double>(c.rates.push[0]), static_cast<double>(c.rates.push[1]),
                            static_cast<double>(c.rates.iRate)};
    if (rate[0] == 0 && rate[1] == 0 && rate[2] == 0) return;
    // dz = p (e^(i w t) - 1)/(i w) = p (sin wt + i (1 - cos wt))/w, its rate p e^(i w t);
    // below |w t| = 1e-8 the series p t (1 + i w t/2).
    const double w = static_cast<double>(nG), wt = w * t;
    const double cw = std::cos(wt), sw = std::sin(wt);
    const bool small = std::fabs(wt) < 1e-8;
    const double fr = small ? t : sw / w, fi = small ? wt * t / 2 : (1 - cw) / w;
    const double drift[3] = {rate[0] * fr - rate[1] * fi, rate[0] * fi + rate[1] * fr, rate[2] * t};
    const double driftRate[3] = {rate[0] * cw - rate[1] * sw, rate[0] * sw + rate[1] * cw, rate[2]};
    const double m = static_cast<double>(mu);
    const NonsingularElements E = OsculatingNonsingular(m, r, v);
    using kepler::Dual;
    Dual D[6], R[3], V[3], Q[3], W[3];
    // The displacement along the drift, its Jacobian at the midpoint.
    const double mid[6] = {E.a, E.ex + drift[0] / 2, E.ey + drift[1] / 2, E.i + drift[2] / 2, E.node, E.L};
    const double dE[6] = {0, drift[0], drift[1], drift[2], 0, 0};
    for (int q = 0; q < 6; ++q) D[q] = Dual(mid[q], dE[q]);
    kepler::KeplerState(m, D, R, V);
    // The change of the position along the drift's rate, for the velocity.
    const double end[6] = {E.a, E.ex + drift[0], E.ey + drift[1], E.i + drift[2], E.node, E.L};
    const double dEdot[6] = {0, driftRate[0], driftRate[1], driftRate[2], 0, 0};
    for (int q = 0; q < 6; ++q) D[q] = Dual(end[q], dEdot[q]);
    kepler::KeplerState(m, D, Q, W);
    for (int k = 0; k < 3; ++k) {
        r[k] += static_cast<extended>(R[k].d);
        v[k] += static_cast<extended>(V[k].d + Q[k].d);
    }
}

Vector3 ZonalRatesVelocity(const ZonalRates& rates, const EulerOrbit& orbit, const Vector3& r, const Vector3& v) {
    // w x r and z x r: the position turned about the orbit's normal (g) and
    // about the polar axis (h).
    const Vector3 h{r[1] * v[2] - r[2] * v[1], r[2] * v[0] - r[0] * v[2], r[0] * v[1] - r[1] * v[0]};
    const extended hNorm = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    const Vector3 w{h[0] / hNorm, h[1] / hNorm, h[2] / hNorm};
    const Vector3 wr{w[1] * r[2] - w[2] * r[1], w[2] * r[0] - w[0] * r[2], w[0] * r[1] - w[1] * r[0]};
    const Vector3 zr{-r[1], r[0], 0};
    const extended nL = orbit.nL - rates.meanAnomaly, nG = orbit.nG - rates.pericentre, nH = orbit.nH - rates.node;
    Vector3 dv;
    for (int k = 0; k < 3; ++k) {
        const extended drdl = (v[k] - nG * wr[k] - nH * zr[k]) / nL;
        dv[k] = rates.meanAnomaly * drdl + rates.pericentre * wr[k] + rates.node * zr[k];
    }
    return dv;
}

void ZonalCorrectedState(const ZonalCorrectedOrbit& z, extended tau, Vector3& r, Vector3& v) {
    const EulerAngles a = AdvanceAngles(z.orbit, z.angles, tau);
    ElementsToState(z.orbit, a.l, a.g, a.h, r, v);
    const Vector3 dv = ZonalRatesVelocity(z.correction.rates, z.orbit, r, v);
    AddZonalDrift(z.correction, z.orbit.mu, z.orbit.nG, tau, r, v);
    for (int k = 0; k < 3; ++k) v[k] += dv[k];
}

} // namespace pramutik
