#pragma once
// The theory as one door: the settings of the corrected intermediate orbit,
// the fit of its start to a trajectory, the comparison with a trajectory, and
// the orbit through a start as a propagator (its ephemeris: ephemeris.hpp).
// compare, propagate, study and the Python module call these and nothing
// below them to build the orbit, so that the same settings give the same
// fitted start and the same states in every front end.
//
// The fit's recipe, one for every front end: the builder the fit moves is the
// orbit without the tesseral correction; the tesseral correction of the first
// record (made once, FirstTesseralCorrection) is a fixed term added to every
// orbit's positions (FitSettings::fixedTerm: it cancels in the Jacobian's
// differences and is evaluated once per record); the Jacobian's columns come
// from the same orbit on the fast path, without the tesseral correction, by
// central differences (start_fit.hpp gives the resolution). The positions are
// the same bits as those of the corrected orbit with its tesseral correction
// kept (corrected_orbit.hpp: the same sums in the same order).
//
// Left out: the forces beyond the gravity field (radiation pressure, drag,
// the Moon and the Sun); ForceParameters holds their parameters for the
// corrections that will add them, and none of them acts yet.
//
// Thread safety: as the fit (start_fit.hpp) and the corrected orbit
// (corrected_orbit.hpp); the calls keep no state between them.
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "pramutik/base/extended.hpp"
#include "pramutik/convert/fast_state.hpp"
#include "pramutik/corrections/corrected_orbit.hpp"
#include "pramutik/fit/residuals.hpp"
#include "pramutik/fit/start_fit.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/trajectory/earth_orientation.hpp"
#include "pramutik/trajectory/trajectory.hpp"

namespace pramutik {

// The physical parameters of the forces beyond the field, and which of them a
// fit estimates beside the start. None acts yet: a fit that is asked to
// estimate one is refused (InvalidArgument).
struct ForceParameters {
    extended crAm = 0;          // m^2/kg, Cr A/m of the solar radiation pressure
    extended cdAm = 0;          // m^2/kg, Cd A/m of the atmospheric drag
    bool estimateCrAm = false;  // fit Cr A/m beside the start
    bool estimateCdAm = false;  // fit Cd A/m beside the start
};

// The settings of the theory: which orbit, on which path, on how many threads.
struct TheorySettings {
    Corrections corrections = Corrections::none;
    int degree = MaxDegree;     // N (2..70): highest zonal degree, and tesseral degree and order
    // The Earth's orientation for the tesseral correction: the Greenwich angle
    // greenwichDeg (deg) at greenwichTime (s); greenwichGiven: stated by the
    // user, so that it overrides a trajectory's (OrientToTrajectory).
    extended greenwichDeg = 0;
    extended greenwichTime = 0;
    bool greenwichGiven = false;
    double tesseralTolerance = 1e-5; // km, smallest position amplitude of a kept tesseral term
    // The path of the orbit's positions: that of the fit and of the
    // propagator (extended: the batch program's bits; fast: fast_state.hpp).
    Precision precision = Precision::extended;
    // The path of the residuals a comparison reports.
    Precision residualPrecision = Precision::fast;
    // Threads of the fit, the residuals and the tesseral set-up (0: the
    // available cores; at most 8 for the set-up).
    unsigned threads = 0;
    ForceParameters forces;
    // Dense output of the corrections over [denseBegin, denseEnd] (s): none
    // (the direct sums), the tesseral part or the whole
    // (corrected_orbit.hpp; within 1e-7 km of the direct sums).
    DenseOutput dense = DenseOutput::none;
    extended denseBegin = 0, denseEnd = 0;
};

// The corrected orbit's settings of the theory's, and the theory's of the
// corrected orbit's (corrections, degree, Greenwich angle and time, tolerance,
// threads, path, dense output; the rest as TheorySettings has them by
// default).
CorrectionSettings CorrectionSettingsOf(const TheorySettings& settings);
TheorySettings TheorySettingsOf(const CorrectionSettings& corrections);

// The same settings with other corrections.
TheorySettings WithCorrections(TheorySettings settings, Corrections corrections);

// CheckTheorySettings: the settings refused before any work.
//
// Given:
//   model, settings  as for the fit
// Returned: nothing.
// Notes:
//   1. Throws InvalidArgument for a degree outside 2..70 with a correction (as
//      CorrectedOrbitBuilder) and for a force parameter asked to be estimated.
void CheckTheorySettings(const GravityModel& model, const TheorySettings& settings);

// ReadTheoryModel: the model the theory needs.
//
// Given:
//   file      a model file (read as ReadTwoCentreModel reads it)
//   settings  the theory's settings
// Returned: mu, re, J2..J70, c and sigma; with the tesseral correction also the
// tesseral table (ReadTesseralHarmonics).
// Notes:
//   1. Throws pramutik::Error naming the file and line.
GravityModel ReadTheoryModel(const std::string& file, const TheorySettings& settings);

// OrientToTrajectory: the Earth's orientation at the first record, into the
// settings.
//
// Given:
//   trajectory  its first record's time and what it states of the Earth
//   settings    greenwichDeg taken at the first record when greenwichGiven
// Returned: with the tesseral correction, the orientation found
// (StartOrientation: the user's angle first, then the trajectory's), and the
// settings' angle set to it at the first record's time; without it, an
// orientation not known (none is needed) and the settings as they are.
// Notes:
//   1. Throws InvalidArgument with the tesseral correction when neither the
//      user nor the trajectory states the orientation.
EarthOrientation OrientToTrajectory(const Trajectory& trajectory, TheorySettings& settings);

// FirstTesseralCorrection: the tesseral correction of a start, the fixed term
// of every fit and comparison from that start.
//
// Given:
//   model     with the tesseral table for the tesseral correction
//   settings  the theory's settings
//   first     the first state (t0 s, r km, v km/s)
// Returned: the correction, or null without the tesseral correction.
// Notes:
//   1. Throws as MakeCorrectedOrbit (a first state outside the domain among
//      them), with any corrections: a caller may use it to test the domain
//      before any other work.
std::shared_ptr<const TesseralCorrection> FirstTesseralCorrection(const GravityModel& model,
                                                                  const TheorySettings& settings,
                                                                  const StartState& first);

// FitTheoryStart: the start fitted to a trajectory's positions.
//
// Given:
//   model, settings  as ReadTheoryModel reads and the caller sets them
//   t, r         the records to fit: times (s, increasing), positions (km);
//                at least 7
//   first        the state to start from, at t[0]
//   kept         the first record's tesseral correction
//                (FirstTesseralCorrection; null: made here when needed)
//   onIteration  a progress callback, or empty
// Returned: the fit (start_fit.hpp), with the recipe above.
// Notes:
//   1. Throws as FitStartState, and InvalidArgument for a force parameter
//      asked to be estimated.
FitResult FitTheoryStart(const GravityModel& model, const TheorySettings& settings, std::span<const extended> t,
                         std::span<const Vector3> r, const StartState& first,
                         std::shared_ptr<const TesseralCorrection> kept = nullptr,
                         const std::function<void(const FitIteration&)>& onIteration = {});

// CompareTheory: the theory against a trajectory, from its first state and
// fitted over the first fitDays days (0: all).
//
// Given:
//   as FitTheoryStart, with every record of the trajectory and its
//   velocities v (km/s); fitDays the fit span in days from the first record
// Returned: the comparison (residuals.hpp): the fit with the recipe above, the
// residuals on the settings' residual path.
// Notes:
//   1. Throws as CompareWithOrbit.
Comparison CompareTheory(const GravityModel& model, const TheorySettings& settings, std::span<const extended> t,
                         std::span<const Vector3> r, std::span<const Vector3> v, extended fitDays,
                         std::shared_ptr<const TesseralCorrection> kept = nullptr,
                         const std::function<void(const FitIteration&)>& onIteration = {});

// TheoryOrbit: the propagator of the theory through a start.
//
// Given:
//   model, settings  as for the fit
//   start     t0 (s), r (km), v (km/s)
//   kept      the tesseral correction of the fit (null: made here at the
//             start when needed)
// Returned: the corrected orbit on the settings' path: StateAt, PositionAt
// and StatesAt (corrected_orbit.hpp) give its states, WriteEphemeris
// (ephemeris.hpp) its ephemeris. With the correction of the fit kept, its
// positions are those the fit compared, bit for bit.
// Notes:
//   1. Throws as MakeCorrectedOrbit.
CorrectedOrbit TheoryOrbit(const GravityModel& model, const TheorySettings& settings, const StartState& start,
                           std::shared_ptr<const TesseralCorrection> kept = nullptr);

} // namespace pramutik
