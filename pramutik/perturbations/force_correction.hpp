#pragma once
// The corrected orbit with its first-order correction for the forces beside
// the Earth's field: the Moon and the Sun (and the solid tide), radiation
// pressure and drag, with the same force code and the same Moon, Sun and
// atmosphere as the integration (integration/force_model.hpp), by the
// variation of the orbit's constants (corrections/perturbation_correction.hpp).
//
// Frames and time: the orbit lives in the true equator and equinox of one
// epoch (the frame the trajectory readers deliver, earth/time_frames.hpp);
// the forces are evaluated in the GCRS, the satellite's state turned there by
// the constant rotation M^T and the acceleration turned back by M, M =
// RotationToTrueOfDate(GCRF, that epoch). The orbit's time t is TT seconds;
// the force model's epoch is the TT moment of the orbit's time t0 (its start).
//
// Parameters: radiation pressure and drag are linear in Cr A/m and Cd A/m, so
// the correction keeps their displacement per unit of each (the position
// partials a fit needs); the Moon, the Sun and the tide are the fixed part.
//
// The displacement is applied along the orbit (DisplacedState): its
// along-track part as a shift of time on the osculating Keplerian orbit, the
// rest added. Added as it stands, a displacement of s along the track leaves
// the point on the tangent, s^2/(2r) outside the orbit.
//
// Accuracy (twins, docs/real-orbits.md, "the theory in the real world" and
// "where the twins' error comes from"): over 7 days from the first state,
// against the integrator with the same forces, the correction's own error in
// the zonal field J2..J6 is 0.0016-0.0088 km at GPS, 0.012 km at Galileo,
// 0.012-0.034 km at GEO, 0.04-0.045 km in a 700 km orbit under 78 km of drag
// (four epochs), 0.17-0.18 km for Molniya; in the 70 x 70 field (Phi with
// its tesseral columns) the real orbits' twins are within 0.003-0.026 km of
// the theory at GNSS, IGSO and GEO heights and 0.010 km for Lageos-2, and
// Sentinel-3A's 0.087 km is the gravity theory's own. The state transition
// of the corrected orbit, taken as symplectic, leaves some 1e-4 of the
// displacement in low orbits. Left out: the second order in the forces
// (beyond the along-track curvature, which DisplacedState carries): a GTO
// with its perigee at 250 km, which drag moves by thousands of km in a week,
// is outside the first order (0.07-0.4 thousand km); the second order in the
// third bodies (the rest at GEO and for Molniya).
//
// Thread safety: MakeForceCorrection runs on the calling thread; a made
// ForceCorrection is read-only and may be evaluated from any number of threads.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pramutik/corrections/corrected_orbit.hpp"
#include "pramutik/corrections/perturbation_correction.hpp"
#include "pramutik/earth/time_frames.hpp"
#include "pramutik/integration/force_model.hpp"

namespace pramutik {

// The parameters a correction carries (in this order when both are selected).
enum class ForceParameter {
    srpAreaMass,  // Cr A/m (m^2/kg) of the radiation pressure
    dragAreaMass, // Cd A/m (m^2/kg) of the drag
};
const char* ForceParameterName(ForceParameter p); // "Cr A/m", "Cd A/m"

struct ForceCorrection {
    PerturbationCorrection correction;      // part 0: Moon, Sun, tide; then one per parameter
    std::vector<ForceParameter> parameters; // the parameters of parts 1.., in order
    std::vector<extended> values;           // their values (m^2/kg): the model's, or as fitted
    Rotation toOrbitFrame{};                // M: v(orbit frame) = M v(GCRS)
    extended mu = 0;                        // km^3/s^2, the model's GM (DisplacedState)
};

// DisplacedState: a state x displaced by a first-order displacement (dr, dv),
// its along-track part taken along the orbit.
//
// Given: mu (km^3/s^2); x (km, km/s) a bound state; dr, dv (km, km/s), small
// against |r| and |v|.
// Returned: x(tau) + (dx - tau xdot), tau = (dr . v)/|v|^2 the displacement's
// share along the velocity (s), x(tau) the state tau later on the osculating
// Keplerian orbit of x (Lagrange's f and g, exact) and xdot = (v, -mu r/|r|^3).
// Notes: equal to x + dx to first order; the second order of an along-track
// shift, its curvature s^2/(2 rho), is carried exactly for a Keplerian arc.
// What the arc leaves out is of second order in the displacement across the
// track and in the radius, and of the order of the disturbing field times
// tau^2 along it. Measured on the twins (docs/real-orbits.md): the first
// order's floor over 7 days went from 0.43 to 0.044 km in a low orbit under
// 78 km of drag, from 0.016 to 0.0084 km at GPS and 0.035 to 0.027 km at GEO
// under the Moon and the Sun.
StateVector DisplacedState(extended mu, const StateVector& x, const Vector3& dr, const Vector3& dv);

// PerturbState: x, the corrected orbit's state at t, displaced by the
// correction at t (DisplacedState with the correction's parameter values).
void PerturbState(const ForceCorrection& c, extended t, StateVector& x);

// MakeForceCorrection: the correction of a corrected orbit for the forces of
// a force model.
//
// Given:
//   model, start, settings, orbit  as MakePerturbationCorrection takes them
//                                  (the orbit made from start with settings)
//   forces   the forces selected (moon, sun, tides, srp, drag), Cr A/m and
//            Cd A/m (the values the correction is evaluated with), the
//            atmosphere, and as its epoch the TT moment of the orbit's time
//            start.t0; Earth orientation as ForceModel takes it
//   frameMjdTT, frameSecondTT  the epoch of the orbit's frame (true equator
//            and equinox of that moment; usually the trajectory's first epoch)
//   tBegin, tEnd  s, the span, holding start.t0
//   panels   the quadrature (PerturbationSettings)
// Returned: the correction; a parameter part for srp and one for drag when
// they are selected.
// Notes: throws pramutik::Error as MakePerturbationCorrection, and
// InvalidArgument when no force is selected, or for an orbit that falls
// below 100 km (the atmosphere's table).
ForceCorrection MakeForceCorrection(const GravityModel& model, const StartState& start,
                                    const CorrectionSettings& settings, const CorrectedOrbit& orbit,
                                    const ForceModel& forces, long long frameMjdTT, extended frameSecondTT,
                                    extended tBegin, extended tEnd, const PerturbationSettings& panels = {});

// The displacement (km, km/s) at t with the correction's parameter values.
void ForceCorrectionAt(const ForceCorrection& c, extended t, Vector3& dr, Vector3& dv);

// The corrected orbit with the correction: StateAt(orbit, t) displaced (PerturbState).
StateVector PerturbedStateAt(const CorrectedOrbit& orbit, const ForceCorrection& c, extended t);

// The partials of the state at t with respect to parameter k (km and km/s per
// m^2/kg): the displacement per unit of the parameter.
void ForceParameterPartialAt(const ForceCorrection& c, std::size_t k, extended t, Vector3& dr, Vector3& dv);

// The terms of a fit (FitSettings, fit/start_fit.hpp) at the records' times
// t (s, within the span): `fixed` the displacement of the positions of
// `orbit` (the orbit the correction was made along) at the correction's
// values, PerturbedStateAt - StateAt (to add to any other fixed term), and
// for each
// parameter in `estimated` (each one the correction carries) its position
// partials and its scale (its value, or 0.02 m^2/kg when that is 0).
// Throws InvalidArgument for a parameter the correction does not carry, and
// as PerturbationPartAt.
struct ForceFitTerms {
    std::vector<Vector3> fixed;
    std::vector<std::vector<Vector3>> columns;
    std::vector<extended> scales;
};
// The columns are the first-order partials; the second-order part of the
// displacement stays that of the correction's values.
ForceFitTerms FitTermsOf(const CorrectedOrbit& orbit, const ForceCorrection& c, std::span<const extended> t,
                         std::span<const ForceParameter> estimated);

} // namespace pramutik
