// The propagate program: parses the command line, makes the start (a state,
// Keplerian elements, or a trajectory's first or fitted state), builds the
// corrected orbit once (corrected_orbit.hpp), and writes its states on the
// grid t0 + k step, 0 <= k step <= days, as a CSV and an OEM, each under a
// temporary name that becomes the real one only when everything has worked.
#include "tools/propagate/propagate_tool.hpp"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <cstring>

#include "pramutik/base/error.hpp"
#include "pramutik/base/installed_data.hpp"
#include "pramutik/base/text_input.hpp"
#include "pramutik/base/version.hpp"
#include "pramutik/base/number_text.hpp"
#include "pramutik/orbit/kepler.hpp"
#include "pramutik/corrections/corrected_orbit.hpp"
#include "pramutik/corrections/propagation_span.hpp"
#include "pramutik/fit/orbit_constants.hpp"
#include "pramutik/model/two_centre_model.hpp"
#include "pramutik/trajectory/earth_orientation.hpp"
#include "pramutik/report/report.hpp"
#include "pramutik/fit/residuals.hpp"
#include "pramutik/fit/start_fit.hpp"
#include "pramutik/theory/ephemeris.hpp"
#include "pramutik/theory/theory.hpp"
#include "pramutik/trajectory/sp3.hpp"
#include "pramutik/trajectory/trajectory.hpp"
#include "pramutik/output/file_names.hpp"
#include "pramutik/trajectory/results_file.hpp"
#include "tools/common/command_line.hpp"

namespace pramutik {

namespace {

// The most records one run writes (some 1 GB of CSV).
constexpr extended MaxRecords = 1e7L;

// The theory's settings of the command line.
TheorySettings TheoryOf(const PropagateOptions& o) {
    // The copy made here is the working one. MakeStart later sets the Greenwich angle, the epoch
    // and any fitted parameters in it, and the orbit and the force correction are then built from
    // the result.
    TheorySettings s = TheorySettingsOf(o.corrections);
    s.greenwichGiven = o.greenwichGiven;
    s.threads = o.threads;
    s.forces = o.forces;
    return s;
}

// The start state and where it came from.
struct Start {
    // The time, position and velocity from which the orbit is built; its time is also the t0 of
    // the output grid.
    StartState state;
    std::string source;              // for the report
    std::shared_ptr<const TesseralCorrection> kept; // the first record's, when fitted
    std::optional<Trajectory> trajectory;           // with --from
};

// The moment of the start in TT, from --start (UTC).
StartEpoch ReadStartEpoch(const std::string& text) {
    // An empty text is no error: the epoch comes back with `given` false, and the callers decide
    // whether they can do without one.
    StartEpoch e;
    if (text.empty()) return e;
    CalendarTime utc;
    std::string why;
    extended ttMinusUtc = 0;
    // The conversion to TT runs only on a time that has been parsed. Both calls leave their reason
    // in `why`, so one message serves for either failure.
    if (!ParseCalendarTime(text, utc, why) || !SecondsToTT(TimeScale::UTC, utc, ttMinusUtc, why))
        throw Error(ErrorCode::InvalidArgument, "--start " + text + ": " + why);
    e.given = true;
    e.mjdTT = utc.mjd;
    // Only the seconds are shifted and the day number stays that of UTC, so the sum may pass the
    // end of the day. At 2000-01-01T12:00:00 UTC the shift is 64.184 s.
    e.secondTT = utc.second + ttMinusUtc;
    return e;
}

// The number of states on the grid t0 + k step, 0 <= k step <= days.
long long StateCount(const PropagateOptions& o) {
    // One day at 60 s gives 1440 steps and 1441 states; at 7000 s the quotient 12.34 gives 12
    // steps and 13 states, the last at 84000 s. The factor just above 1 lifts a quotient that
    // rounding left a hair below a whole number, which would otherwise lose the last state.
    // CheckPropagateOptions has bounded the quotient, so the cast cannot overflow.
    return static_cast<long long>(std::floor(o.days * 86400 / o.step * (1 + 1e-15L))) + 1;
}

// The states' times t0 + k step, 0 <= k step <= days, checked before any
// work: within the span the orbit is tested over (propagation_span.hpp),
// resolving the step (the extended time to 1e-6 of it), and with epochs that
// the outputs can write: an OEM time (and a UTC tag) holds the years 0001 to
// 9999 and microseconds.
void CheckTimes(const PropagateOptions& o, extended t0, const StartEpoch& e) {
    // Throws, so the first failed check ends the function and the later ones may rely on the
    // earlier.
    auto refuse = [](const std::string& why) { throw Error(ErrorCode::InvalidArgument, why); };
    // The last time on the grid, which lies before t0 + days when the step does not divide the
    // span.
    const extended last = t0 + static_cast<extended>(StateCount(o) - 1) * o.step;
    if (const std::string why = OutsidePropagationSpan(o.days * 86400); !why.empty())
        refuse("--days " + ShowReal(o.days) + ": " + why);
    // The spacing of extended numbers near the largest time must stay below a millionth of the
    // step. With an 80-bit extended and a step of 60 s the limit is about 5.5e14 s. Beyond it
    // neighbouring states would begin to get visibly uneven times.
    if (!std::isfinite(t0) || std::fmax(std::fabs(t0), std::fabs(last)) * LDBL_EPSILON > 1e-6L * o.step)
        refuse("the times from t = " + ShowReal(t0) + " s do not resolve the step of " + ShowReal(o.step) +
               " s (the start's time is too large for it)");
    // Calendar epochs are written when the start has one, and in an OEM in any case, since there t
    // is counted from a fixed date if no epoch is given.
    const bool epochs = e.given || !o.oemFile.empty();
    if (epochs && o.step < 1e-6L)
        refuse("--step " + ShowReal(o.step) + ": below a microsecond, the resolution of the epochs written");
    if (e.given) {
        // The two ends are enough, because the epochs between them lie between their years.
        for (const extended tau : {0.0L, last - t0}) {
            const std::string tag = UtcTagAfter(e, tau);
            // A four-digit year puts the first dash at index 4. In "10000-01-01" that place holds
            // a digit, so the tag is refused.
            if (tag.size() < 5 || tag[4] != '-')
                refuse("the epoch " + ShowReal(tau) + " s after the start, " + tag +
                       ", leaves the years 0001 to 9999 that an OEM or CSV time tag holds");
        }
    } else if (!o.oemFile.empty()) {
        CalendarEpoch j2000;
        ParseCalendarEpoch("2000-01-01T12:00:00", j2000);
        // Without an epoch the OEM counts t from 2000-01-01T12:00:00, so here the times themselves
        // are tested, not the distance from the start.
        if (!OemEpochInRange(j2000, t0) || !OemEpochInRange(j2000, last))
            refuse("the OEM epochs of t = " + ShowReal(t0) + " s to " + ShowReal(last) +
                   " s after 2000-01-01T12:00:00 TT leave the years 0001 to 9999 that an OEM time holds");
    }
}

// The epoch of the start: --start, else an OEM's first epoch (its records' clock).
StartEpoch EpochOfStart(const PropagateOptions& o, const Trajectory* trajectory) {
    // An epoch from --start wins over that of the trajectory. CheckTimes and the final output both
    // get their epoch through this function, so the range that was checked is the one that is
    // written.
    StartEpoch e = ReadStartEpoch(o.startEpoch);
    if (!e.given && trajectory && trajectory->hasEpoch) {
        e.given = true;
        e.mjdTT = trajectory->firstEpochTT.mjd;
        e.secondTT = trajectory->firstEpochTT.second;
    }
    // The option checks let --frame pass with any trajectory, because whether its file has an
    // epoch is known only after reading. This test settles that case, and since CheckTimes is
    // given this function's result, it does so before the fit.
    if (!e.given && o.frame != FrameKind::Model)
        throw Error(ErrorCode::InvalidArgument, "--frame EME2000 or GCRF needs the epoch of the start: give --start");
    return e;
}

void PrintFit(const FitResult& fit, const std::string& file, extended days, const TheorySettings& settings) {
    // A fit that has not converged ends the run here. The caller therefore prints before it takes
    // over the start and the parameters, and never goes on with those of a failed fit.
    if (!fit.converged())
        throw std::runtime_error("the fit of the start to the first " + ShowReal(days) + " days of " + file +
                                 " did not converge (" + FitStatusName(fit.status) + "): " + fit.failure);
    std::printf("fit: converged after %d iterations (%d orbits): rms %.10Le km (first state %.10Le km) over %zu "
                "records\n",
                fit.iterations, fit.evaluations, fit.rms, fit.rmsFirst, fit.records);
    std::printf("fit: start r = %.19Le %.19Le %.19Le km\n", fit.start.r[0], fit.start.r[1], fit.start.r[2]);
    std::printf("fit: start v = %.19Le %.19Le %.19Le km/s\n", fit.start.v[0], fit.start.v[1], fit.start.v[2]);
    // Adds one line for each text that EstimatedParameterLines makes from the settings and the
    // fit, under the same "fit:" prefix.
    for (const std::string& line : EstimatedParameterLines(settings, fit)) std::printf("fit: %s\n", line.c_str());
}

// The first state of the trajectory, or the start fitted to its first days as
// compare fits it (the theory's one fit, theory.hpp).
Start StartFromTrajectory(const PropagateOptions& o, const GravityModel& model, TheorySettings& settings) {
    Start s;
    // The first --from file and the repeated ones are read as one trajectory, in the order of the
    // command line.
    std::vector<std::string> files = {o.trajectoryFile};
    files.insert(files.end(), o.laterTrajectoryFiles.begin(), o.laterTrajectoryFiles.end());
    s.trajectory = ReadTrajectoryFiles(files, o.satellite, o.eopFile);
    if (s.trajectory->format == TrajectoryFormat::Sp3)
        for (const std::string& note : s.trajectory->notes) std::printf("propagate: note: %s\n", note.c_str());
    // A reference into the optional inside `s`. It stays valid while s.trajectory is not assigned
    // again, so the file must not be read anew below this line.
    const Trajectory& tr = *s.trajectory;
    // An incomplete trajectory is only a warning: the records before the break are used. Standard
    // output is flushed first so that the warning appears after the notes already printed when
    // both streams go to the same place.
    if (!tr.incomplete.empty()) {
        std::fflush(stdout);
        std::fprintf(stderr, "propagate: warning: %s:%ld: the trajectory is incomplete (%s); its %zu records up to "
                             "there are read\n",
                     tr.file.c_str(), tr.incompleteLine, tr.incomplete.c_str(), tr.t.size());
    }
    // The time checks come before the orientation, the force data and the fit, so an impossible
    // grid is refused without that work.
    CheckTimes(o, tr.t.front(), EpochOfStart(o, &tr));
    s.state = {tr.t.front(), tr.r.front(), tr.v.front()};
    // The orientation and the epoch of the forces go into the settings before the fit, because the
    // fit builds its orbits from these settings.
    if (const EarthOrientation earth = OrientToTrajectory(tr, settings); earth.known)
        std::printf("propagate: Greenwich angle %.10Lg deg at the first record, from %s\n", earth.greenwichDeg,
                    earth.source.c_str());
    s.source = "the first state of " + tr.file;
    SetForceEpoch(tr, settings);
    // The table is loaded for the forces only. The reading of the trajectory above was given the
    // file name and does not depend on this copy.
    if (settings.forces.Any() && !o.eopFile.empty())
        settings.forces.eop = std::make_shared<const EopTable>(ReadEopTable(o.eopFile));
    // Without --fit-days the first record stays the start and `kept` stays null; TheoryOrbit
    // receives it in either case.
    if (o.fitDays > 0) {
        // Made from the first record, before the fit moves the start. The same object goes to the
        // fit and, through `kept`, to the final orbit, so both work with one tesseral correction.
        // Making it after s.state is replaced would give the final orbit another one than the fit
        // used.
        s.kept = FirstTesseralCorrection(model, settings, s.state);
        // The fit sees the first n records; the spans only view the trajectory's arrays and copy
        // nothing.
        const std::size_t n = RecordsWithinDays(tr.t, o.fitDays);
        const FitResult r = FitTheoryStart(model, settings, std::span(tr.t).first(n), std::span(tr.r).first(n),
                                           s.state, s.kept);
        PrintFit(r, tr.file, o.fitDays, settings);
        s.state = r.start;
        // `settings` is the caller's object, so the parameters estimated in the fit also hold for
        // the final orbit and the forces in Run.
        settings = WithFittedParameters(settings, r);
        // The span the fit saw: the file's, when --fit-days reaches past its end.
        const extended fitted = (tr.t[n - 1] - tr.t.front()) / 86400.0L;
        char days[32];
        std::snprintf(days, sizeof days, "%.6Lg", fitted);
        // The wording tells whether the file was shorter than the span asked for. Records every
        // 900 s that end at 85500 s cover 0.989583 days; with --fit-days 1 the source then reads
        // "all 0.989583 days" and says that the option reaches past the end.
        s.source = n == tr.t.size() && fitted < o.fitDays
                       ? "the start fitted to all " + std::string(days) + " days of " + tr.file + " (--fit-days " +
                             ShowReal(o.fitDays) + " reaches past its end)"
                       : "the start fitted to the first " + ShowReal(o.fitDays) + " days of " + tr.file;
    }
    return s;
}

// Makes the start for each of the three kinds and completes `settings` to match it, so it must run
// before an orbit is built. A trajectory takes its own path; a state and Keplerian elements share
// the rest, where the start is at t = 0.
Start MakeStart(const PropagateOptions& o, const GravityModel& model, TheorySettings& settings) {
    if (o.start == StartKind::Trajectory) return StartFromTrajectory(o, model, settings);
    Start s;
    const extended* x = o.values;
    if (o.start == StartKind::Kepler) {
        // The six values are in the order of the command line: a, e, i, then node, pericentre and
        // mean anomaly. The model's mu turns them into a state, so the same elements give another
        // velocity with another model.
        KeplerToState(model.mu, {x[0], x[1], x[2]}, {x[3], x[4], x[5]}, s.state.r, s.state.v);
        s.source = "Keplerian elements";
    } else {
        s.state.r = {x[0], x[1], x[2]};
        s.state.v = {x[3], x[4], x[5]};
        s.source = "the state given";
    }
    // The Greenwich angle in the settings is the one at t = 0, which is the start itself for these
    // two kinds.
    settings.greenwichTime = 0;
    CheckTimes(o, 0, EpochOfStart(o, nullptr));
    // With forces the epoch must be set even if --greenwich gives the angle, so this branch tests
    // `greenwichGiven` only for the message. CheckPropagateOptions has made sure that --start is
    // not empty here.
    if (settings.forces.Any()) {
        // The forces' epoch and Earth orientation at the start, --start's
        // moment (the state in the true equator and equinox of that epoch).
        if (!o.eopFile.empty()) settings.forces.eop = std::make_shared<const EopTable>(ReadEopTable(o.eopFile));
        const EarthOrientation earth = SetStartEpoch(o.startEpoch, "UTC", 0, settings);
        if (earth.known && !o.greenwichGiven)
            std::printf("propagate: Greenwich angle %.10Lg deg at the start (--start %s), %s\n", earth.greenwichDeg,
                        o.startEpoch.c_str(), earth.source.c_str());
    } else if (settings.corrections == Corrections::zonalTesseral && !o.greenwichGiven) {
        // The Earth's orientation at the start: that of --start's epoch, as
        // compare takes an OEM's; without an epoch integrate's default 0.
        if (!o.startEpoch.empty()) {
            std::string why;
            // Writes the angle straight into the settings. It is reached only for the tesseral
            // correction without --greenwich, so it cannot replace an angle given by the user.
            if (!ApparentSiderealTimeDeg(o.startEpoch, "UTC", settings.greenwichDeg, why))
                throw Error(ErrorCode::InvalidArgument, "--start " + o.startEpoch + ": " + why);
            std::printf("propagate: Greenwich angle %.10Lg deg at the start, the apparent sidereal time of --start "
                        "%s (UT1 taken as UTC)\n",
                        settings.greenwichDeg, o.startEpoch.c_str());
        } else {
            std::printf("propagate: Greenwich angle 0 deg at the start (integrate's default: no --start or "
                        "--greenwich given)\n");
        }
    }
    return s;
}

// The trajectory's records within the propagated span against the orbit: the
// largest |dr| per day (a prediction beyond a fit window shows there).
void PrintAgainstTrajectory(const Trajectory& tr, const CorrectedOrbit& orbit,
                            const std::shared_ptr<const ForceCorrection>& forces, extended t0, extended end,
                            unsigned threads) {
    // The two searches need the times in ascending order. Records exactly at t0 and exactly at
    // `end` both count: with records every 900 s from t0 and an end one day later, 97 are
    // compared.
    const auto begin = std::lower_bound(tr.t.begin(), tr.t.end(), t0);
    const auto stop = std::upper_bound(tr.t.begin(), tr.t.end(), end);
    const std::size_t a = static_cast<std::size_t>(begin - tr.t.begin());
    const std::size_t n = static_cast<std::size_t>(stop - begin);
    // A trajectory without a record inside the span is no error; the report just lacks this part.
    if (n == 0) return;
    const std::span<const extended> t = std::span(tr.t).subspan(a, n);
    // The position to compare at one time. With forces the whole state is needed, since
    // PerturbState works on position and velocity together; without them the position alone is
    // enough. ResidualsAlong is given a thread count, so the function changes nothing but its
    // local state.
    const auto positions = [&orbit, &forces](extended at) {
        if (!forces) return PositionAt(orbit, at);
        StateVector x = StateAt(orbit, at);
        PerturbState(*forces, at, x);
        return x.position;
    };
    // The same offset and length cut times, positions and velocities, which keeps the three arrays
    // in step.
    const auto residuals = ResidualsAlong(positions, t,
                                          std::span(tr.r).subspan(a, n), std::span(tr.v).subspan(a, n), threads);
    std::printf("propagate: against %s, %zu records: largest |dr| per day (km)\n", tr.file.c_str(), n);
    for (const DayMaxima& d : DailyMaxima(t, residuals))
        std::printf("  day %3d  %.4Le\n", d.day, d.dr);
}

// Carries out one run: settings, model, start, orbit, forces, report and files, in this order
// because each stage takes what the earlier ones left in `settings` and `start`. Failures leave as
// exceptions for RunPropagateTool to report, so a normal return is 0.
int Run(const PropagateOptions& o) {
    ReadStartEpoch(o.startEpoch); // a malformed --start before any work
    TheorySettings settings = TheoryOf(o);
    const GravityModel model = ReadTheoryModel(o.modelFile, settings);
    std::printf("propagate: model %s\n", DataFileLabel(o.modelFile, o.modelDefaulted).c_str());
    // Passes `settings` to be changed: the Greenwich angle, the force epoch and the fitted
    // parameters are in it only after this call.
    Start start = MakeStart(o, model, settings);
    // With --tesseral-sum dense, the dense output over the states' span.
    settings.denseBegin = start.state.t0;
    // The time of the last state and not t0 + days: one day at a step of 7000 s ends at t0 + 84000
    // s. Both ends must be set before TheoryOrbit, which is given these settings.
    settings.denseEnd = start.state.t0 + static_cast<extended>(StateCount(o) - 1) * o.step;
    const CorrectedOrbit orbit = TheoryOrbit(model, settings, start.state, start.kept);
    EphemerisRequest q;
    const extended last = start.state.t0 + static_cast<extended>(StateCount(o) - 1) * o.step;
    // Made along the finished orbit and over the span of the output, so it has to follow
    // TheoryOrbit. The pointer is tested further down: null means that no forces are applied.
    q.forces = TheoryForceCorrection(model, settings, start.state, orbit, std::min(start.state.t0, last),
                                     std::max(start.state.t0, last));
    // Worked out again from the same inputs as in CheckTimes, this time to be written with the
    // states.
    q.epoch = EpochOfStart(o, start.trajectory ? &*start.trajectory : nullptr);
    q.frame = o.frame;
    q.csvFile = o.csvFile;
    q.oemFile = o.oemFile;
    EphemerisGrid& g = q.grid;
    g.t0 = start.state.t0;
    g.step = o.step;
    // The same count as in the time checks and the dense span, so the last state written is the
    // last one they covered.
    g.count = StateCount(o);
    const std::string label = CorrectionLabel(settings.corrections, settings.degree);
    q.comments = {"intermediate orbit of the generalized problem of two fixed centres, " +
                      (settings.corrections == Corrections::none ? std::string("no corrections") : label),
                  "start: " + OneLineText(start.source)};
    // The line about the forces is inserted at index 1, between the description of the orbit and
    // that of the start. The buffer is limited by snprintf: a longer text would be cut, not
    // overrun.
    if (q.forces) {
        char text[240];
        std::snprintf(text, sizeof text,
                      "with the first-order correction for the forces %s (Cr A/m %.6Lg, Cd A/m %.6Lg m**2/kg, "
                      "density x %.6Lg)",
                      ForceNames(settings.forces.forces).c_str(), settings.forces.crAm, settings.forces.cdAm,
                      settings.forces.atmosphere.densityScale);
        q.comments.insert(q.comments.begin() + 1, text);
    }
    std::printf("propagate: %s%s from %s at t = %.10Lg s: %lld state%s every %.10Lg s over %.10Lg days\n",
                settings.corrections == Corrections::none ? "the two-centre orbit" : "", label.c_str(),
                start.source.c_str(), g.t0, g.count, g.count == 1 ? "" : "s", g.step, o.days);
    // The orbit holds this part only if a dense output was built, so the line appears only then.
    if (orbit.dense)
        std::printf("propagate: dense output of the corrections: %d pieces of %.6Lg s, degree up to %d, %zu direct "
                    "sums (%d piece%s summed directly)\n",
                    orbit.dense->pieces, orbit.dense->pieceLength, orbit.dense->highestDegree, orbit.dense->directSums,
                    orbit.dense->directPieces, orbit.dense->directPieces == 1 ? "" : "s");
    if (q.forces)
        std::printf("propagate: forces to first order: %s (Cr A/m %.6Lg, Cd A/m %.6Lg m**2/kg, density x %.6Lg), "
                    "made along the orbit over the span\n",
                    ForceNames(settings.forces.forces).c_str(), settings.forces.crAm, settings.forces.cdAm,
                    settings.forces.atmosphere.densityScale);
    // Compares up to the last grid time, with the same force correction as the files, so the
    // report describes the states that are written.
    if (start.trajectory)
        PrintAgainstTrajectory(*start.trajectory, orbit, q.forces, g.t0, g.At(g.count - 1), o.threads);
    // Holds the files under temporary names until Commit. If anything throws before that, the real
    // names have not been given.
    PendingOutputs outputs;
    WriteEphemeris(orbit, q, outputs);
    // Checked before Commit: if the report could not be written, the run fails while the results
    // still have their temporary names.
    CheckStandardOutput();
    outputs.Commit();
    // Printed after Commit, so a file is reported as written only once it has its real name. An
    // output that was not asked for has an empty name and is skipped.
    for (const std::string* file : {&o.csvFile, &o.oemFile})
        if (!file->empty())
            std::printf("propagate: wrote %s (%lld state%s)\n", file->c_str(), g.count, g.count == 1 ? "" : "s");
    return 0;
}

} // namespace

namespace {

// What the command line said beside the options' values, for the checks of the whole.
struct GivenOptions {
    // The options carry defaults, so their values alone cannot show whether the user gave them;
    // these flags can.
    bool model = false, degree = false, days = false;
    // Counts --state, --kepler and the first --from of a run of them, so that two different starts
    // are noticed even though the later one has overwritten `start`.
    int starts = 0;
};

// The checks of the options taken together; false with a message.
bool CheckPropagateOptions(PropagateOptions& o, const GivenOptions& given, std::string& message) {
    // Stores the text and returns false, so that each check can be written as one return
    // statement.
    auto fail = [&](const std::string& text) {
        message = text;
        return false;
    };
    // Exactly one start has to be given. The checks below rely on this, since they read o.start as
    // the user's choice.
    if (given.starts == 0) return fail("no start given: one of --state, --kepler, --from (see --help)");
    if (given.starts > 1) return fail("give only one of --state, --kepler, --from");
    if (!given.days) return fail("--days D is missing: the span to propagate over");
    if (o.fitDays > 0 && o.start != StartKind::Trajectory) return fail("--fit-days fits the start to --from's trajectory");
    // A trajectory is let through without --start, because its own file may supply the epoch.
    if (o.forces.Any() && o.start != StartKind::Trajectory && o.startEpoch.empty())
        return fail("the corrections for forces need the real epoch: give --start EPOCH, the start's moment, or "
                    "propagate them --from an OEM or SP3 trajectory");
    // Written as a negated comparison so that the span must be truly positive, which is also the
    // test for a fit in StartFromTrajectory.
    if ((o.forces.estimateCrAm || o.forces.estimateCdAm) && !(o.fitDays > 0))
        return fail("--estimate estimates parameters in the fit of --fit-days");
    if (given.degree && o.corrections.corrections == Corrections::none)
        return fail("--degree is the highest degree of the corrections: it needs --corrections zonal or zonal+tesseral");
    // Here only the sure case is refused. For a trajectory the question stays open until the file
    // is read, and EpochOfStart then decides.
    if (o.frame != FrameKind::Model && o.startEpoch.empty() && o.start != StartKind::Trajectory)
        return fail("--frame EME2000 or GCRF needs the epoch of the start: give --start");
    if (o.start == StartKind::Kepler) {
        const extended* x = o.values;
        // The negated form refuses zero and negative values alike.
        if (!(x[0] > 0)) return fail("--kepler: the semi-major axis must be positive");
        // The range includes 0 and excludes its upper end: 0.9399 is taken and 0.94 is refused.
        if (x[1] < 0 || x[1] >= 0.94L)
            return fail("--kepler: the eccentricity must be from 0 to below 0.94 (the elements' own branch)");
    }
    // 500 days at 4 s would be 10.8 million steps and are refused; at 5 s they are 8.64 million
    // and pass. This check must stay ahead of any call of StateCount, which casts the same
    // quotient to an integer.
    if (o.days * 86400 / o.step > MaxRecords)
        return fail("--days and --step give more than " + ShowReal(MaxRecords) + " states");
    if (!given.model) {
        // Replaces the default name by the file really used. It must come before the comparison
        // with the outputs below, which would otherwise test the wrong model file.
        o.modelFile = DefaultDataFile(o.modelFile);
        o.modelDefaulted = true;
    }
    // Pairs each output with its option, so the same test serves both and the message names the
    // right one.
    const std::pair<const std::string*, const char*> outputs[] = {{&o.csvFile, "--csv"}, {&o.oemFile, "--oem"}};
    for (const auto& [file, name] : outputs) {
        if (file->empty()) continue;
        // An output must not be one of the files the run reads. SameFile is called on an optional
        // input only if its name is not empty.
        bool input = SameFile(*file, o.modelFile) || (!o.trajectoryFile.empty() && SameFile(*file, o.trajectoryFile)) ||
                     (!o.eopFile.empty() && SameFile(*file, o.eopFile));
        // The repeated --from files are inputs too and are kept in a list of their own, so they
        // need this extra pass.
        for (const std::string& later : o.laterTrajectoryFiles) input = input || SameFile(*file, later);
        if (input) return fail(std::string(name) + " " + *file + " is an input file");
    }
    // Two outputs under one name would replace each other, so this is refused before anything is
    // written.
    if (!o.csvFile.empty() && !o.oemFile.empty() && SameFile(o.csvFile, o.oemFile))
        return fail("--csv and --oem name the same file");
    if (!o.satellite.empty() && o.start != StartKind::Trajectory)
        return fail("--satellite and --eop choose and turn the states of --from's SP3 files");
    // Unlike --satellite, an Earth-orientation file is also useful without a trajectory, namely
    // when forces are switched on.
    if (!o.eopFile.empty() && o.start != StartKind::Trajectory && !o.forces.Any())
        return fail("--satellite and --eop choose and turn the states of --from's SP3 files (--eop also gives the "
                    "Earth orientation of the corrections for forces)");
    return true;
}

} // namespace

namespace {

// An option with one value, `a` `v`: true when taken; false with a message for
// a malformed value or an option that is none of them (`known` then false).
bool TakeValueOption(const std::string& a, const std::string& v, PropagateOptions& o, GivenOptions& given,
                     bool& known, std::string& message) {
    auto fail = [&](const std::string& text) {
        message = text;
        return false;
    };
    auto positive = [&](extended& out, const char* what) {
        // A text that is no number, zero and a negative number all get the same message, which
        // names the option and quotes the value.
        if (!ReadNumber(v, out) || !(out > 0)) return fail(a + " needs " + what + ", not '" + v + "'");
        return true;
    };
    auto whole = [&](extended low, extended high, int& out) {
        extended n = 0;
        // The number is read as extended and compared with its floor, so 2.5 is refused while 70
        // passes. The limits are tested before the cast, and `out` keeps its old value when the
        // test fails.
        if (!ReadNumber(v, n) || n != std::floor(n) || n < low || n > high)
            return fail(a + " needs a whole number from " + ShowReal(low) + " to " + ShowReal(high) + ", not '" +
                        v + "'");
        out = static_cast<int>(n);
        return true;
    };
    // Set for all the branches at once; only the last one, which finds no match, takes it back.
    known = true;
    if (a == "--model") {
        o.modelFile = v;
        given.model = true;
    } else if (a == "--corrections") {
        // One list may name corrections of the field as well as forces, so the call fills both
        // places.
        return ReadCorrections(v, o.corrections.corrections, o.forces.forces, message);
    } else if (a == "--degree") {
        if (!whole(2, MaxDegree, o.corrections.degree)) return false;
        given.degree = true;
    } else if (a == "--greenwich") {
        if (!ReadNumber(v, o.corrections.greenwichDeg))
            return fail("--greenwich needs an angle in degrees, not '" + v + "'");
        // Remembers that the angle is the user's, even if it is 0. MakeStart tests this flag
        // before it derives an angle from an epoch.
        o.greenwichGiven = true;
    } else if (a == "--precision") {
        if (v != "fast" && v != "extended") return fail("--precision needs 'fast' or 'extended', not '" + v + "'");
        o.corrections.precision = v == "fast" ? Precision::fast : Precision::extended;
    } else if (a == "--from" && o.start == StartKind::Trajectory) {
        // Taken only if the start is already a trajectory, so this branch must stand before the
        // plain --from below. In "--from a.sp3 --from b.sp3" the first file becomes the start and
        // the second lands here, without counting as another start.
        o.laterTrajectoryFiles.push_back(v); // SP3 files in time order (ReadTrajectories checks)
    } else if (a == "--tesseral-sum") {
        if (v != "direct" && v != "dense") return fail("--tesseral-sum needs 'direct' or 'dense', not '" + v + "'");
        o.corrections.dense = v == "dense" ? DenseOutput::corrections : DenseOutput::none;
    } else if (a == "--from") {
        o.trajectoryFile = v;
        o.start = StartKind::Trajectory;
        // Reached by the first --from, or by one that follows --state or --kepler. In the latter
        // case the count rises to two and the checks refuse the line.
        ++given.starts;
    } else if (a == "--satellite") { // real orbits in: SP3 satellite and Earth orientation
        o.satellite = v;
    } else if (a == "--eop") {
        o.eopFile = v;
    } else if (a == "--fit-days") {
        return positive(o.fitDays, "a positive number of days");
    } else if (a == "--days") {
        given.days = true;
        // The same test serves for days, step and fit span, so none of them can be zero or
        // negative once given; StateCount divides by the step.
        return positive(o.days, "a positive number of days");
    } else if (a == "--step") {
        return positive(o.step, "a positive step in seconds");
    } else if (a == "--start") {
        if (v.empty()) return fail("--start needs a UTC epoch YYYY-MM-DDThh:mm:ss[.f]");
        o.startEpoch = v;
    } else if (a == "--frame") {
        FrameKind f = FrameKind::Model;
        // FrameNamed fills `f`, and other frames that it may know are still refused here. Either
        // name of the model's frame ends the test early and leaves `f` at Model.
        if (v != "model" && v != ModelFrameName && !(FrameNamed(v, f) && (f == FrameKind::EME2000 || f == FrameKind::GCRF)))
            return fail("--frame needs model, EME2000 or GCRF, not '" + v + "'");
        o.frame = f;
    } else if (a == "--threads") {
        return ReadThreads(v, o.threads, message);
    } else if (a == "--oem" || a == "--csv") {
        if (v.empty()) return fail(a + " needs a file name, not an empty one");
        (a == "--oem" ? o.oemFile : o.csvFile) = v;
    } else if (std::find_if(ForceOptions.begin(), ForceOptions.end(), [&](const OptionForm& f) {
                   return a == f.names;
               }) != ForceOptions.end()) {
        // The force options are found in the table ForceOptions and read by one function, so a new
        // one there needs no branch of its own here.
        return ReadForceOption(a, v, o.forces, message);
    } else {
        known = false;
        return fail("unknown option or argument '" + a + "' (see --help)");
    }
    return true;
}

} // namespace

namespace {

// Lists each option with the number of values it takes, followed by the options of the forces.
// Both tables are built at the first call and live until the program ends, so the returned
// reference stays valid. A new option with one value needs an entry here and a branch in
// TakeValueOption; without the branch it would be reported as unknown.
const std::vector<OptionForm>& PropagateGrammar() {
    static const std::vector<OptionForm> grammar = {
        HelpOption, VersionOption, ModelOption, ThreadsOption, CorrectionsOption,
        {"--state", 6}, {"--kepler", 6}, {"--from", 1}, {"--fit-days", 1}, {"--days", 1}, {"--step", 1},
        {"--degree", 1}, {"--greenwich", 1}, {"--precision", 1}, {"--tesseral-sum", 1}, {"--start", 1}, {"--frame", 1},
        {"--oem", 1}, {"--csv", 1},
        {"--satellite", 1}, {"--eop", 1}, // real orbits in: SP3 files of --from
    };
    static const std::vector<OptionForm> withForces = WithForceOptions(grammar);
    return withForces;
}

} // namespace

// Splits the arguments by the grammar, takes the options in the order given, and then checks them
// together. On false, `o` may be partly filled and `message` holds the reason.
bool ParsePropagateOptions(const std::vector<std::string>& args, PropagateOptions& o, std::string& message) {
    ParsedLine line;
    if (!ParseCommandLine(PropagateGrammar(), args, line, message)) return false;
    // The program takes no bare file names; every file comes with its option.
    if (!line.operands.empty()) {
        message = "unknown argument '" + line.operands.front() + "' (see --help)";
        return false;
    }
    GivenOptions given;
    for (const GivenOption& g : line.options) {
        const std::string& a = g.name;
        if (a == "--help" || a == "--version") {
            (a == "--version" ? o.version : o.help) = true;
            // Leaves at once, without the checks of the whole, so that --help and --version work
            // with no start and no --days. Options placed before them have already been read and
            // may have failed.
            return true;
        }
        if (a == "--state" || a == "--kepler") {
            // Both options fill the same six values, in km and km/s or as elements; `start`
            // records which of the two they are. If both are given, the later one overwrites the
            // values, and the count of starts makes the final check refuse the line.
            for (int j = 0; j < 6; ++j)
                if (!ReadNumber(g.values[j], o.values[j])) {
                    message = "option " + a + ": '" + g.values[j] + "' is not a finite number";
                    return false;
                }
            o.start = a == "--state" ? StartKind::State : StartKind::Kepler;
            ++given.starts;
            continue;
        }
        bool known = false;
        if (!TakeValueOption(a, g.values.front(), o, given, known, message)) return false;
    }
    // Sees the whole parsed line, after every option has been taken, and runs before the general
    // checks, which read the same force settings.
    if (!CheckForceOptions(line, o.forces, message)) return false;
    return CheckPropagateOptions(o, given, message);
}

std::string PropagateHelpText() {
    // A raw string, so its line breaks and blanks are printed as they stand here. Limits such as
    // the eccentricity of 0.94 and the default step are written out by hand and must be changed
    // together with the code that applies them. ForceOptionsHelp is turned into a std::string so
    // that the pieces can be joined by +.
    return R"(usage: pramutik-propagate [options] (--state X Y Z VX VY VZ |
                 --kepler A E I NODE PERI M | --from TRAJECTORY [--fit-days D]) --days D

Propagates the intermediate orbit of the generalized problem of two fixed
centres (c and sigma from J2 and J3 of the model), with its first-order
corrections for the rest of the field, from a start: the theory as a
propagator. Writes the states every --step seconds from the start over --days
days as a CSV and a CCSDS OEM (the states pramutik-compare uses for the same start and
corrections, bit for bit on the same path), both in the frame of --frame.

Start (one of):
  --state X Y Z VX VY VZ  position (km) and velocity (km/s) at t = 0 s in the
                     model's inertial equatorial frame
  --kepler A E I NODE PERI M
                     Keplerian elements at t = 0 s: A in km, E from 0 to below
                     0.94, the angles in degrees (the batch program's two-body state)
  --from TRAJECTORY  the first state of a results file, an OEM or SP3 files
                     (read as pramutik-compare reads them), at its first
                     record's time; repeated for SP3 files in time order
  --satellite ID     the satellite of the SP3 files ("G01", "L52")
  --eop FILE         Earth-orientation data for SP3 files and for the forces
                     (IERS finals2000A, EOP 14 or 20 C04, or MJD x y UT1-UTC;
                     see pramutik-compare --help)
  --fit-days D       with --from: the start fitted by least squares to the
                     positions of the trajectory's first D days, as
                     pramutik-compare --fit-days D fits it (the same rms and start); the
                     propagation beyond the D days is a prediction. With --from
                     the report lists the largest |dr| per day against the
                     trajectory's records within the span.

Orbit:
  --model FILE       gravity model (default jgm3.dat in the current folder,
                     else the installed one, PREFIX/share/pramutik)
  --corrections C    none, zonal (the zonal harmonics beyond the two centres:
                     rates, mean energy, long-period drift), tesseral (also the
                     tesseral and sectorial terms; switches zonal on), the
                     forces to first order with --from a trajectory of calendar
                     epochs (an OEM, SP3 files, a results file of integrate with
                     --epoch) or with --start (the state then in the true
                     equator and equinox of its epoch): moon, sun, srp
                     (radiation pressure, conical shadow), drag
                     (Harris-Priester), with the Earth orientation of --eop; or
                     all (every one), a list joined by '+' (default
                     zonal+tesseral)
)" + std::string(ForceOptionsHelp) + R"(  --degree N         highest degree (and tesseral order) of the corrections,
                     2 to 70 (default 70)
  --greenwich DEG    Greenwich angle at the start (deg) for the tesseral
                     correction; for --state and --kepler by default the
                     apparent sidereal time of --start's epoch (UT1 taken as
                     UTC), without --start 0 (integrate's default); the
                     trajectory's Earth orientation for --from (as compare
                     finds it)
  --precision P      extended (default: the batch program's 80-bit path) or
                     fast (double on reduced angles, within some 1e-10 km)
  --tesseral-sum S   direct (default: the tesseral series summed at every
                     state) or dense (the corrections' displacement from
                     Chebyshev pieces over the span, within 1e-7 km and
                     1e-9 km/s of direct; for many states)

Output:
  --days D           span from the start, days (> 0, at most 500: the span the
                     orbit is tested over; required)
  --step S           output step, s (> 0; default 60); states at t0 + k S
  --start EPOCH      the UTC epoch of the start, YYYY-MM-DDThh:mm:ss[.f]: the
                     CSV gains an epoch_utc column and the OEM UTC epochs; with
                     --from an OEM, its first epoch unless --start is given;
                     for --state and --kepler also the forces' epoch
  --frame F          the frame of the CSV's and the OEM's states (the OEM's
                     REF_FRAME): model (PRAMUTIK_MODEL_EQUATORIAL, default), or
                     with an epoch EME2000 or GCRF, the model frame taken as the
                     true equator and equinox of the start epoch (as
                     pramutik-compare reads such an OEM back, ERFA IAU 2006/2000A)
  --csv FILE         t_s,x_km,y_km,z_km,vx_km_s,vy_km_s,vz_km_s (17 significant
                     digits; with --start epoch_utc after t_s), in the frame of
                     --frame
  --oem FILE         CCSDS OEM 2.0 (20 significant digits); without --start in
                     TT, t = 0 at 2000-01-01T12:00:00, as pramutik-integrate
                     writes
  --threads N        threads of the fit and of the tesseral set-up (default 0:
                     one per core this process may run on)
  --help             this text
  --version          the program's name and version

An output named by a link goes to the link's target; one named by a device or
a pipe is written into it.
)" + GrammarAndExitStatusHelp("bad input (a file that cannot be read, a start outside the orbit's domain such "
                                 "as a hyperbolic state, a fit that does not converge, epochs beyond the years "
                                 "0001 to 9999) or a failed output (no output file is left behind, also after "
                                 "SIGINT, SIGTERM or SIGHUP)");
}

// Turns every outcome into an exit status: UsageError's for a faulty command line, 0 for a
// finished run, help or version, and 1 for a failure. Run reports its failures by throwing, so the
// handlers below are the place where its messages are printed.
int RunPropagateTool(const std::vector<std::string>& args) {
    PropagateOptions o;
    std::string message;
    if (!ParsePropagateOptions(args, o, message)) return UsageError("propagate", message);
    if (o.help) {
        std::fputs(PropagateHelpText().c_str(), stdout);
        // The help counts as done only if it reached standard output, so a closed or full
        // destination gives 1.
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    if (o.version) {
        std::printf("pramutik-propagate %s\n", Version);
        return 0;
    }
    try {
        return Run(o);
    } catch (const Error& e) {
        // The report printed so far is flushed first, so that the error message follows it when
        // both streams go to the same place.
        std::fflush(stdout);
        // A start for which the orbit does not exist gets its own wording with the name of the
        // code, to set it apart from faulty files or options.
        if (IsOutsideDomain(e.code()))
            std::fprintf(stderr, "propagate: the start is outside the intermediate orbit's domain (%s): %s\n",
                         ErrorCodeName(e.code()), e.what());
        else
            std::fprintf(stderr, "propagate: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        // Takes the failures that are not an Error, such as the std::runtime_error that PrintFit
        // throws for a fit that did not converge.
        std::fflush(stdout);
        std::fprintf(stderr, "propagate: %s\n", e.what());
        return 1;
    }
}

} // namespace pramutik
