// The plain orbit of the state gives its three integrals and the reference
// ellipse; the correction rebuilds it from the mean energy, and the start is
// placed on the result.
//
// The drift. The push p = dz/dt - i omegadot z of the eccentricity vector
// z = ex + i ey (zonal_correction.cpp) is fixed relative to the node (the field
// is axial), so over the arc z gains p tau and i gains iRate tau. The orbit's
// position moves with them as a Kepler ellipse does at fixed a, Omega and
// L = M + omega: dr = (dr/dE) dE, the Jacobian taken by forward-mode
// differentiation at E(tau) + dE/2, with E(tau) the osculating nonsingular
// elements of the orbit's state at tau. The midpoint makes the step exact to
// second order; the J2 short-period part of E(tau) changes the Jacobian by
// about 1e-3 of itself. The position difference is formed from derivatives,
// not as the difference of two positions of 7000 km, so its rounding is that
// of the drift (below 1e-16 km for a drift under 1 km), which the fit's
// forward differences need.
//
// Why the push is held fixed rather than turned with the pericentre: the
// exact linear solution of dz/dt = i nG z + p is a circle about the frozen
// eccentricity; over a week the pericentre of a low orbit turns by 20 to 110
// degrees, and measured on a class of low orbits the fixed push was closer to
// the integrated trajectories than the push (or its de/dt part) turned along
// an arc at nG (the J2 x dJ couplings that are left out change the circle).
#include "pramutik/convert/zonal_corrected_orbit.hpp"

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
    AnglesOfState(position, velocity, out.orbit, a.l, a.g, a.h);
    return out;
}

void AddZonalDrift(const ZonalCorrection& c, extended mu, extended tau, Vector3& r, Vector3& v) {
    const double t = static_cast<double>(tau);
    const double rate[3] = {static_cast<double>(c.rates.push[0]), static_cast<double>(c.rates.push[1]),
                            static_cast<double>(c.rates.iRate)};
    if (rate[0] == 0 && rate[1] == 0 && rate[2] == 0) return;
    const double drift[3] = {rate[0] * t, rate[1] * t, rate[2] * t};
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
    const double dEdot[6] = {0, rate[0], rate[1], rate[2], 0, 0};
    for (int q = 0; q < 6; ++q) D[q] = Dual(end[q], dEdot[q]);
    kepler::KeplerState(m, D, Q, W);
    for (int k = 0; k < 3; ++k) {
        r[k] += static_cast<extended>(R[k].d);
        v[k] += static_cast<extended>(V[k].d + Q[k].d);
    }
}

void ZonalCorrectedState(const ZonalCorrectedOrbit& z, extended tau, Vector3& r, Vector3& v) {
    const EulerAngles a = AdvanceAngles(z.orbit, z.angles, tau);
    ElementsToState(z.orbit, a.l, a.g, a.h, r, v);
    AddZonalDrift(z.correction, z.orbit.mu, tau, r, v);
}

} // namespace pramutik
