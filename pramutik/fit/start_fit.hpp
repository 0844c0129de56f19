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
// in extended precision (Eigen, long double), with More's scaling and
// Nielsen's damping; the Jacobian by differences (forward, or central on its
// own path, see below). The derivations (the difference steps, the convergence
// tests, the interpolated Jacobian) are at the top of start_fit.cpp.
//
// Convergence: the fit has converged when the Gauss-Newton step would move the
// fitted positions by less than 1e-11 km + 1e-6 rms (Converged), or when the
// sum of squares fell by less than 1e-8 of itself over the last two
// iterations, or no step lowers it and the Gauss-Newton step could lower it by
// at most 1e-8 of itself, while that step is below 1e-3 rms
// (ConvergedAtRounding: the floor of the forward differences' rounding). No
// step that lowers the sum before that is NoDescent, however small the
// Gauss-Newton step. The fit's resolution is
// that Gauss-Newton change: a start that moves the positions by less is the
// same fitted start.
//
// Accuracy of the Jacobian, and the cheaper Jacobian. The fitted start is where
// J^T f = 0 for the Jacobian J used; a relative error eps of J moves that point
// by at most some eps rms in the positions (far less when the error does not
// correlate with the residual), and a rounding noise in J that changes from
// one iteration to the next limits how far each iteration gets. Forward
// differences on the fit's path: eps ~ 1e-8 on the extended path; on the fast
// path (fast_state.hpp) its rounding, some 2e-11 km per position, over the
// step of 8e-7 km is a noise of 6e-5 in an entry, which stalls the fit near
// 2e-7 km (measured on the main job's file). The settings that make the
// Jacobian cheaper stay inside the resolution 1e-6 rms:
//  - jacobianBuild: the columns from another builder, typically the same orbit
//    on the fast path, by central differences: error h^2 |P'''|/6 + eps/h with
//    |P'''| ~ a (1.5 n T/q)^3, least at h/q = (90 2^-53)^(1/3)/(1.5 n T), about
//    1.5e-4 km and 1.6e-7 km/s for 7 days of a low orbit, a noise of some 2e-7
//    in an entry (the fit then reaches 1e-10 km of Gauss-Newton change). Twelve
//    orbits per Jacobian; the residual, the sum of squares and the fitted rms
//    stay on the fit's builder, in the precision it was asked for, at every
//    record.
//  - fixedTerm: a term the same for every start (the tesseral correction that
//    the corrected orbit keeps from its first record) is evaluated once per
//    record by the caller and added to every orbit's positions: it cancels in
//    the differences exactly, and the builders make the orbit without it.
//  - JacobianRecords::interpolated (the default): the columns are evaluated at
//    nodes no further apart than Theta in the orbit's phase s (the angle swept
//    by the records' positions) and interpolated to every record by Lagrange
//    polynomials through the 16 nearest nodes, the record in the middle
//    interval. A column's harmonic k of the true anomaly, of relative size
//    beta^(k-1) with beta = e/(1 + sqrt(1 - e^2)) (at least 2e-3 for the zonal
//    short-period terms), is interpolated within C16 (k Theta)^16 of itself,
//    C16 = max |prod (x - i)|/16! = 3.0e-6 over the middle interval of 16
//    equidistant nodes; with Theta = min(0.4, 1.5/K), beta^K = 1e-11, the sum
//    over k stays within 1.2e-10 of a column for e up to 0.9 (largest for
//    near-circular orbits, which take Theta = 0.37 rad, 5 to 6 records at 60 s
//    for a low orbit; 4e-12 to 1e-11 for e from 0.1 to 0.9). Towards
//    either end, where the windows are off-centre, the nodes close up to a
//    spacing of Theta/4 + d/5 at a phase d from the nearer end: the same
//    remainder bound, and the rounding of the columns at the nodes grows by
//    at most 13 (the Lebesgue constant of the windows) whatever the sampling,
//    so that a trajectory sampled densely is fitted to the same minimum
//    (every record near the ends a node gave windows of 16 unevenly spaced
//    nodes: a factor 350 at 60 s, 5e8 at 6 s). The Jacobian is evaluated at every record when the records are further
//    apart than Theta anywhere, or when fewer than half of them would be left
//    out.
//  - reuseJacobian: the convergence tests at a new start are made with the
//    last Jacobian first, its Gauss-Newton change counted five times (over one
//    step the columns change by some |step| n T/a of themselves, which moves
//    the estimate by that part of the residual), and a new Jacobian is formed
//    only when they fail: the Jacobian that would only confirm convergence is
//    saved.
// Measured against forward differences at every record on the extended path
// (tests/pramutik/fit, 1 to 2 days in the zonal field J2..J8): the fitted
// orbits of test orbits 1, 4 and 6 lie some 4e-10, 2e-11 and 1e-10 km apart
// (rms), their rms equal to 1e-9. On the main job's file (7 days, 10,081
// records, 2,028 nodes) the fitted orbits lie 2e-8 to 3e-8 km apart (rms),
// within the resolution of 5e-7 km, and the rms are the same to their 11
// printed digits; so they are with 100,801 and 1,008,001 records (1,782 and
// some 1,780 nodes; scripts/dense_fit.sh).
//
// Memory: 336 bytes a record beside the caller's arrays (the Jacobian,
// factored in its own storage, 288; the residual 48), and the differences of
// the result when kept (FitSettings::keepDifferences, 96); docs/speed.md has
// the measured figures.
//
// Thread safety: FitStartState calls the builder from the calling thread only,
// and the position functions it returns from `threads` threads at once (they
// must allow that); the result does not depend on the number of threads. The
// settings' callback runs on the calling thread. Concurrent fits need
// builders that may be called concurrently (IntermediateOrbitBuilder's may).
//
// References: J. J. More, The Levenberg-Marquardt algorithm: implementation and
// theory, Lecture Notes in Mathematics 630 (1978) 105-116; H. B. Nielsen,
// Damping parameter in Marquardt's method, IMM-REP-1999-05, DTU (1999);
// P. J. Davis, Interpolation and Approximation (1963), ch. 3 (the Lagrange
// remainder).
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "pramutik/base/error.hpp"
#include "pramutik/base/extended.hpp"
#include "pramutik/base/threads.hpp"
#include "pramutik/convert/fast_state.hpp"
#include "pramutik/corrections/orbit_builder.hpp"

namespace pramutik {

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

// A position in double (km), for a term computed in double.
using Vector3d = std::array<double, 3>;

// A term added to the positions of every orbit at every fitted record, the
// same for every start (FitSettings::fixedTerm), evaluated once by the
// caller: its values in extended, or, for a term computed in double (the
// tesseral correction, tesseral_correction.hpp), in double, which holds them
// exactly in 24 bytes a record where extended takes 48. Either way the
// orbit's positions get the same bits.
struct FixedTerm {
    std::span<const Vector3> values;        // km, one a record; or
    std::span<const Vector3d> doubleValues; // km, one a record

    FixedTerm() = default;
    FixedTerm(std::span<const Vector3> v) : values(v) {}
    FixedTerm(std::span<const Vector3d> v) : doubleValues(v) {}
    bool empty() const { return values.empty() && doubleValues.empty(); }
    std::size_t size() const { return values.empty() ? doubleValues.size() : values.size(); }
    // The first n records' values.
    FixedTerm First(std::size_t n) const {
        return values.empty() ? FixedTerm(doubleValues.first(n)) : FixedTerm(values.first(n));
    }
    // p plus the term at record k (nothing when empty).
    void AddTo(std::size_t k, Vector3& p) const {
        if (!values.empty())
            for (int c = 0; c < 3; ++c) p[c] += values[k][c];
        else if (!doubleValues.empty())
            for (int c = 0; c < 3; ++c) p[c] += static_cast<extended>(doubleValues[k][c]);
    }
};

// Where the Jacobian's columns are evaluated.
enum class JacobianRecords {
    every,        // at every record (the plain forward differences)
    interpolated, // at nodes in the orbit's phase, interpolated to every record (see above)
};

struct FitSettings {
    int maxIterations = 50;
    // The path of the builder's positions, for the forward-difference steps.
    Precision precision = Precision::extended;
    // The builder of the Jacobian's columns, or empty for the fit's builder: an
    // orbit whose positions depend on the start as the fit's builder's do, to
    // the Jacobian's accuracy (see above); jacobianPrecision is its path.
    OrbitBuilder jacobianBuild;
    Precision jacobianPrecision = Precision::extended;
    JacobianRecords jacobianRecords = JacobianRecords::interpolated;
    // Test convergence at a new start with the last Jacobian first, and form a
    // new one only when that fails (false: a new Jacobian at every start).
    bool reuseJacobian = true;
    // Empty, or one per fitted record: positions (km) added to those of every
    // orbit the builder makes at that record, a term the same for every start
    // (as the tesseral correction held from the first record), evaluated once
    // by the caller. It cancels in the Jacobian's differences.
    FixedTerm fixedTerm;
    // Keep the differences at every record in the result (firstDifferences,
    // fittedDifferences); false: left empty (48 bytes a record each), for a
    // caller that evaluates its residuals on another path.
    bool keepDifferences = true;
    unsigned threads = 0;    // 0: one per available core (AvailableCores)
    // Parameters estimated beside the start (empty: the six-parameter fit,
    // bit for bit). For each parameter k the partial derivatives (km per unit
    // of it) of the positions at every fitted record, the same for every
    // start (a displacement linear in the parameter, as the force
    // correction's parts, corrections/perturbation_correction.hpp); the
    // displacement at the parameters' given values belongs in fixedTerm. The
    // fit then estimates the change of each parameter from its given value.
    std::vector<std::vector<Vector3>> parameterColumns;
    // Per parameter, the size that resolving it means (its typical value, in
    // its units): a parameter whose formal sigma exceeds resolvedSigma times
    // this is refused (see FitResult::parameters). Empty: 1 each.
    std::vector<extended> parameterScales;
    extended resolvedSigma = 0.3L;
    // Called after every iteration (for a progress report), or empty.
    std::function<void(const FitIteration&)> onIteration;
};

// An estimated parameter (FitSettings::parameterColumns).
struct EstimatedParameter {
    bool estimated = false; // false: refused (why says so), held at its given value
    std::string why;        // why it was refused
    extended change = 0;    // the estimated change from its given value (0 when refused)
    extended sigma = 0;     // formal sigma: the residuals' rms per component times sqrt((A^T A)^-1)
    // The largest |correlation| with another unknown (the six start
    // components x, y, z, vx, vy, vz are 0..5, the parameters 6..), and which.
    extended correlation = 0;
    int correlatedWith = -1;
    // The part of its position partials outside the span of the other
    // unknowns' (sin of the angle), 0..1: 0 when the data cannot tell it apart.
    extended independence = 0;
};

// What became of a fit.
enum class FitStatus {
    Converged,          // the Gauss-Newton change below its tolerance
    ConvergedAtRounding, // the sum of squares stands still at the Jacobian's rounding level
    FrozenParameter,    // a start parameter does not move the orbit's positions
    RankDeficient,      // the records do not fix the six start parameters
    NoDescent,          // no step lowers the sum while the Gauss-Newton step is large or the sum still falls
    IterationLimit,     // maxIterations Jacobians without convergence
};

// "Converged", "ConvergedAtRounding", "FrozenParameter", ... (the enumerator's name).
const char* FitStatusName(FitStatus status);

struct FitResult {
    FitStatus status = FitStatus::IterationLimit;
    std::string failure;     // why not, when not converged
    StartState start;        // the fitted start (the first state when not converged)
    std::size_t records = 0; // records fitted
    int iterations = 0;
    int evaluations = 0;     // orbits built
    extended rms = 0;        // km, at the fitted start
    extended rmsFirst = 0;   // km, at the first state
    extended gaussNewton = 0; // km, the last Gauss-Newton change (below the tolerance when converged)
    // Relative fall of the sum of squares over the last two iterations; NaN
    // before there were two steps (at the first state, or after one step).
    extended sumChange = 0;
    // With ConvergedAtRounding after no step lowered the sum: (gn/rms)^2, the
    // most the Gauss-Newton step could lower it, relative; else NaN.
    extended possibleFall = std::numeric_limits<extended>::quiet_NaN();
    std::size_t jacobianNodes = 0; // records where the Jacobian's columns were evaluated
    std::vector<FitIteration> history;
    // One per FitSettings::parameterColumns, when parameters were asked for.
    std::vector<EstimatedParameter> parameters;
    // Orbit minus trajectory (km) at every fitted record: at the first state,
    // and at the fitted start (empty when not converged, or not kept:
    // FitSettings::keepDifferences).
    std::vector<Vector3> firstDifferences;
    std::vector<Vector3> fittedDifferences;
    // The status is Converged or ConvergedAtRounding.
    bool converged() const { return status == FitStatus::Converged || status == FitStatus::ConvergedAtRounding; }
};

// FitStartState: the start fitted to a trajectory's positions.
//
// Given:
//   build     the builder of the orbit through a start
//   t, r      times (s, increasing) and positions (km) of the records to fit
//             (at least 7)
//   first     the state to start from, at t[0]
//   settings  see above
// Returned: the fitted start, its status (an enumeration, the text reason
// beside it when not converged), the rms and the history (see above).
// Notes:
//   1. Throws pramutik::Error: InvalidArgument for fewer than 7 records or
//      arrays of unequal length; the builder's errors for a first state
//      outside the orbit's domain. A trial step outside the domain is only a
//      failed step.
//   2. A fit that did not converge returns the first state as its start.
//   3. With estimated parameters the residual is minimised over the start and
//      the parameters at once by variable projection: as the positions are
//      linear in the parameters with fixed partials C, the best parameters for
//      any start are a linear least-squares solution, and the fit moves the
//      start on the residual projected off the span of C (Golub and Pereyra,
//      SIAM J. Numer. Anal. 10 (1973) 413). rmsFirst and firstDifferences are
//      then those of the first state with its best parameters. After
//      convergence the covariance of start and parameters follows from
//      A = [J C]; a parameter whose partials do not move the positions, whose
//      independence is below 1e-6 or whose sigma is above resolvedSigma times
//      its scale is refused (not resolved by these records), and the fit is
//      made again without it (recorded in `parameters` with the reason).
//   4. Throws InvalidArgument for parameter columns of another length than the
//      records or a number of scales other than of columns.
FitResult FitStartState(const OrbitBuilder& build, std::span<const extended> t, std::span<const Vector3> r,
                        const StartState& first, const FitSettings& settings = {});

// Number of leading records whose elapsed time from t[0] is at most `days` days
// (all of them for days <= 0).
std::size_t RecordsWithinDays(std::span<const extended> t, extended days);


} // namespace pramutik
