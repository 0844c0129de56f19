#pragma once
// The first-order correction of the corrected orbit for a small perturbing
// acceleration outside the Earth's field (the Moon, the Sun, radiation
// pressure, drag), by the variation of the orbit's constants: the corrected
// orbit is a map x(t) = Psi(t; x0) of its start state x0 = (r0, v0), and to
// first order in the acceleration a(t, r, v) the start moves as
//     dx0/ds = Phi(s)^-1 [0; a(s, Psi(s; x0))],   Phi(t) = dPsi(t; x0)/dx0,
// so the state is displaced by
//     delta x(t) = Phi(t) integral_{t0}^{t} Phi(s)^-1 [0; a(s)] ds.
// This holds the secular, long-period and short-period terms at once, and it
// is osculating at the start (delta x(t0) = 0): the start state given is the
// state of the corrected orbit plus its correction. An acceleration linear in
// a parameter p_k (Cr A/m, Cd A/m) gives a displacement linear in p_k, kept
// per unit of p_k, so a fit estimates p_k from the positions' partials
// delta x_k(t) without a new correction.
//
// The acceleration is a callback: this layer knows no ephemeris, shadow or
// atmosphere; the caller passes them (pramutik/perturbations/ binds the
// forces of pramutik/forces/).
//
// Thread safety: MakePerturbationCorrection calls the accelerations from the
// calling thread only. A made correction is read-only; its evaluation may run
// on any number of threads at once.
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "pramutik/base/extended.hpp"
#include "pramutik/corrections/corrected_orbit.hpp"
#include "pramutik/model/gravity_model.hpp"

namespace pramutik {

// A perturbing acceleration (km/s^2) at time t (s, the orbit's clock) on a
// satellite at r (km) with velocity v (km/s), in the model's inertial frame.
using AccelerationFunction = std::function<Vector3(extended t, const Vector3& r, const Vector3& v)>;

// The accelerations of one correction: a part fixed by no parameter (the third
// bodies; empty for none) and the parts linear in the parameters, perUnit[k]
// the acceleration for p_k = 1 (k = 0..P-1).
struct Perturbation {
    AccelerationFunction fixed;
    std::vector<AccelerationFunction> perUnit;
    // The size of each parameter at which the quadrature's tolerance holds
    // (m^2/kg for an area-to-mass ratio; e.g. 0.02); 1 when not given.
    std::vector<extended> typical;
};

struct PerturbationSettings {
    extended panelRevolutions = 0.125L; // longest panel, revolutions of the orbit
    int degree = 16;                    // N: Chebyshev degree of a panel (N + 1 nodes), 4..64
    extended tolerance = 1e-4L;         // km, bound of the quadrature's error at the span's ends
    extended shortestPanel = 4;         // s, no panel is split below this
    unsigned threads = 1;               // of the orbit's and Phi's evaluations at a panel's nodes (0: the
                                        // available cores); the accelerations stay on the calling thread
};

// The correction over a span, as dense output: on each panel [edges[i],
// edges[i+1]] every part's displacement (delta r, delta v) as Chebyshev series.
struct PerturbationCorrection {
    extended t0 = 0;                  // s, the start of the orbit, where delta x = 0
    int degree = 0;                   // N
    int parts = 0;                    // 1 + P: the fixed part, then one per parameter
    std::vector<extended> edges;      // s, increasing, from the span's beginning to its end
    // Per panel, per part, per component (r then v), N + 1 coefficients.
    std::vector<extended> coefficients;
    long evaluations = 0;             // times the accelerations were evaluated (each part once)
    long splits = 0;                  // panels split for a quadrature error above the tolerance
    // Phi with the tesseral displacement's columns (false without the
    // tesseral correction, and for a start whose moved starts leave the
    // tesseral series' domain: then Phi of the zonal orbit alone)
    bool tesseralColumns = false;
};

// MakePerturbationCorrection: the correction of an orbit over [tBegin, tEnd].
//
// Given:
//   model     the model the orbit was made of (MakeCorrectedOrbit)
//   start     the orbit's start state (t0, r0, v0)
//   settings  the orbit's correction settings: the columns of Phi are made by
//             central differences of the orbit through starts moved by h_j,
//             with the same zonal correction, and with the tesseral one the
//             differences of its series set up at starts moved by hT_j
//             (12 set-ups more); Phi^-1 is taken as the symplectic inverse
//             -J Phi^T J
//   orbit     the corrected orbit through `start` (with every correction it
//             carries): the accelerations are evaluated along it
//   forces    the accelerations
//   tBegin, tEnd  s, the span (tBegin <= t0 <= tEnd)
//   s         the panels and the tolerance
// Returned: the correction. The panels are at most panelRevolutions long and
// are halved where the Chebyshev tail of the integrand, carried to the span's
// ends through the along-track growth (1 + 3 n T), would exceed the share of
// the tolerance of their length (at the edge of a shadow, in the perigee of an
// eccentric orbit), down to shortestPanel.
// Notes:
//  1. Throws pramutik::Error: InvalidArgument for a span without t0, not
//     finite, for settings outside their ranges, or when an acceleration is
//     not finite; the errors of MakeCorrectedOrbit for a start outside the
//     domain.
//  2. The first order leaves the square of the effect. Added as it stands,
//     x + delta x leaves about 0.5 |delta x|^2 / a, the curvature of the
//     orbit along the track (for the Moon and the Sun over 7 days 2e-4 km in
//     low orbits, 0.013 to 0.033 km at GNSS heights, 0.13 to 0.23 km at GEO);
//     applied along the orbit (DisplacedState, perturbations/force_correction.hpp)
//     about half of that at GPS and GEO and a tenth under drag.
// Accuracy: the quadrature within `tolerance` (a bound, through the
// along-track growth; 1e-3, 1e-4 and 1e-5 km gave the same twins to their
// printed 1e-5 km, docs/real-orbits.md); the dense output within the tail of its series (below
// tolerance/10); the symplectic inverse of the zonal-corrected Phi, against
// numerical twins of the zonal field J2..J6 (tests): 1.2e-5 km of an effect
// of 0.135 km over a day at 7000 km (9e-5 relative), the first-order floor at
// GPS (1.7e-3 of 9.2 km over 3 days), 1.6e-4 of 1.6 km for e = 0.5 over a day
// (the floor 9e-5).
PerturbationCorrection MakePerturbationCorrection(const GravityModel& model, const StartState& start,
                                                  const CorrectionSettings& settings, const CorrectedOrbit& orbit,
                                                  const Perturbation& forces, extended tBegin, extended tEnd,
                                                  const PerturbationSettings& s = {});

// PerturbationPartAt: one part's displacement at t (s, within the span):
// part 0 the fixed one, part k + 1 that per unit of p_k. Returned: dr (km)
// and dv (km/s); throws InvalidArgument for t outside the span or a part out
// of range.
void PerturbationPartAt(const PerturbationCorrection& c, int part, extended t, Vector3& dr, Vector3& dv);

// PerturbationCorrectionAt: the whole displacement at t for the parameters p
// (P of them): part 0 + sum p_k part k+1. Throws as PerturbationPartAt, and
// for a number of parameters other than P.
void PerturbationCorrectionAt(const PerturbationCorrection& c, std::span<const extended> p, extended t, Vector3& dr,
                              Vector3& dv);

// StateJacobian: Phi(t) = dPsi(t; x0)/dx0 of an orbit by central differences,
// Phi[i][j] = d x_i(t)/d x0_j, x = (r, v).
struct StateJacobian {
    std::vector<CorrectedOrbit> sides; // the orbits through x0 + h_j e_j (first six) and x0 - h_j e_j
    std::array<extended, 6> width{};   // the two sides' distance as represented, 2 h_j
    extended noise = 0;                // the rounding of the quotients relative to Phi, kappa u n T/(h/q)
    // With the tesseral correction: its series set up at x0 +- hT_j e_j
    // (first six, then the other side), and their distance 2 hT_j.
    std::vector<std::shared_ptr<const TesseralCorrection>> tesseralSides;
    std::array<extended, 6> tesseralWidth{};
};
// The step of the tesseral columns relative to |r0| and |v0| for a span of
// `phase` radians of the orbit (n T, at least 1): 1e-3/(1.5 phase), at most
// 1e-4, so that the moved starts drift apart by at most 1e-3 rad in phase.
inline extended TesseralStep(extended phase) { return std::fmin(1e-4L, 1e-3L / (1.5L * phase)); }
// Given: as MakePerturbationCorrection; span: s, the longest |t - t0| at which
// Phi is wanted (sets h_j: the truncation h^2 |Psi'''| against rounding).
StateJacobian MakeStateJacobian(const GravityModel& model, const StartState& start, const CorrectionSettings& settings,
                                extended span);
std::array<std::array<extended, 6>, 6> StateJacobianAt(const StateJacobian& j, extended t);

} // namespace pramutik
