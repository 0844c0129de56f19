// The integration program: reads the gravity model with the batch program's own
// readers, makes the initial state, integrates output step by output step and
// writes the results file (and on request the OEM).
#include "tools/integrate/integrate_tool.hpp"

#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <sys/stat.h>
#include <unistd.h>

#include "pramutik/orbit/kepler.hpp"
#include "pramutik/orbit/kepler.hpp"
#include "pramutik/base/error.hpp"
#include "pramutik/base/version.hpp"
#include "pramutik/model/two_centre.hpp"
#include "pramutik/integration/propagation.hpp"
#include "pramutik/trajectory/results_file.hpp"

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

// The signal that asked the run to end (SIGINT, SIGTERM, SIGHUP), 0 while none
// has: the loop over the output steps looks at it after every state written.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void NoteStopSignal(int signal) { stopSignal = signal; }

// Catches the signals that end a run for as long as the integration runs, so
// that an interruption ends it as a stopped integration does (the results file
// says it is incomplete, the OEM goes); the earlier handlers come back after.
class StopSignals {
  public:
    StopSignals() {
        stopSignal = 0;
        struct sigaction action = {};
        action.sa_handler = NoteStopSignal;
        sigemptyset(&action.sa_mask);
        for (std::size_t k = 0; k < std::size(signals_); ++k) ::sigaction(signals_[k], &action, &previous_[k]);
    }
    ~StopSignals() {
        for (std::size_t k = 0; k < std::size(signals_); ++k) ::sigaction(signals_[k], &previous_[k], nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

  private:
    static constexpr int signals_[3] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction previous_[3];
};

const char* SignalName(int signal) {
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : signal == SIGHUP ? "SIGHUP" : "a signal";
}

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

bool LoadModel(const Options& o, GravityModel& model, std::string& message) try {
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

std::string FieldDescription(const Options& o, const ForceField& f) {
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

// A file name as a preamble line shows it: control characters as '?' and the
// marker text with underscores, so that the name neither splits its line nor
// ends the preamble early for the batch reader (nor splits an OEM comment).
std::string PreambleName(std::string name) {
    for (char& ch : name)
        if (static_cast<unsigned char>(ch) < 32 || ch == 127) ch = '?';
    const std::string marker = NumericMarker;
    for (std::size_t at; (at = name.find(marker)) != std::string::npos;)
        name.replace(at, marker.size(), "step_by_step_numeric");
    return name;
}

std::vector<std::string> Preamble(const Options& o, const ForceField& f, const std::string& initial,
                                  const Vector3& r, const Vector3& v) {
    const char* method = IntegratorName(o.integration.method);
    return {
        "results of a numerical integration of the motion of an Earth satellite, written by integrate",
        FieldDescription(o, f),
        "model file " + PreambleName(o.modelFile) + ": mu = " + Exact(f.mu) + " km**3/s**2, re = " + Exact(f.re) + " km",
        "initial state: " + initial,
        "initial position (km): " + Exact(r[0]) + " " + Exact(r[1]) + " " + Exact(r[2]),
        "initial velocity (km/s): " + Exact(v[0]) + " " + Exact(v[1]) + " " + Exact(v[2]),
        "frame: inertial, equatorial, z along the polar axis of the model",
        "times: start " + Num(o.startTime) + " s, output step " + Num(o.step) + " s, duration " + Num(o.days) +
            " days, " + std::to_string(OutputSteps(o) + 1) + " states",
        std::string("integrator: ") + method + ", relative tolerance " + Num(o.integration.relTol, 6) +
            ", absolute tolerance " + Num(o.integration.absTol, 6) +
            " (km, km/s); each output step on its own clock from 0; extended precision",
        "records: t (s); x y z (km); vx vy vz (km/s) -- results of the step by step numeric integration follow",
    };
}

std::string DefaultObjectName(const Options& o) {
    if (o.initial == InitialStateKind::TestOrbit) return "PRAMUTIK TEST ORBIT " + std::to_string(o.testOrbit);
    return o.initial == InitialStateKind::Kepler ? "PRAMUTIK KEPLER ORBIT" : "PRAMUTIK STATE";
}

} // namespace

ForceField MakeField(const Options& o, const GravityModel& model) {
    switch (o.field) {
    case FieldKind::Full:
        return MakeFullField(model, o.degree, o.order, o.omega, o.greenwichDeg * DegreesToRadians);
    case FieldKind::Zonal:
        return MakeZonalField(model, o.degree);
    case FieldKind::TwoCentre:
        break;
    }
    return MakeTwoCentreField(model);
}

bool CheckInitialOrbit(extended mu, extended re, const Vector3& r, const Vector3& v, std::string& message) {
    const extended rr = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    const extended v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (!(rr > re)) {
        message = "the initial position (r = " + Num(rr) + " km) is not above the reference radius " + Num(re) + " km";
        return false;
    }
    const extended energy = v2 * 0.5L - mu / rr;
    if (!(energy < 0)) {
        message = "the initial state gives no bound orbit (energy " + Num(energy) + " km**2/s**2 is not negative)";
        return false;
    }
    const extended a = -mu / (2.0L * energy);
    const Vector3 h = {r[1] * v[2] - r[2] * v[1], r[2] * v[0] - r[0] * v[2], r[0] * v[1] - r[1] * v[0]};
    const extended h2 = h[0] * h[0] + h[1] * h[1] + h[2] * h[2];
    const extended e2 = 1.0L - h2 / (mu * a);
    const extended e = e2 > 0 ? std::sqrt(e2) : 0.0L;
    const extended pericentre = a * (1.0L - e);
    if (!(pericentre > re)) {
        message = "the orbit's pericentre (" + Num(pericentre) + " km) lies below the reference radius " + Num(re) +
                  " km";
        return false;
    }
    return true;
}

bool MakeInitialState(const Options& o, const GravityModel& model, Vector3& r, Vector3& v,
                      std::string& description, std::string& message) {
    if (o.initial == InitialStateKind::Cartesian) {
        r = {o.state[0], o.state[1], o.state[2]};
        v = {o.state[3], o.state[4], o.state[5]};
        description = "Cartesian state given";
    } else {
        KeplerElements elements;
        KeplerAngles angles;
        if (o.initial == InitialStateKind::TestOrbit) {
            // The catalogue in the model's radius, as the batch program builds it.
            const int k = o.testOrbit;
            elements = TestOrbitElements(k, model.re);
            angles = {o.angles[0], o.angles[1], o.angles[2]};
            description = "catalogue test orbit " + std::to_string(k) + ", ";
        } else {
            elements = {o.kepler[0], o.kepler[1], o.kepler[2]};
            angles = {o.kepler[3], o.kepler[4], o.kepler[5]};
            description = "";
        }
        description += "Keplerian elements a = " + Num(elements[0], 15) + " km, e = " + Num(elements[1]) +
                       ", i = " + Num(elements[2]) + " deg, node = " + Num(angles[0]) +
                       " deg, argument of pericentre = " + Num(angles[1]) + " deg, mean anomaly = " +
                       Num(angles[2]) + " deg";
        const extended pericentre = elements[0] * (1.0L - elements[1]);
        if (!(pericentre > model.re)) {
            message = "the orbit's pericentre a(1 - e) = " + Num(pericentre) + " km lies below the reference radius " +
                      Num(model.re) + " km";
            return false;
        }
        KeplerToState(model.mu, elements, angles, r, v);
    }
    return CheckInitialOrbit(model.mu, model.re, r, v, message);
}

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
std::string OpenOutputs(const Options& o, RunOutputs& f) {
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
OemHeader MakeOemHeader(const Options& o, const std::vector<std::string>& preamble, const CalendarEpoch& epoch,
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
    header.comments.push_back("REF_FRAME stands for the inertial equatorial frame of the gravity model;");
    header.comments.push_back("the Earth turns about its z axis at a constant rate, without precession or nutation.");
    return header;
}

// Ends a run stopped at state time t: the states up to there stay, with a last
// line that says the file is incomplete (the batch program stops at it with
// error 106 after the comparison of every state before it); the OEM goes, as
// its STOP_TIME would be false. Returns the refusal's status.
int EndIncomplete(const Options& o, RunOutputs& f, const std::string& stopped, extended t) {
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
int IntegrateInto(const Options& o, const ForceField& field, const Vector3& r, const Vector3& v, long steps,
                  const CalendarEpoch& epoch, RunOutputs& f) {
    Propagator propagator;
    InitPropagator(propagator, field, o.integration);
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
        if (f.oem && !WriteOemRecord(f.oem.get(), epoch, t, pos, vel))
            return Abandon(f, "cannot write the OEM file '" + o.oemFile + "'");
        if (k == steps) break;
        if (stopSignal != 0) {
            // An interruption ends the run as a stopped integration does.
            progress.Finish(static_cast<extended>(k) * std::fabs(o.step) / 86400.0L);
            const int signal = stopSignal;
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

} // namespace

int RunIntegrateTool(const std::vector<std::string>& args) {
    Options o;
    std::string message;
    if (!ParseOptions(args, o, message)) {
        std::fprintf(stderr, "integrate: %s\n", message.c_str());
        return 2;
    }
    if (o.help) {
        std::fputs(HelpText().c_str(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    if (o.version) {
        std::printf("integrate %s\n", Version);
        return 0;
    }

    GravityModel model;
    if (!LoadModel(o, model, message)) return Refuse(message);
    const std::unique_ptr<ForceField> field = std::make_unique<ForceField>(MakeField(o, model));

    Vector3 r, v;
    std::string initial;
    if (!MakeInitialState(o, model, r, v, initial, message)) return Refuse(message);

    // No refusal on the way leaves output behind.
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
    if (f.oem) {
        ParseCalendarEpoch(o.epoch, epoch);
        if (!WriteOemHeader(f.oem.get(), MakeOemHeader(o, preamble, epoch, tEnd)))
            return Abandon(f, "cannot write the OEM file '" + o.oemFile + "'");
    }
    return IntegrateInto(o, *field, r, v, steps, epoch, f);
}

} // namespace pramutik
