// The integration program: reads the gravity model with the batch program's own
// readers, makes the initial state, integrates output step by output step and
// writes the results file (and on request the OEM).
#include "tools/integrate/integrate_tool.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <sys/stat.h>
#include <unistd.h>

#include "pramutik/base/installed_data.hpp"
#include "pramutik/orbit/kepler.hpp"
#include "pramutik/base/error.hpp"
#include "pramutik/base/version.hpp"
#include "pramutik/earth/eop_table.hpp"
#include "pramutik/earth/time_frames.hpp"
#include "pramutik/trajectory/sp3.hpp"
#include "pramutik/trajectory/trajectory.hpp"
#include "pramutik/model/two_centre.hpp"
#include "pramutik/integration/propagation.hpp"
#include "pramutik/output/stop_signals.hpp"
#include "pramutik/trajectory/results_file.hpp"
#include "tools/common/command_line.hpp"

namespace pramutik {

namespace {

constexpr extended DegreesToRadians = std::numbers::pi_v<extended> / 180.0L;

std::string Num(extended x, int digits = 12) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*Lg", digits, x);
    return text;
}

std::string Exact(extended x) { return FormatResultsNumber(x); }

int Refuse(const std::string& message) {
    std::fprintf(stderr, "integrate: %s\n", message.c_str());
    return 1;
}

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Closes and reports a failed flush (a full disk shows here at the latest).
bool Close(File& f) {
    std::FILE* raw = f.release();
    return std::fclose(raw) == 0;
}

// The files a run has created, each known by device and inode, so that a
// refused run removes exactly these (never a device such as /dev/full it was
// pointed at, nor a file that has replaced one of them).
class OutputFiles {
  public:
    std::FILE* Create(const std::string& name) {
        std::FILE* f = std::fopen(name.c_str(), "wb");
        struct stat st;
        if (f != nullptr && ::fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode))
            created_.push_back({name, st.st_dev, st.st_ino});
        return f;
    }
    void Remove(const std::string& name) {
        for (const Created& c : created_) {
            struct stat st;
            if (c.name == name && ::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == c.device &&
                st.st_ino == c.inode)
                ::unlink(name.c_str());
        }
    }
    void RemoveAll() {
        for (const Created& c : created_) Remove(c.name);
        created_.clear();
    }

  private:
    struct Created {
        std::string name;
        dev_t device;
        ino_t inode;
    };
    std::vector<Created> created_;
};

// Simulated days done, on one line of a terminal, at most twice a second and
// only once the run has taken two seconds.
struct Progress {
    bool enabled = false;
    bool shown = false;
    std::chrono::steady_clock::time_point start, last;
    extended totalDays = 0;

    void Update(extended daysDone) {
        if (!enabled) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - start < std::chrono::seconds(2) || now - last < std::chrono::milliseconds(500)) return;
        last = now;
        shown = true;
        std::fprintf(stderr, "\rintegrate: %.3Lf of %.3Lf days", daysDone, totalDays);
        std::fflush(stderr);
    }
    void Finish(extended daysDone) {
        if (!shown) return;
        std::fprintf(stderr, "\rintegrate: %.3Lf of %.3Lf days\n", daysDone, totalDays);
    }
};

bool LoadModel(const IntegrationOptions& o, GravityModel& model, std::string& message) try {
    ReadModelConstants(o.modelFile, model);
    ReadZonalHarmonics(o.modelFile, model);
    if (!(model.mu > 0) || !(model.re > 0) || !std::isfinite(model.mu) || !std::isfinite(model.re)) {
        message = "the model file '" + o.modelFile + "' gives no positive mu and reference radius";
        return false;
    }
    if (o.field == FieldKind::TwoCentre) SolveTwoCentreParameters(model);
    if (o.field == FieldKind::Full) ReadTesseralHarmonics(o.modelFile, model);
    return true;
} catch (const Error& error) {
    // The readers' errors name the file already; the solver's does not.
    message = error.file().empty() ? "the model file '" + o.modelFile + "': " + error.what()
                                   : "the model file: " + std::string(error.what());
    return false;
}

std::string FieldDescription(const IntegrationOptions& o, const ForceField& f) {
    if (o.realEpoch) {
        std::string field;
        switch (o.field) {
        case FieldKind::Full:
            field = "full spherical-harmonic field, degree " + std::to_string(o.degree) + ", order " +
                    std::to_string(o.order) + ", fixed in the Earth (ITRS)";
            break;
        case FieldKind::Zonal:
            field = "zonal field, J2 to J" + std::to_string(o.degree) + ", about the Earth's pole (ITRS z)";
            break;
        case FieldKind::TwoCentre:
            field = "two fixed centres, c = " + Exact(f.c) + " km, sigma = " + Exact(f.sigma) + ", on the ITRS z axis";
            break;
        }
        return "force model: " + field + "; " + ForceModelDescription(o);
    }
    switch (o.field) {
    case FieldKind::Full:
        return "force model: full spherical-harmonic field, degree " + std::to_string(o.degree) + ", order " +
               std::to_string(o.order) + ", rotating about the polar axis at " + Num(o.omega) +
               " rad/s, Greenwich angle " + Num(o.greenwichDeg) + " deg at t = 0 s";
    case FieldKind::Zonal:
        return "force model: zonal field, J2 to J" + std::to_string(o.degree) + " (axially symmetric, not rotating)";
    case FieldKind::TwoCentre:
        break;
    }
    return "force model: two fixed centres (the generalized problem of two fixed centres), c = " + Exact(f.c) +
           " km, sigma = " + Exact(f.sigma);
}

std::vector<std::string> Preamble(const IntegrationOptions& o, const ForceField& f, const std::string& initial,
                                  const Vector3& r, const Vector3& v) {
    const char* method = IntegratorName(o.integration.method);
    return {
        "results of a numerical integration of the motion of an Earth satellite, written by integrate",
        OneLineText(FieldDescription(o, f)), // it may name the Earth-orientation file
        "model file " + OneLineText(DataFileLabel(o.modelFile, o.modelDefaulted)) + ": mu = " + Exact(f.mu) + " km**3/s**2, re = " + Exact(f.re) + " km",
        "initial state: " + initial,
        "initial position (km): " + Exact(r[0]) + " " + Exact(r[1]) + " " + Exact(r[2]),
        "initial velocity (km/s): " + Exact(v[0]) + " " + Exact(v[1]) + " " + Exact(v[2]),
        o.realEpoch ? GcrsFrameLine
                    : "frame: inertial, equatorial, z along the polar axis of the model",
        "times: start " + Num(o.startTime) + " s, output step " + Num(o.step) + " s, duration " + Num(o.days) +
            " days, " + std::to_string(OutputSteps(o) + 1) + " states",
        std::string("integrator: ") + method + ", relative tolerance " + Num(o.integration.relTol, 6) +
            ", absolute tolerance " + Num(o.integration.absTol, 6) +
            " (km, km/s); each output step on its own clock from 0; extended precision",
        "records: t (s); x y z (km); vx vy vz (km/s) -- results of the step by step numeric integration follow",
    };
}

std::string DefaultObjectName(const IntegrationOptions& o) {
    if (o.initial == InitialStateKind::TestOrbit) return "PRAMUTIK TEST ORBIT " + std::to_string(o.testOrbit);
    return o.initial == InitialStateKind::Kepler ? "PRAMUTIK KEPLER ORBIT" : "PRAMUTIK STATE";
}

} // namespace

namespace {

// The run's output files: the results file and the OEM (when asked for), and
// what the run created, so that a refusal removes exactly that.
struct RunOutputs {
    OutputFiles files;
    File out, oem;
};

// Refuses the run after its files were created: closes and removes them.
int Abandon(RunOutputs& f, const std::string& what) {
    f.out.reset();
    f.oem.reset();
    f.files.RemoveAll();
    return Refuse(what + "; no output is left");
}

// Creates both files before either is written; empty, or why the run is
// refused (then nothing it created is left).
std::string OpenOutputs(const IntegrationOptions& o, RunOutputs& f) {
    f.out.reset(f.files.Create(o.outputFile));
    if (!f.out) return "cannot create the results file '" + o.outputFile + "': " + std::strerror(errno);
    if (!o.oemFile.empty()) {
        f.oem.reset(f.files.Create(o.oemFile));
        if (!f.oem) {
            const std::string reason = std::strerror(errno);
            f.out.reset();
            f.files.RemoveAll();
            return "cannot create the OEM file '" + o.oemFile + "': " + reason;
        }
    }
    return {};
}

// True when the OEM and the results file are one file that the name check
// could not see (a link made meanwhile): both streams would go into it.
bool OneFileUnderTwoNames(const RunOutputs& f) {
    struct stat outStat, oemStat;
    return f.oem && ::fstat(fileno(f.out.get()), &outStat) == 0 && ::fstat(fileno(f.oem.get()), &oemStat) == 0 &&
           outStat.st_dev == oemStat.st_dev && outStat.st_ino == oemStat.st_ino;
}

// The OEM's header: the object, the span, and the preamble of the results file
// as comments, with the frame's meaning in place of the marker line.
OemHeader MakeOemHeader(const IntegrationOptions& o, const std::vector<std::string>& preamble, const CalendarEpoch& epoch,
                        extended tEnd) {
    OemHeader header;
    header.objectName = o.objectName.empty() ? DefaultObjectName(o) : o.objectName;
    header.objectId = o.objectId.empty() ? "PRAMUTIK-" + std::to_string(o.testOrbit) : o.objectId;
    if (o.objectId.empty() && o.initial != InitialStateKind::TestOrbit) header.objectId = "PRAMUTIK-0";
    header.epoch = epoch;
    header.startTime = o.startTime;
    header.stopTime = tEnd;
    header.comments = preamble;
    header.comments.pop_back();
    if (o.realEpoch) {
        std::string message;
        header.refFrame = o.oemFrame;
        OemTimeLabel(o, header.timeSystem, header.epoch, message);
        if (header.timeSystem != o.timeScale)
            header.comments.push_back("the epochs are in TT (" + o.timeScale +
                                      (o.timeScale == "UTC" ? " has a leap second in the span)." : " is not uniform in TT)."));
        return header;
    }
    header.comments.push_back("REF_FRAME stands for the inertial equatorial frame of the gravity model;");
    header.comments.push_back("the Earth turns about its z axis at a constant rate, without precession or nutation.");
    return header;
}

// Ends a run stopped at state time t: the states up to there stay, with a last
// line that says the file is incomplete (the batch program stops at it with
// error 106 after the comparison of every state before it); the OEM goes, as
// its STOP_TIME would be false. Returns the refusal's status.
int EndIncomplete(const IntegrationOptions& o, RunOutputs& f, const std::string& stopped, extended t) {
    const bool noted =
        WriteIncompleteNote(f.out.get(), stopped + "; this file is incomplete, its last state is at t = " + Num(t, 15) + " s");
    if (!Close(f.out) || !noted) return Abandon(f, stopped + "; the results file could not be completed");
    if (f.oem) {
        f.oem.reset();
        f.files.Remove(o.oemFile);
    }
    return Refuse(stopped + "; the results file '" + o.outputFile + "' is incomplete: it holds the states up to t = " +
                  Num(t, 15) + " s and says so in its last line" + (o.oemFile.empty() ? "" : "; the OEM file was removed"));
}

// Integrates from (r, v) over `steps` output steps, writing every state into
// both files; an interruption or a stopped integration ends the files as
// incomplete (EndIncomplete). Returns the exit status.
int IntegrateInto(const IntegrationOptions& o, const ForceField& field, const ForceModel* forces, const Vector3& r,
                  const Vector3& v, long steps, const CalendarEpoch& epoch, RunOutputs& f) {
    // An OEM in EME2000: the GCRS states turned by the frame bias B (23 mas),
    // B = (N P)^T (N P B) of the IAU 2006/2000A matrices at any moment.
    const bool eme2000 = forces && o.oemFrame == "EME2000";
    Rotation bias{};
    if (eme2000)
        bias = Product(Transpose(RotationToTrueOfDate(FrameKind::EME2000, forces->epochMjdTT, forces->epochSecondTT)),
                       RotationToTrueOfDate(FrameKind::GCRF, forces->epochMjdTT, forces->epochSecondTT));
    Propagator propagator;
    InitPropagator(propagator, field, o.integration, forces);
    Progress progress;
    progress.enabled = isatty(STDERR_FILENO) != 0;
    progress.start = progress.last = std::chrono::steady_clock::now();
    progress.totalDays = o.days;

    OrbitState x = {r[0], r[1], r[2], v[0], v[1], v[2]};
    for (long k = 0;; ++k) {
        // Output times from the start time and the step alone, never summed up.
        const extended t = o.startTime + static_cast<extended>(k) * o.step;
        const Vector3 pos = {x[0], x[1], x[2]};
        const Vector3 vel = {x[3], x[4], x[5]};
        if (!WriteResultsRecord(f.out.get(), t, pos, vel))
            return Abandon(f, "cannot write the results file '" + o.outputFile + "'");
        if (f.oem && !WriteOemRecord(f.oem.get(), epoch, t, eme2000 ? Rotate(bias, pos) : pos,
                                     eme2000 ? Rotate(bias, vel) : vel))
            return Abandon(f, "cannot write the OEM file '" + o.oemFile + "'");
        if (k == steps) break;
        if (StopSignalNoted() != 0) {
            // An interruption ends the run as a stopped integration does.
            progress.Finish(static_cast<extended>(k) * std::fabs(o.step) / 86400.0L);
            const int signal = StopSignalNoted();
            EndIncomplete(o, f, std::string("the integration was interrupted by ") + SignalName(signal), t);
            return 128 + signal;
        }
        const extended tNext = o.startTime + static_cast<extended>(k + 1) * o.step;
        PropagationFailure failure;
        if (!AdvanceState(propagator, t, tNext - t, x, failure)) {
            progress.Finish(static_cast<extended>(k) * std::fabs(o.step) / 86400.0L);
            return EndIncomplete(
                o, f, "the integration stopped at t = " + Num(failure.time, 15) + " s: " + failure.reason, t);
        }
        progress.Update(static_cast<extended>(k + 1) * std::fabs(o.step) / 86400.0L);
    }
    progress.Finish(o.days);
    if (!Close(f.out)) return Abandon(f, "cannot write the results file '" + o.outputFile + "'");
    if (f.oem && !Close(f.oem)) return Abandon(f, "cannot write the OEM file '" + o.oemFile + "'");
    std::printf("integrate: %ld states written to %s (%ld steps, %ld force evaluations)\n", steps + 1,
                o.outputFile.c_str(), propagator.accepted, propagator.evaluations);
    // The files are whole; the report of them must reach its reader too.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return Refuse(std::string("cannot write the report to standard output: ") + std::strerror(errno) +
                      " (the files are complete)");
    return 0;
}

// --from: the first state and epoch of the trajectory into the options. A
// trajectory with epochs in a celestial frame (an OEM in EME2000, GCRF, ICRF
// or TEME, an SP3 file) gives the epoch (in TT) and its first state turned
// from the readers' true equator and equinox of the first epoch back into the
// GCRS; one without (a results file, an OEM of integrate's model frame) gives
// its first state and time as they stand, without an epoch.
bool StartFromTrajectory(IntegrationOptions& o, const EopTable* eop, std::string& description, std::string& message) try {
    const Trajectory tr = ReadTrajectories(o.fromFiles, o.satellite, eop);
    if (tr.t.empty()) {
        message = "the trajectory '" + o.fromFiles[0] + "' holds no state";
        return false;
    }
    Vector3 r = tr.r[0], v = tr.v[0];
    const bool celestial = tr.hasEpoch && tr.frame != ModelFrameName;
    if (celestial) {
        const Rotation toTrue = RotationToTrueOfDate(FrameKind::GCRF, tr.firstEpochTT.mjd, tr.firstEpochTT.second);
        r = Rotate(Transpose(toTrue), r);
        v = Rotate(Transpose(toTrue), v);
        o.realEpoch = true;
        o.hasEpochTT = true;
        o.epochTT = tr.firstEpochTT;
        o.timeScale = "TT";
        o.epoch = FormatEpochPlus(CalendarEpoch{tr.firstEpochTT.mjd - 40587, 0}, tr.firstEpochTT.second);
        o.startTime = 0;
    } else {
        if (o.forces.Any() || !o.eopFile.empty()) {
            message = "the trajectory '" + o.fromFiles[0] +
                      "' has no epochs in a celestial frame, which --forces and --eop need";
            return false;
        }
        if (!(std::fabs(tr.t[0]) <= 1e9L)) {
            message = "the trajectory '" + o.fromFiles[0] + "' begins at t = " + Num(tr.t[0], 15) +
                      " s, outside the +-1e9 s of a start time";
            return false;
        }
        o.startTime = tr.t[0];
    }
    for (int k = 0; k < 3; ++k) {
        o.state[k] = r[k];
        o.state[k + 3] = v[k];
    }
    o.initial = InitialStateKind::Cartesian;
    description = "the first state of " + OneLineText(o.fromFiles[0]) +
                  (o.fromFiles.size() > 1 ? " (and " + std::to_string(o.fromFiles.size() - 1) + " more files)" : "") +
                  (o.satellite.empty() ? "" : ", satellite " + OneLineText(o.satellite)) +
                  (celestial ? ", epoch " + o.epoch + " TT, in the GCRS" : ", t = " + Num(o.startTime, 15) + " s");
    return true;
} catch (const Error& error) {
    message = std::string("--from: ") + error.what();
    return false;
}

} // namespace

bool ParseIntegrateCommandLine(const std::vector<std::string>& args, IntegrationOptions& o, std::string& message) {
    // The options of the library's parser (integration_options.hpp) with the
    // number of values each takes; the command line goes to it as
    // `--opt VALUE ...`, in the order given.
    static const std::vector<OptionForm> grammar = {
        HelpOption, VersionOption, ModelOption, {"--output", 1}, {"--oem", 1}, {"--field", 1}, {"--degree", 1},
        {"--order", 1}, {"--greenwich", 1}, {"--earth-rate", 1}, {"--orbit", 1}, {"--angles", 3},
        {"--kepler", 6}, {"--state", 6}, {"--start", 1}, {"--step", 1}, {"--days", 1}, {"--rel-tol", 1},
        {"--abs-tol", 1}, {"--integrator", 1}, {"--epoch", 1}, {"--object-name", 1}, {"--object-id", 1},
        // the real world: epoch, Earth orientation, forces, a trajectory's start
        {"--time-scale", 1}, {"--eop", 1}, {"--forces", 1}, {"--srp-area-mass", 1}, {"--drag-area-mass", 1},
        {"--density-scale", 1}, {"--bulge-exponent", 1}, {"--from", 1}, {"--satellite", 1}, {"--oem-frame", 1}};
    ParsedLine line;
    if (!ParseCommandLine(grammar, args, line, message)) return false;
    if (!line.operands.empty()) {
        message = "unknown argument '" + line.operands.front() + "' (see --help)";
        return false;
    }
    std::vector<std::string> canonical;
    for (const GivenOption& given : line.options) {
        canonical.push_back(given.name);
        canonical.insert(canonical.end(), given.values.begin(), given.values.end());
    }
    return ParseIntegrationOptions(canonical, o, message);
}

int RunIntegrateTool(const std::vector<std::string>& args) {
    IntegrationOptions o;
    std::string message;
    if (!ParseIntegrateCommandLine(args, o, message)) return UsageError("integrate", message);
    if (o.help) {
        std::fputs(HelpText().c_str(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    if (o.version) {
        std::printf("pramutik-integrate %s\n", Version);
        return 0;
    }

    std::shared_ptr<const EopTable> eop;
    if (!o.eopFile.empty()) try {
            eop = std::make_shared<const EopTable>(ReadEopTable(o.eopFile));
        } catch (const Error& error) {
            return Refuse(std::string("the Earth-orientation file: ") + error.what());
        }
    std::string fromDescription;
    if (!o.fromFiles.empty() && !StartFromTrajectory(o, eop.get(), fromDescription, message)) return Refuse(message);

    GravityModel model;
    if (!LoadModel(o, model, message)) return Refuse(message);
    const std::unique_ptr<ForceField> field = std::make_unique<ForceField>(MakeField(o, model));
    // With an epoch: the field turned with the Earth and the forces chosen.
    ForceModel forceModel;
    if (o.realEpoch && !MakeForceModel(o, eop, forceModel, message)) return Refuse(message);

    Vector3 r, v;
    std::string initial;
    if (!MakeInitialState(o, model, r, v, initial, message)) return Refuse(message);
    if (!fromDescription.empty()) initial = fromDescription;

    // No refusal on the way leaves output behind; a signal that ends the run
    // ends it as a stopped integration does (the loop looks at it).
    const StopSignals stopSignals;
    RunOutputs f;
    if (const std::string refused = OpenOutputs(o, f); !refused.empty()) return Refuse(refused);
    if (OneFileUnderTwoNames(f))
        return Abandon(f, "the OEM file '" + o.oemFile + "' is the results file '" + o.outputFile + "'");
    const std::vector<std::string> preamble = Preamble(o, *field, initial, r, v);
    if (!WriteResultsPreamble(f.out.get(), preamble))
        return Abandon(f, "cannot write the results file '" + o.outputFile + "'");

    const long steps = OutputSteps(o);
    const extended tEnd = o.startTime + static_cast<extended>(steps) * o.step;
    CalendarEpoch epoch;
    std::string timeSystem;
    if (o.realEpoch && !OemTimeLabel(o, timeSystem, epoch, message)) return Abandon(f, message);
    if (f.oem) {
        if (!o.realEpoch) ParseCalendarEpoch(o.epoch, epoch);
        if (!WriteOemHeader(f.oem.get(), MakeOemHeader(o, preamble, epoch, tEnd)))
            return Abandon(f, "cannot write the OEM file '" + o.oemFile + "'");
    }
    return IntegrateInto(o, *field, o.realEpoch ? &forceModel : nullptr, r, v, steps, epoch, f);
}

std::string HelpText() {
    return R"(usage: pramutik-integrate [options]

Integrates the motion of an Earth satellite step by step and writes the results
file that the batch program pramutik reads (default pramutik.rgp): a preamble
ending with the line that holds "step by step numeric", then for every output
time t (s), x y z (km) and vx vy vz (km/s), one line each, 20 significant digits,
CR LF line ends. The state, the integrator and the central and J2 terms of
the field are in 80-bit extended precision; in the full and zonal fields the
terms beyond J2 (at most 2e-5 of the acceleration) are summed in double, which
holds the whole acceleration within a few times 1e-19 of its size. The
two-centre field is extended throughout.

Without options: catalogue test orbit 1 with node 30, argument of pericentre 40
and mean anomaly 50 degrees, the full 70 x 70 field of jgm3.dat, 7 days from
t = 0 with an output every 60 s.

Force model:
  --model FILE            gravity model file (default jgm3.dat in the current
                          folder, else the installed one, PREFIX/share/pramutik)
  --field KIND            full (default): spherical harmonics rotating with the Earth;
                          zonal: the zonal harmonics J2..Jn only;
                          two-centre: the potential of the two fixed centres (c and
                          sigma from J2, J3), which the intermediate orbit solves exactly
  --degree N              highest degree, 0 to 70 (default 70; full and zonal)
  --order M               highest order, 0 to the degree (default the degree; full)
  --greenwich DEG         angle from inertial x to Earth-fixed x at t = 0 (default 0; full)
  --earth-rate W          rotation rate in rad/s (default 7.292115e-5; full)

Initial state (one of):
  --orbit V               catalogue test orbit 1..6 (default 1): a = 1.1, 1.5, 1.6, 1.8,
                          2.0, 4.0 re; e = .001, .005, .02, .1, .2, .7;
                          i = 51.2, 98.1, 47.7, 73.4, 109.0, 64.3 degrees
  --angles NODE PERI MEAN node, argument of pericentre, mean anomaly (degrees) of the
                          test orbit (default 30 40 50)
  --kepler A E I NODE PERI MEAN
                          Keplerian elements: a (km), e, angles in degrees
  --state X Y Z VX VY VZ  Cartesian state in km and km/s, inertial equatorial frame
                          (the GCRS with --epoch)
  --from FILE             the first state of a trajectory: an OEM, a results file
                          or SP3 files (--from repeated, in time order; with
                          --satellite ID, and --eop for their Earth-fixed states).
                          An OEM in a celestial frame or SP3 gives the epoch as
                          well (the OEM written is then in TT); a results file or
                          an OEM of integrate's own frame its time (--start)
  An orbit that is not bound or whose pericentre lies below the model's reference
  radius is refused; a trajectory that falls below it ends the run.

Time:
  --start T               time of the initial state in s (default 0)
  --step S                output step in s (default 60; negative: backwards in time)
  --days D                duration in days, a whole number of steps (default 7)

Integration:
  --integrator NAME       rkf78 (default, Runge-Kutta-Fehlberg 7(8)) or bulirsch-stoer
  --rel-tol X             relative error tolerance per step, 0 or 1e-20 to 1e-3
                          (default 1e-18)
  --abs-tol X             absolute error tolerance per step in km and km/s, 0 or
                          1e-20 to 1e-3 (default 1e-18)
  Every output step is integrated on its own clock starting at 0.

Real epoch and forces:
  --epoch YYYY-MM-DDThh:mm:ss[.f]   the moment of t = 0 (ISO 8601, 1900 to 2100;
                          UTC from 1960). The Earth-fixed field then turns with the
                          IAU 2006/2000A ITRS-GCRS rotation (ERFA; without --eop
                          UT1 = UTC at the epoch, no polar motion), the frame is the
                          GCRS and the OEM is in GCRF in the epoch's time scale (TT
                          across a leap second). Without it, t = 0 is the OEM's
                          label 2000-01-01T12:00:00 TT and the field turns at
                          --earth-rate from --greenwich.
  --time-scale NAME       UTC (default), TAI, TT, GPS or TDB: the scale of --epoch
                          (leap seconds from ERFA)
  --eop FILE              Earth orientation (UT1 - UTC, polar motion) from an IERS
                          finals2000A, EOP 14 or 20 C04 file or a plain table of
                          MJD, xp, yp ("), UT1 - UTC (s); the run must lie inside it
  --forces LIST           moon,sun,srp,drag,tides (any of them, comma separated),
                          all or none (default none); each needs --epoch:
                          moon, sun  point masses from ERFA's ephemerides
                          srp        cannonball radiation pressure, conical shadow
                          drag       Harris-Priester atmosphere (mean solar activity),
                                     turning with the Earth
                          tides      the solid tides of the Moon and the Sun, degree 2
  --srp-area-mass X       Cr A/m in m**2/kg (with srp; e.g. 0.0026 for Lageos-2's
                          Cr 1.13, 0.60 m sphere, 405 kg)
  --drag-area-mass X      Cd A/m in m**2/kg (with drag; e.g. 2.2 x 0.01)
  --density-scale F       factor on the Harris-Priester density for the solar
                          activity (default 1: mean; about 0.3 at solar minimum,
                          2 to 3 at maximum, for low orbits)
  --bulge-exponent N      n of the diurnal bulge's cos^n(psi/2), 2 (default, low
                          inclination) to 6 (polar orbits)

Output:
  --output FILE           results file (default pramutik.rgp)
  --oem FILE              the same trajectory as a CCSDS OEM 2.0 text file
  --oem-frame NAME        GCRF (default) or EME2000 (the GCRF turned by the frame
                          bias, 23 mas): the OEM's frame with an epoch
  --object-name TEXT      OEM OBJECT_NAME (default made from the initial state)
  --object-id TEXT        OEM OBJECT_ID
  --help                  this text
  --version               the program's name and version

A progress line on standard error shows the days done when it is a terminal.
)" + GrammarAndExitStatusHelp("the run failed (the model, the orbit, a stopped integration, a file or standard "
                                 "output that cannot be written)",
                                 "128 + N when signal N (SIGINT, SIGTERM, SIGHUP) ended the run: as after a "
                                 "stopped integration, the results file holds the states up to there and says "
                                 "in its last line that it is incomplete, and the OEM is removed");
}

} // namespace pramutik
