#pragma once
// The start of the intermediate orbit: built from one state, or fitted by least
// squares to the positions of a trajectory.
//
// The orbit through a start state is made by an OrbitBuilder; the fit only
// knows that interface, so an orbit with corrections (zonal or tesseral terms
// added to the two-centre solution) fits the same way once its builder exists.
//
// The fit: the six unknowns are the position and velocity of the start state
// at t0, the time of the first record; the residuals are the position
// differences, orbit minus trajectory, of every record within the fit span,
// all with equal weight (the sum of |dr|^2 is minimised). Levenberg-Marquardt
// in extended precision (Eigen, long double), with the scaling of More (1978):
// the columns of the Jacobian scaled to unit length, the damped step solved by
// a QR factorisation of [R; sqrt(lambda) I], lambda updated as Nielsen (1999).
//
// Convergence: at each Jacobian the Gauss-Newton step is computed. The fit
// has converged when
//  1. the step would move the fitted positions by less than 1e-11 km + 1e-6 rms
//     (root mean square of |dr| over the records) in the rms: the start is
//     then fixed to a millionth of the residual; or
//  2. the fit stands at the rounding level of the Jacobian: the sum of squares
//     fell by less than 1e-8 of itself over the last two iterations (or no
//     step lowers it at all), and the Gauss-Newton step is small against the
//     position noise, below 1e-3 rms. The forward-difference Jacobian carries
//     the rounding of the positions divided by the difference step (the
//     corrections computed in double bring some 1e-12 km), so the computed
//     step does not fall below a floor of about 1e-5 rms; a step of 1e-3 rms
//     could lower the sum by at most 1e-6 of itself, and one that realises less
//     than 1e-8 is that floor, not a descent still to come.
// In the full field the problem has large residuals, Gauss-Newton converges
// linearly (a factor of 50 to 100 per iteration); in the two-centre field,
// where the residuals are rounding, at once. A converged fit keeps its start.
// A real failure has a status (FitStatus) and a reason: a start parameter that
// does not move the positions, a rank-deficient Jacobian, no step that lowers
// the sum while the Gauss-Newton step is still large, or maxIterations
// Jacobians without convergence.
//
// Jacobian by forward differences. Error analysis of the step h_j of unknown
// p_j: the computed position P(t) carries a rounding error eps ~ kappa u a n T
// at the end of a span of T seconds (u = 2^-64, a the semi-major axis, n the
// mean motion: the rounding of the frequencies grows linearly in the phase),
// and kappa ~ 10 measured for the construction and the conversions. The
// curvature comes from the phase, P ~ a cos(n t): d2P/dp^2 ~ a (1.5 n T/q_j)^2
// with q_j = |r0| for the position components and |v0| for the velocity ones.
// The forward difference errs by h |P''|/2 + 2 eps/h, least at
//   h_j = 2 sqrt(eps/|P''|) = (4/3) q_j sqrt(kappa u/(n T)),
// about 3e-7 km and 3e-10 km/s for a 7-day fit of a low orbit, with a relative
// error of the Jacobian of about sqrt(kappa u n T) ~ 1e-8: each iteration then
// gains some eight digits, and the solution itself does not depend on h.
// Positions on the fast path (fast_state.hpp) carry instead an error that does
// not grow with T, eps ~ 30 |r0| 2^-53; the same balance gives
//   h_j = (4/3) q_j sqrt(30 2^-53 |r0|/a)/(n T),
// about 8e-7 km for the same fit, and a Jacobian good to some 3e-8.
//
// The evaluations of one Jacobian (seven orbits at every record) and of each
// trial step are spread over threads by records; every residual is computed
// the same way whatever the number of threads, so the result does not depend
// on it.
//
// References: J. J. More, The Levenberg-Marquardt algorithm: implementation and
// theory, Lecture Notes in Mathematics 630 (1978) 105-116; H. B. Nielsen,
// Damping parameter in Marquardt's method, IMM-REP-1999-05, DTU (1999).
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "pramutik/base/error.hpp"
#include "pramutik/base/extended.hpp"
#include "pramutik/convert/fast_state.hpp"

namespace pramutik {

// A start state: position (km) and velocity (km/s) at time t0 (s).
struct StartState {
    extended t0 = 0;
    Vector3 r{};
    Vector3 v{};
};

// The position (km) of a built orbit at time t (s). Must be safe to call from
// several threads at once.
using PositionFunction = std::function<Vector3(extended t)>;

// Builds the orbit through a start state. Throws pramutik::Error when the state
// is outside the orbit's domain.
using OrbitBuilder = std::function<PositionFunction(const StartState& start)>;

// The four model constants the intermediate orbit needs.
struct OrbitConstants {
    extended mu = 0;    // km^3/s^2
    extended re = 0;    // km
    extended c = 0;     // km
    extended sigma = 0;
};

// Given: the model constants. Returned: the builder of the intermediate orbit
// of the generalized problem of two fixed centres: StateToElements at t0, then
// ElementsToState with l = (t - t0) nL + l0, and g, h alike, as the third
// experiment of the batch program moves it.
// Notes: the builder checks the domain with OrbitOfState (orbit_state.hpp) and
// throws its errors: NotBound, Radial, Equatorial, Collision, Circular,
// NoConvergence, InvalidArgument. The orbit is built in extended precision;
// `precision` chooses the path of its positions: extended (ElementsToState,
// the batch program's bits) or fast (FastElementsToState, within some 1e-10 km
// of it over 7 days, fast_state.hpp).
OrbitBuilder IntermediateOrbitBuilder(const OrbitConstants& constants,
                                      Precision precision = Precision::extended);

// One line of the fit's progress.
struct FitIteration {
    int iteration = 0;       // 0: at the first state
    extended rms = 0;        // km, root mean square of |dr| over the fitted records
    extended lambda = 0;     // damping after this iteration (scaled unknowns)
    extended gaussNewton = 0; // km, rms change of the positions by the Gauss-Newton step
    int evaluations = 0;     // orbits built so far
};

struct FitSettings {
    int maxIterations = 50;
    // The path of the builder's positions, for the forward-difference steps.
    Precision precision = Precision::extended;
    unsigned threads = 0;    // 0: one per available core (AvailableCores)
    // Called after every iteration (for a progress report), or empty.
    std::function<void(const FitIteration&)> onIteration;
};

// What became of a fit.
enum class FitStatus {
    Converged,          // the Gauss-Newton change below its tolerance
    ConvergedAtRounding, // the sum of squares stands still at the Jacobian's rounding level
    FrozenParameter,    // a start parameter does not move the orbit's positions
    RankDeficient,      // the records do not fix the six start parameters
    NoDescent,          // no step lowers the sum while the Gauss-Newton step is large
    IterationLimit,     // maxIterations Jacobians without convergence
};

// "Converged", "ConvergedAtRounding", "FrozenParameter", ... (the enumerator's name).
const char* FitStatusName(FitStatus status);

struct FitResult {
    bool converged = false;  // status is Converged or ConvergedAtRounding
    FitStatus status = FitStatus::IterationLimit;
    std::string failure;     // why not, when not converged
    StartState start;        // the fitted start (the first state when not converged)
    std::size_t records = 0; // records fitted
    int iterations = 0;
    int evaluations = 0;     // orbits built
    extended rms = 0;        // km, at the fitted start
    extended rmsFirst = 0;   // km, at the first state
    extended gaussNewton = 0; // km, the last Gauss-Newton change (below the tolerance when converged)
    extended sumChange = 0;   // relative fall of the sum of squares over the last two iterations
    std::vector<FitIteration> history;
};

// Given: the builder; times t (s, increasing) and positions r (km) of the
// trajectory's records to fit (at least 7); the state to start from, at t[0].
// Returned: the fitted start (see above).
// Notes: throws pramutik::Error: InvalidArgument for fewer than 7 records or
// arrays of unequal length; the builder's errors for a start outside the
// orbit's domain. A trial step outside the domain is only a failed step.
FitResult FitStartState(const OrbitBuilder& build, std::span<const extended> t, std::span<const Vector3> r,
                        const StartState& first, const FitSettings& settings = {});

// Number of leading records whose elapsed time from t[0] is at most `days` days
// (all of them for days <= 0).
std::size_t RecordsWithinDays(std::span<const extended> t, extended days);

// Runs body(begin, end) on `threads` threads (0: AvailableCores()) over [0, n) in
// contiguous blocks; the first exception thrown by a block is thrown again.
void ParallelFor(std::size_t n, unsigned threads, const std::function<void(std::size_t, std::size_t)>& body);

} // namespace pramutik
