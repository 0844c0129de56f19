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
// The forces beside the field (ForceParameters: the Moon, the Sun, radiation
// pressure, drag, the solid tide) enter as the first-order force correction
// of perturbations/force_correction.hpp, made along the corrected orbit over
// the span. In the fit it is a fixed term made at the first state (as the
// tesseral correction), with the position partials of the estimated
// parameters as extra columns (variable projection, start_fit.hpp); on
// request (ForceParameters::remake) it is made once more at the fitted start
// with the fitted parameters and the fit repeated from there, which was
// measured to move no residual by more than 1 m. The residuals of an orbit are
// those of the orbit through its start plus the correction made at that
// // start with its parameters (the fitted ones for the fitted start). With no
// force selected every call gives the bits it gave before the forces existed.
//
// Left out: what the force correction leaves out (its header: the second
// order in the forces, 0.5 |delta x|^2/a), and the forces' own model errors
// (docs/real-orbits.md).
//
// Thread safety: as the fit (start_fit.hpp) and the corrected orbit
// (corrected_orbit.hpp); the calls keep no state between them.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pramutik/base/extended.hpp"
#include "pramutik/convert/fast_state.hpp"
#include "pramutik/corrections/corrected_orbit.hpp"
#include "pramutik/earth/eop_table.hpp"
#include "pramutik/earth/time_frames.hpp"
#include "pramutik/forces/atmosphere.hpp"
#include "pramutik/fit/residuals.hpp"
#include "pramutik/fit/start_fit.hpp"
#include "pramutik/integration/force_model.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/perturbations/force_correction.hpp"
#include "pramutik/trajectory/earth_orientation.hpp"
#include "pramutik/trajectory/trajectory.hpp"

namespace pramutik {

// The forces beyond the field, their parameters, which of them a fit
// estimates beside the start, and the real epoch they need.
struct ForceParameters {
    ForceSelection forces;           // moon, sun, srp, drag, tides (none: the gravity theory alone)
    extended crAm = 0.013L;          // m^2/kg, Cr A/m of the radiation pressure (A/m 0.01, Cr 1.3)
    extended cdAm = 0.022L;          // m^2/kg, Cd A/m of the drag (A/m 0.01, Cd 2.2)
    HarrisPriester atmosphere;       // density scale and bulge exponent of the drag's atmosphere
    bool estimateCrAm = false;       // fit Cr A/m beside the start (needs srp)
    bool estimateCdAm = false;       // fit Cd A/m beside the start (needs drag)
    // Remake the correction at the fitted start with the fitted parameters and
    // fit again from there (once). Off: measured on the real orbits of
    // docs/real-orbits.md it moves no residual by more than 1 m (GPS, Galileo,
    // GEO, Lageos-2, Sentinel-3A), at twice the cost.
    bool remake = false;
    // The epoch: the TT moment of the orbit's time t = 0 s (epochKnown: set,
    // by SetForceEpoch from a trajectory with calendar epochs or by the
    // caller), and the epoch whose true equator and equinox is the orbit's
    // frame, as TT seconds of the orbit's time (the trajectory's first record).
    bool epochKnown = false;
    CalendarTime epochTT;            // the TT moment of t = 0
    extended frameTime = 0;          // s, the orbit's time of the frame's epoch
    // Earth orientation: a table, or without one UT1 = UTC at the epoch and no
    // polar motion.
    std::shared_ptr<const EopTable> eop;
    bool Any() const { return forces.Any(); }
};

// The corrections by name, the one table of every front end (the tools'
// --corrections, Python's corrections=): a list joined by '+' of the names of
// CorrectionNames (in any order, each once), or "none", or "all" (every
// name). A new correction is a new row and its case in ReadCorrectionList.
// The solid tide has no name: added to the integrator's field it changes the
// 7-day |dr| against the real orbits by at most 0.07 km (docs/real-orbits.md,
// the first table), below the other forces' errors; a caller may still select
// it in ForceParameters.
struct CorrectionName {
    const char* name;
    unsigned bit;
    const char* meaning; // for --help
};
const std::vector<CorrectionName>& CorrectionNames();

// ReadCorrectionList: the corrections of a list of names.
//
// Given: the text ("zonal+tesseral+moon+sun", "all", "none").
// Returned: true and the gravity corrections ("tesseral" stands on the zonal
// correction and switches it on) and the forces selected (moon, sun, srp,
// drag); false and why (": 'mars' is no correction", ": 'zonal' given twice",
// ": an empty name"), the arguments untouched.
bool ReadCorrectionList(const std::string& text, Corrections& corrections, ForceSelection& forces,
                        std::string& why);

// The names a list of corrections takes, for messages: "none, zonal,
// tesseral, moon, sun, srp, drag, all (a list joined by '+', e.g.
// zonal+tesseral)".
std::string AcceptedCorrectionNames();

// The names of the forces selected joined by '+' ("moon+sun+srp"; tides as
// "tides"), empty for none.
std::string ForceNames(const ForceSelection& forces);

// ReadEstimateList: the parameters to estimate, "srp", "drag", "srp,drag" or
// "srp+drag", into forces (estimateCrAm, estimateCdAm); false for another text.
bool ReadEstimateList(const std::string& text, ForceParameters& forces);

// The force parameters a front end was given, and how it spells them (the
// tools' options by default; Python's keywords), for MisplacedForceParameter.
struct StatedForceParameters {
    bool crAm = false, cdAm = false, densityScale = false, bulgeExponent = false;
};
struct ForceParameterSpelling {
    std::string crAm = "--srp-area-mass", cdAm = "--drag-area-mass", densityScale = "--density-scale",
                bulgeExponent = "--bulge-exponent";
    std::string estimateSrp = "--estimate srp", estimateDrag = "--estimate drag";
    // Around the name of the force in the hint "(--corrections ...+srp)".
    std::string correctionsBefore = "--corrections ...+", correctionsAfter;
};

// MisplacedForceParameter: a parameter given for a force not selected.
//
// Given: the forces selected and the estimate flags; the parameters stated;
// their spelling.
// Returned: empty, or the message of the first misplaced one: "--srp-area-mass
// belongs to the radiation pressure (--corrections ...+srp)" (Cr A/m to srp;
// Cd A/m, the density scale and the bulge exponent to drag), "--estimate srp
// needs the radiation pressure among the corrections (--corrections ...+srp)".
std::string MisplacedForceParameter(const ForceParameters& forces, const StatedForceParameters& stated,
                                    const ForceParameterSpelling& spelling = {});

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
//      CorrectedOrbitBuilder); for a
//      parameter asked to be estimated whose force is not selected; for Cr A/m
//      or Cd A/m outside 0..100 m^2/kg, a density scale outside (0, 100], a
//      bulge exponent outside 2..6.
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

// SetForceEpoch: the forces' epoch from a trajectory, into the settings.
//
// Given:
//   trajectory  its calendar epochs (hasEpoch, firstEpochTT at its first record)
//   settings    the forces selected
// Returned: with a force selected, the settings' epoch (the TT moment of t = 0
// and the frame's epoch at the first record); without, the settings as they are.
// Notes:
//   1. Throws InvalidArgument naming the forces and the file when a force is
//      selected and the trajectory has no calendar epochs (a results file of
//      integrate without --epoch), and when its states are in the model's
//      frame (the trajectory readers turn an OEM in a celestial frame, a
//      results file in the GCRS and an SP3 file into the true equator and
//      equinox of the first epoch, which the correction takes as the orbit's
//      frame).
void SetForceEpoch(const Trajectory& trajectory, TheorySettings& settings);

// SetStartEpoch: the real moment of a start, into the settings.
//
// Given:
//   epoch     the calendar moment "YYYY-MM-DDThh:mm:ss[.f]" (an optional "Z")
//   scale     its time scale: "UTC", "TAI", "TT", "GPS" (TAI - 19 s) or "TDB"
//   t0        s, the orbit's time of that moment (the start's t0)
//   settings  the forces' Earth-orientation table (forces.eop) when one is
//             to be used; greenwichGiven
// Returned: the forces' epoch (the TT moment of t = 0 is the epoch minus t0,
// the frame the true equator and equinox of the epoch); with the tesseral
// correction and no angle given, the Greenwich apparent sidereal time of the
// epoch (IAU 2006/2000A; UT1 from the table, else UT1 = UTC) at t0, as the
// angle of a trajectory's first epoch is found (earth_orientation.hpp).
// The orientation found, or not known without the tesseral correction.
// Notes:
//   1. Throws InvalidArgument naming the epoch for a malformed one, an
//      unknown scale, a UTC before 1960, and for an epoch outside the table.
EarthOrientation SetStartEpoch(const std::string& epoch, const std::string& scale, extended t0,
                               TheorySettings& settings);
// The same for the moment of t0 given in TT.
EarthOrientation SetStartEpoch(const CalendarTime& epochTT, extended t0, TheorySettings& settings);

// CheckForceEpoch: throws InvalidArgument naming the forces when a force is
// selected and the settings have no epoch ("the force corrections moon+sun
// need the real epoch of the orbit, the calendar moment of its start").
void CheckForceEpoch(const TheorySettings& settings);

// TheoryForceCorrection: the force correction of the orbit through a start.
//
// Given:
//   model, settings  as for the fit, with the epoch set
//   start, orbit     the start and the corrected orbit made from it with
//                    CorrectionSettingsOf(settings)
//   tBegin, tEnd     s, the span (holding start.t0)
// Returned: the correction (force_correction.hpp) with Cr A/m and Cd A/m of
// the settings, or null when no force is selected.
// Notes: throws as MakeForceCorrection, and as CheckForceEpoch.
std::shared_ptr<const ForceCorrection> TheoryForceCorrection(const GravityModel& model,
                                                             const TheorySettings& settings,
                                                             const StartState& start, const CorrectedOrbit& orbit,
                                                             extended tBegin, extended tEnd);

// The settings with the estimated parameters of a fit as their values (Cr A/m
// and Cd A/m plus their estimated changes; the refused ones as given).
TheorySettings WithFittedParameters(TheorySettings settings, const FitResult& fit);

// The names of the estimated parameters of a fit, in the order of
// FitResult::parameters: "Cr A/m", "Cd A/m" as estimated.
std::vector<std::string> EstimatedParameterNames(const TheorySettings& settings);

// The report of a fit's estimated parameters, one line each: "Cr A/m =
// 2.351684e-02 m**2/kg (given 0.013), formal sigma 2.209e-05, largest
// correlation 0.537 with the start's z, independence 0.326", or "Cd A/m not
// estimated, held at 0.022 m**2/kg: " and the reason.
std::vector<std::string> EstimatedParameterLines(const TheorySettings& settings, const FitResult& fit);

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
// Returned: the fit (start_fit.hpp), with the recipe above; with estimated
// parameters, FitResult::parameters one per EstimatedParameterNames, the
// change from the settings' value.
// Notes:
//   1. Throws as FitStartState and CheckTheorySettings, and as
//      TheoryForceCorrection with a force.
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
// residuals on the settings' residual path; with a force, the orbit from the
// first state carries the correction made there with the given parameters,
// the fitted orbit the correction made at the fitted start with the fitted
// parameters, each over the whole trajectory.
// Notes:
//   1. Throws as CompareWithOrbit.
Comparison CompareTheory(const GravityModel& model, const TheorySettings& settings, std::span<const extended> t,
                         std::span<const Vector3> r, std::span<const Vector3> v, extended fitDays,
                         std::shared_ptr<const TesseralCorrection> kept = nullptr,
                         const std::function<void(const FitIteration&)>& onIteration = {});

// FitTheoryComparison: the first step of CompareTheory, the fit; the
// residuals follow with FinishComparison (residuals.hpp), which then gives
// CompareTheory's result bit for bit. A caller comparing several orbits with
// one trajectory (compare: the corrected orbit and the plain one beside it)
// fits them all before it forms any residuals, so that no orbit's residuals
// are held while another is fitted.
//
// Given: as CompareTheory.
// Returned: the comparison with its fit, and the step that forms its
// residuals (with the fixed tesseral term's values kept for them, 24 bytes a
// record; with a force, the residuals from the first state are formed here,
// before the fit, and those of the fitted start in the second step).
// Notes:
//   1. Throws as CompareTheory (the residuals' errors may come from the
//      second step).
//   2. The model and the trajectory's arrays must outlive the result.
FittedComparison FitTheoryComparison(const GravityModel& model, const TheorySettings& settings,
                                     std::span<const extended> t, std::span<const Vector3> r,
                                     std::span<const Vector3> v, extended fitDays,
                                     std::shared_ptr<const TesseralCorrection> kept = nullptr,
                                     const std::function<void(const FitIteration&)>& onIteration = {});

// TheoryOrbit: the propagator of the theory through a start (without the
// force correction: TheoryForceCorrection and PerturbedStateAt add it).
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
