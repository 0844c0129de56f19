#pragma once
// The intermediate orbit of a state, corrected to first order for the zonal
// harmonics that the two centres leave out (the physics of the rates and of
// the start energy: pramutik/corrections/zonal_correction.hpp), with the
// long-period drift of the eccentricity vector and of i that the odd dJ_n
// drive and no frequency can carry.
#include "pramutik/base/extended.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/orbit/euler_orbit.hpp"
#include "pramutik/corrections/zonal_correction.hpp"

namespace pramutik {

struct ZonalCorrectedOrbit {
    EulerOrbit orbit;           // nL, nG, nH corrected; energyInt the mean one
    EulerAngles angles;         // l, g, h (rad) of the start state on this orbit
    ZonalCorrection correction; // the rates added, the energy bias taken off, the drift
};

// Given: model (mu, re, J[1..70], c, sigma filled), zonal degree N (2..70: the
// model's J_1..J_N are the field to be matched), the start position (km) and
// velocity (km/s) in the model's frame. Returned: the corrected orbit and the
// start's angles (those of the plain orbit of the start); ZonalCorrectedState
// moves along it. The orbit passes the start within the short-period offset
// of a that the mean energy takes out (metres).
// Notes: throws pramutik::Error: first every error of OrbitOfState
// (orbit_state.hpp) for the start; then InvalidArgument for a degree outside
// 2..70, NoTwoCentreSolution for a model without two centres, and Equatorial
// for a start whose osculating ellipse has sin i <= 1e-12. Any eccentricity
// of the start is in the domain (an osculating e of 0 too).
ZonalCorrectedOrbit BuildZonalCorrectedOrbit(const GravityModel& model, int degree, const Vector3& position,
                                             const Vector3& velocity);

// Given: the corrected orbit, the time tau (s) since its start. Returned: the
// position (km) and velocity (km/s): the state of the orbit at the advanced
// angles plus the long-period drift of the eccentricity vector z = ex + i ey
// (from the node) and of i,
//     dz = push (e^(i nG tau) - 1)/(i nG),  di = iRate tau,
// applied as the Kepler displacement of the orbit's osculating elements at tau.
// The velocity carries the rate of the drift and that of the rates the
// correction adds to the frequencies (ZonalRatesVelocity): it is the derivative
// of the position within some 1e-8 km/s.
// Notes: the orbit's domain (bound, not equatorial) applies; unchecked.
// Accuracy (7 days, zonal field J2..J70, first state): 1 to 60 m on orbits from
// 400 km to GEO, near-circular (osculating e from 1e-6) and low-inclination
// (2 degrees) starts included. What is left out: the second-order terms J2 dJ_n
// (in the rates and in the push) and the short-period terms of dU.
void ZonalCorrectedState(const ZonalCorrectedOrbit& orbit, extended tau, Vector3& position, Vector3& velocity);

// Given: the rates of the correction, the corrected orbit (its frequencies
// nL, nG, nH with the rates in them), and the state (km, km/s) of its
// ElementsToState at the advanced angles. Returned: the velocity (km/s) that
// the rates give the position, which that state's velocity (the flow of the
// orbit's own integrals) leaves out:
//     dnL dr/dl + dnG dr/dg + dnH dr/dh,
// dr/dh = z x r, dr/dg = w x r (w the unit normal of the orbit plane) and
// dr/dl = (v - nG' w x r - nH' z x r)/nL' with the frequencies nX' before the
// rates. Accuracy: dr/dg is the Kepler ellipse's, good to J2 (1e-3) of itself;
// the sum, some 1.7e-6 km/s for a 7000 km orbit, within 1e-8 km/s.
Vector3 ZonalRatesVelocity(const ZonalRates& rates, const EulerOrbit& orbit, const Vector3& position,
                           const Vector3& velocity);

// Given: the correction, mu (km^3/s^2), the time tau (s) since the start, and
// the state (km, km/s) of the corrected orbit's frequencies at tau. Returned:
// the state with the drift added (what ZonalCorrectedState adds). Notes: the
// state must be bound and not equatorial (pramutik::Error otherwise).
void AddZonalDrift(const ZonalCorrection& correction, extended mu, extended nG, extended tau, Vector3& position,
                   Vector3& velocity);

} // namespace pramutik
