// The propagate program: parses the command line, makes the start (a state,
// Keplerian elements, or a trajectory's first or fitted state), builds the
// corrected orbit once (corrected_orbit.hpp), and writes its states on the
// grid t0 + k step, 0 <= k step <= days, as a CSV and an OEM, each under a
// temporary name that becomes the real one only when everything has worked.
#include "tools/propagate/propagate_tool.hpp"

#include <algorithm>
#include <cerrno>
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
#include "pramutik/fit/orbit_constants.hpp"
#include "pramutik/model/two_centre_model.hpp"
#include "pramutik/trajectory/earth_orientation.hpp"
#include "pramutik/report/report.hpp"
#include "pramutik/fit/residuals.hpp"
#include "pramutik/fit/start_fit.hpp"
#include "pramutik/fit/corrected_fit.hpp"
#include "pramutik/trajectory/sp3.hpp"
#include "pramutik/trajectory/trajectory.hpp"
#include "pramutik/output/file_names.hpp"
#include "pramutik/trajectory/results_file.hpp"

namespace pramutik {

namespace {

// The most records one run writes (some 1 GB of CSV).
constexpr extended MaxRecords = 1e7L;

// The start state and where it came from.
struct Start {
    StartState state;
    std::string source;              // for the report
    std::shared_ptr<const TesseralCorrection> kept; // the first record's, when fitted
    std::optional<Trajectory> trajectory;           // with --from
};

// The moment of the start in TT, from --start (UTC).
struct StartEpoch {
    bool given = false;
    long long mjdTT = 0;
    extended secondTT = 0; // of the day mjdTT, may exceed 86400 before TTDay
};

StartEpoch ReadStartEpoch(const std::string& text) {
    StartEpoch e;
    if (text.empty()) return e;
    CalendarTime utc;
    std::string why;
    extended ttMinusUtc = 0;
    if (!ParseCalendarTime(text, utc, why) || !SecondsToTT(TimeScale::UTC, utc, ttMinusUtc, why))
        throw Error(ErrorCode::InvalidArgument, "--start " + text + ": " + why);
    e.given = true;
    e.mjdTT = utc.mjd;
    e.secondTT = utc.second + ttMinusUtc;
    return e;
}

// The UTC tag of the moment tau seconds after the start epoch.
std::string UtcTagAfter(const StartEpoch& e, extended tau) {
    const CalendarTime tt = TTDay(e.mjdTT, e.secondTT + tau);
    std::string tag, why;
    if (!UtcTimeTag(tt.mjd, tt.second, tag, why))
        throw Error(ErrorCode::InvalidArgument, "no UTC time tag " + ShowReal(tau) + " s after --start: " + why);
    return tag;
}

GravityModel ReadModel(const PropagateOptions& o) {
    GravityModel model = ReadTwoCentreModel(o.modelFile);
    if (o.corrections.corrections == Corrections::zonalTesseral) ReadTesseralHarmonics(o.modelFile, model);
    return model;
}

void PrintFit(const FitResult& fit, const std::string& file, extended days) {
    if (!fit.converged)
        throw std::runtime_error("the fit of the start to the first " + ShowReal(days) + " days of " + file +
                                 " did not converge (" + FitStatusName(fit.status) + "): " + fit.failure);
    std::printf("fit: converged after %d iterations (%d orbits): rms %.10Le km (first state %.10Le km) over %zu "
                "records\n",
                fit.iterations, fit.evaluations, fit.rms, fit.rmsFirst, fit.records);
    std::printf("fit: start r = %.19Le %.19Le %.19Le km\n", fit.start.r[0], fit.start.r[1], fit.start.r[2]);
    std::printf("fit: start v = %.19Le %.19Le %.19Le km/s\n", fit.start.v[0], fit.start.v[1], fit.start.v[2]);
}

// The first state of the trajectory, or the start fitted to its first days as
// compare fits it: the same builder (the first record's tesseral correction
// kept), the same records, the extended path.
Start StartFromTrajectory(const PropagateOptions& o, const GravityModel& model, CorrectionSettings& corrections) {
    Start s;
    std::vector<std::string> files = {o.trajectoryFile};
    files.insert(files.end(), o.laterTrajectoryFiles.begin(), o.laterTrajectoryFiles.end());
    s.trajectory = ReadTrajectoryFiles(files, o.satellite, o.eopFile);
    if (s.trajectory->format == TrajectoryFormat::Sp3)
        for (const std::string& note : s.trajectory->notes) std::printf("propagate: note: %s\n", note.c_str());
    const Trajectory& tr = *s.trajectory;
    s.state = {tr.t.front(), tr.r.front(), tr.v.front()};
    if (corrections.corrections == Corrections::zonalTesseral) {
        const EarthOrientation earth = StartOrientation(
            tr, o.greenwichGiven ? std::optional<extended>(corrections.greenwichDeg) : std::nullopt);
        if (!earth.known)
            throw Error(ErrorCode::InvalidArgument, "the tesseral correction needs the Earth's orientation at the "
                                                    "first record, and " + tr.file + " does not state it: give it "
                                                    "with --greenwich DEG");
        corrections.greenwichDeg = earth.greenwichDeg;
        std::printf("propagate: Greenwich angle %.10Lg deg at the first record, from %s\n", earth.greenwichDeg,
                    earth.source.c_str());
    }
    corrections.greenwichTime = s.state.t0;
    s.source = "the first state of " + tr.file;
    if (o.fitDays > 0) {
        s.kept = MakeCorrectedOrbit(model, s.state, corrections).tesseral;
        FitSettings fit;
        fit.threads = o.threads;
        fit.precision = corrections.precision;
        fit = WithFastJacobian(fit, model, corrections);
        // As compare fits: the orbit without the tesseral correction, that of
        // the first record a fixed term.
        const std::size_t n = RecordsWithinDays(tr.t, o.fitDays);
        CorrectionSettings orbitPart = corrections;
        std::vector<Vector3> fixed;
        if (s.kept) {
            orbitPart.corrections = Corrections::zonal;
            fixed.resize(n);
            for (std::size_t i = 0; i < n; ++i) TesseralPositionCorrectionAt(*s.kept, tr.t[i], fixed[i]);
            fit.fixedTerm = fixed;
        }
        const FitResult r = FitStartState(CorrectedOrbitBuilder(model, orbitPart), std::span(tr.t).first(n),
                                          std::span(tr.r).first(n), s.state, fit);
        PrintFit(r, tr.file, o.fitDays);
        s.state = r.start;
        s.source = "the start fitted to the first " + ShowReal(o.fitDays) + " days of " + tr.file;
    }
    return s;
}

Start MakeStart(const PropagateOptions& o, const GravityModel& model, CorrectionSettings& corrections) {
    if (o.start == StartKind::Trajectory) return StartFromTrajectory(o, model, corrections);
    Start s;
    const extended* x = o.values;
    if (o.start == StartKind::Kepler) {
        KeplerToState(model.mu, {x[0], x[1], x[2]}, {x[3], x[4], x[5]}, s.state.r, s.state.v);
        s.source = "Keplerian elements";
    } else {
        s.state.r = {x[0], x[1], x[2]};
        s.state.v = {x[3], x[4], x[5]};
        s.source = "the state given";
    }
    corrections.greenwichTime = 0;
    return s;
}

// The trajectory's records within the propagated span against the orbit: the
// largest |dr| per day (a prediction beyond a fit window shows there).
void PrintAgainstTrajectory(const Trajectory& tr, const CorrectedOrbit& orbit, extended t0, extended end,
                            unsigned threads) {
    const auto begin = std::lower_bound(tr.t.begin(), tr.t.end(), t0);
    const auto stop = std::upper_bound(tr.t.begin(), tr.t.end(), end);
    const std::size_t a = static_cast<std::size_t>(begin - tr.t.begin());
    const std::size_t n = static_cast<std::size_t>(stop - begin);
    if (n == 0) return;
    const std::span<const extended> t = std::span(tr.t).subspan(a, n);
    const auto residuals = ResidualsAlong([&orbit](extended at) { return PositionAt(orbit, at); }, t,
                                          std::span(tr.r).subspan(a, n), std::span(tr.v).subspan(a, n), threads);
    std::printf("propagate: against %s, %zu records: largest |dr| per day (km)\n", tr.file.c_str(), n);
    for (const DayMaxima& d : DailyMaxima(t, residuals))
        std::printf("  day %3d  %.4Le\n", d.day, d.dr);
}

// A CSV row: t, the UTC tag when there is one, the state (17 significant digits).
std::string CsvRow(extended t, const std::string* tag, const StateVector& x) {
    char time[64], state[256];
    std::snprintf(time, sizeof time, "%.16Le", t);
    std::snprintf(state, sizeof state, ",%.16Le,%.16Le,%.16Le,%.16Le,%.16Le,%.16Le\n", x.position[0], x.position[1],
                  x.position[2], x.velocity[0], x.velocity[1], x.velocity[2]);
    return std::string(time) + (tag ? "," + *tag : "") + state;
}

// An OEM data line: the epoch and the state (20 significant digits, as integrate writes).
std::string OemRow(const std::string& epoch, const StateVector& x) {
    char state[256];
    std::snprintf(state, sizeof state, " %.19Le %.19Le %.19Le %.19Le %.19Le %.19Le\n", x.position[0], x.position[1],
                  x.position[2], x.velocity[0], x.velocity[1], x.velocity[2]);
    return epoch + state;
}

struct Output {
    std::FILE* file = nullptr;
    std::string name; // the temporary name
    void Put(const std::string& text) {
        if (std::fputs(text.c_str(), file) == EOF) throw OutputError("cannot write " + name + ": " + std::strerror(errno));
    }
};

struct Grid {
    extended t0 = 0, step = 0;
    long long count = 0; // records
    extended At(long long k) const { return t0 + static_cast<extended>(k) * step; }
};

// The OEM header: the model frame with TT epochs from 2000-01-01T12:00:00 (t
// = 0, as integrate writes), or with --start UTC epochs in the frame asked for.
std::string OemHeader(const PropagateOptions& o, const Grid& g, const StartEpoch& e, const std::string& source,
                      const CorrectedOrbit& orbit) {
    const char* frame = o.frame == FrameKind::Model ? ModelFrameName : o.frame == FrameKind::EME2000 ? "EME2000" : "GCRF";
    CalendarEpoch j2000;
    ParseCalendarEpoch("2000-01-01T12:00:00", j2000);
    const extended last = g.At(g.count - 1);
    char created[32];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(created, sizeof created, "%Y-%m-%dT%H:%M:%S", &utc);
    std::string h = std::string("CCSDS_OEM_VERS = 2.0\nCREATION_DATE = ") + created +
                    "\nORIGINATOR = PRAMUTIK PROPAGATE\n\n";
    h += "META_START\nOBJECT_NAME = PROPAGATED\nOBJECT_ID = PRAMUTIK\nCENTER_NAME = EARTH\n";
    h += std::string("REF_FRAME = ") + frame + "\n";
    h += std::string("TIME_SYSTEM = ") + (e.given ? "UTC" : "TT") + "\n";
    h += "START_TIME = " + (e.given ? UtcTagAfter(e, 0) : FormatEpochPlus(j2000, g.t0)) + "\n";
    h += "STOP_TIME = " + (e.given ? UtcTagAfter(e, last - g.t0) : FormatEpochPlus(j2000, last)) + "\n";
    h += "META_STOP\n\n";
    h += "COMMENT intermediate orbit of the generalized problem of two fixed centres, " +
         std::string(orbit.corrections == Corrections::none ? "no corrections"
                                                            : CorrectionLabel(orbit.corrections, o.corrections.degree)) +
         "\nCOMMENT start: " + source + "\n";
    return h;
}

void WriteStates(const PropagateOptions& o, const Grid& g, const StartEpoch& e, const CorrectedOrbit& orbit,
                 const std::string& source) {
    PendingOutputs outputs;
    Output csv, oem;
    Rotation toFrame{};
    if (e.given) toFrame = Transpose(RotationToTrueOfDate(o.frame, TTDay(e.mjdTT, e.secondTT).mjd,
                                                          TTDay(e.mjdTT, e.secondTT).second));
    CalendarEpoch j2000;
    ParseCalendarEpoch("2000-01-01T12:00:00", j2000);
    auto open = [&](const std::string& final, Output& out) {
        if (final.empty()) return;
        WriteOutput(outputs, final, [&](const std::string& temporary) {
            out.name = temporary;
            out.file = std::fopen(temporary.c_str(), "w");
            if (!out.file) throw OutputError("cannot create " + temporary + ": " + std::strerror(errno));
        });
    };
    open(o.csvFile, csv);
    open(o.oemFile, oem);
    auto close = [](Output& out) {
        if (out.file && std::fclose(out.file) != 0) {
            out.file = nullptr;
            throw OutputError("cannot write " + out.name);
        }
        out.file = nullptr;
    };
    try {
        if (csv.file) csv.Put(e.given ? "t_s,epoch_utc,x_km,y_km,z_km,vx_km_s,vy_km_s,vz_km_s\n"
                                      : "t_s,x_km,y_km,z_km,vx_km_s,vy_km_s,vz_km_s\n");
        if (oem.file) oem.Put(OemHeader(o, g, e, source, orbit));
        constexpr long long Block = 4096;
        std::vector<extended> t;
        std::vector<StateVector> x;
        for (long long k0 = 0; k0 < g.count; k0 += Block) {
            const long long n = std::min(Block, g.count - k0);
            t.resize(static_cast<std::size_t>(n));
            x.resize(t.size());
            for (long long k = 0; k < n; ++k) t[static_cast<std::size_t>(k)] = g.At(k0 + k);
            StatesAt(orbit, t, x);
            for (std::size_t k = 0; k < t.size(); ++k) {
                const std::string tag = e.given ? UtcTagAfter(e, t[k] - g.t0) : FormatEpochPlus(j2000, t[k]);
                if (csv.file) csv.Put(CsvRow(t[k], e.given ? &tag : nullptr, x[k]));
                if (oem.file) {
                    StateVector y = x[k];
                    if (e.given) y = {Rotate(toFrame, y.position), Rotate(toFrame, y.velocity)};
                    oem.Put(OemRow(tag, y));
                }
            }
        }
        close(csv);
        close(oem);
    } catch (...) {
        if (csv.file) std::fclose(csv.file);
        if (oem.file) std::fclose(oem.file);
        throw;
    }
    CheckStandardOutput();
    outputs.Commit();
}

// The epoch of the start: --start, else an OEM's first epoch (its records' clock).
StartEpoch EpochOfStart(const PropagateOptions& o, const Start& start) {
    StartEpoch e = ReadStartEpoch(o.startEpoch);
    if (!e.given && start.trajectory && start.trajectory->hasEpoch) {
        e.given = true;
        e.mjdTT = start.trajectory->firstEpochTT.mjd;
        e.secondTT = start.trajectory->firstEpochTT.second;
    }
    if (!e.given && o.frame != FrameKind::Model)
        throw Error(ErrorCode::InvalidArgument, "--frame EME2000 or GCRF needs the epoch of the start: give --start");
    return e;
}

int Run(const PropagateOptions& o) {
    ReadStartEpoch(o.startEpoch); // a malformed --start before any work
    const GravityModel model = ReadModel(o);
    std::printf("propagate: model %s\n", o.modelFile.c_str());
    CorrectionSettings corrections = o.corrections;
    corrections.threads = static_cast<int>(o.threads);
    Start start = MakeStart(o, model, corrections);
    const StartEpoch epoch = EpochOfStart(o, start);
    const CorrectedOrbit orbit = MakeCorrectedOrbit(model, start.state, corrections, start.kept);
    Grid g;
    g.t0 = start.state.t0;
    g.step = o.step;
    g.count = static_cast<long long>(std::floor(o.days * 86400 / o.step * (1 + 1e-15L))) + 1;
    std::printf("propagate: %s%s from %s at t = %.10Lg s: %lld state%s every %.10Lg s over %.10Lg days\n",
                o.corrections.corrections == Corrections::none ? "the two-centre orbit" : "",
                CorrectionLabel(corrections.corrections, corrections.degree).c_str(), start.source.c_str(), g.t0,
                g.count, g.count == 1 ? "" : "s", g.step, o.days);
    if (start.trajectory) PrintAgainstTrajectory(*start.trajectory, orbit, g.t0, g.At(g.count - 1), o.threads);
    WriteStates(o, g, epoch, orbit, start.source);
    for (const std::string* file : {&o.csvFile, &o.oemFile})
        if (!file->empty())
            std::printf("propagate: wrote %s (%lld state%s)\n", file->c_str(), g.count, g.count == 1 ? "" : "s");
    return 0;
}

} // namespace

namespace {

// What the command line said beside the options' values, for the checks of the whole.
struct GivenOptions {
    bool model = false, degree = false, days = false;
    int starts = 0;
};

// The checks of the options taken together; false with a message.
bool CheckPropagateOptions(PropagateOptions& o, const GivenOptions& given, std::string& message) {
    auto fail = [&](const std::string& text) {
        message = text;
        return false;
    };
    if (given.starts == 0) return fail("no start given: one of --state, --kepler, --from (see --help)");
    if (given.starts > 1) return fail("give only one of --state, --kepler, --from");
    if (!given.days) return fail("--days D is missing: the span to propagate over");
    if (o.fitDays > 0 && o.start != StartKind::Trajectory) return fail("--fit-days fits the start to --from's trajectory");
    if (given.degree && o.corrections.corrections == Corrections::none)
        return fail("--degree is the highest degree of the corrections: it needs --corrections zonal or zonal+tesseral");
    if (o.frame != FrameKind::Model && o.startEpoch.empty() && o.start != StartKind::Trajectory)
        return fail("--frame EME2000 or GCRF needs the epoch of the start: give --start");
    if (o.start == StartKind::Kepler) {
        const extended* x = o.values;
        if (!(x[0] > 0)) return fail("--kepler: the semi-major axis must be positive");
        if (x[1] < 0 || x[1] >= 0.94L)
            return fail("--kepler: the eccentricity must be from 0 to below 0.94 (the elements' own branch)");
    }
    if (o.days * 86400 / o.step > MaxRecords)
        return fail("--days and --step give more than " + ShowReal(MaxRecords) + " states");
    if (!given.model) o.modelFile = DefaultDataFile(o.modelFile);
    const std::pair<const std::string*, const char*> outputs[] = {{&o.csvFile, "--csv"}, {&o.oemFile, "--oem"}};
    for (const auto& [file, name] : outputs) {
        if (file->empty()) continue;
        bool input = SameFile(*file, o.modelFile) || (!o.trajectoryFile.empty() && SameFile(*file, o.trajectoryFile)) ||
                     (!o.eopFile.empty() && SameFile(*file, o.eopFile));
        for (const std::string& later : o.laterTrajectoryFiles) input = input || SameFile(*file, later);
        if (input) return fail(std::string(name) + " " + *file + " is an input file");
    }
    if (!o.csvFile.empty() && !o.oemFile.empty() && SameFile(o.csvFile, o.oemFile))
        return fail("--csv and --oem name the same file");
    if ((!o.satellite.empty() || !o.eopFile.empty()) && o.start != StartKind::Trajectory)
        return fail("--satellite and --eop choose and turn the states of --from's SP3 files");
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
        if (!ReadNumber(v, out) || !(out > 0)) return fail(a + " needs " + what + ", not '" + v + "'");
        return true;
    };
    auto whole = [&](extended low, extended high, int& out) {
        extended n = 0;
        if (!ReadNumber(v, n) || n != std::floor(n) || n < low || n > high)
            return fail(a + " needs a whole number from " + ShowReal(low) + " to " + ShowReal(high) + ", not '" +
                        v + "'");
        out = static_cast<int>(n);
        return true;
    };
    known = true;
    if (a == "--model") {
        o.modelFile = v;
        given.model = true;
    } else if (a == "--corrections") {
        if (!ParseCorrections(v, o.corrections.corrections))
            return fail("--corrections needs none, zonal or zonal+tesseral, not '" + v + "'");
    } else if (a == "--degree") {
        if (!whole(2, MaxDegree, o.corrections.degree)) return false;
        given.degree = true;
    } else if (a == "--greenwich") {
        if (!ReadNumber(v, o.corrections.greenwichDeg))
            return fail("--greenwich needs an angle in degrees, not '" + v + "'");
        o.greenwichGiven = true;
    } else if (a == "--precision") {
        if (v != "fast" && v != "extended") return fail("--precision needs 'fast' or 'extended', not '" + v + "'");
        o.corrections.precision = v == "fast" ? Precision::fast : Precision::extended;
    } else if (a == "--from" && o.start == StartKind::Trajectory) {
        o.laterTrajectoryFiles.push_back(v); // SP3 files in time order (ReadTrajectories checks)
    } else if (a == "--from") {
        o.trajectoryFile = v;
        o.start = StartKind::Trajectory;
        ++given.starts;
    } else if (a == "--satellite") { // real orbits in: SP3 satellite and Earth orientation
        o.satellite = v;
    } else if (a == "--eop") {
        o.eopFile = v;
    } else if (a == "--fit-days") {
        return positive(o.fitDays, "a positive number of days");
    } else if (a == "--days") {
        given.days = true;
        return positive(o.days, "a positive number of days");
    } else if (a == "--step") {
        return positive(o.step, "a positive step in seconds");
    } else if (a == "--start") {
        if (v.empty()) return fail("--start needs a UTC epoch YYYY-MM-DDThh:mm:ss[.f]");
        o.startEpoch = v;
    } else if (a == "--frame") {
        FrameKind f = FrameKind::Model;
        if (v != "model" && v != ModelFrameName && !(FrameNamed(v, f) && (f == FrameKind::EME2000 || f == FrameKind::GCRF)))
            return fail("--frame needs model, EME2000 or GCRF, not '" + v + "'");
        o.frame = f;
    } else if (a == "--threads") {
        int n = 0;
        if (!whole(1, 1024, n)) return false;
        o.threads = static_cast<unsigned>(n);
    } else if (a == "--oem" || a == "--csv") {
        if (v.empty()) return fail(a + " needs a file name, not an empty one");
        (a == "--oem" ? o.oemFile : o.csvFile) = v;
    } else {
        known = false;
        return fail("unknown option or argument '" + a + "' (see --help)");
    }
    return true;
}

} // namespace

bool ParsePropagateOptions(const std::vector<std::string>& args, PropagateOptions& o, std::string& message) {
    GivenOptions given;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (a == "--help" || a == "-h" || a == "--version") {
            (a == "--version" ? o.version : o.help) = true;
            return true;
        }
        if (a == "--state" || a == "--kepler") {
            if (k + 6 >= args.size()) {
                message = "option " + a + " needs 6 numbers";
                return false;
            }
            for (int j = 0; j < 6; ++j)
                if (!ReadNumber(args[k + 1 + j], o.values[j])) {
                    message = "option " + a + ": '" + args[k + 1 + j] + "' is not a finite number";
                    return false;
                }
            k += 6;
            o.start = a == "--state" ? StartKind::State : StartKind::Kepler;
            ++given.starts;
            continue;
        }
        bool known = false;
        const bool hasValue = k + 1 < args.size();
        const bool taken = TakeValueOption(a, hasValue ? args[k + 1] : std::string(), o, given, known, message);
        if (known && !hasValue) message = "option " + a + " needs a value";
        if (!taken || !hasValue) return false;
        ++k;
    }
    return CheckPropagateOptions(o, given, message);
}

std::string PropagateHelpText() {
    return R"(usage: propagate [options] (--state X Y Z VX VY VZ | --kepler A E I NODE PERI M |
                 --from TRAJECTORY [--fit-days D]) --days D

Propagates the intermediate orbit of the generalized problem of two fixed
centres (c and sigma from J2 and J3 of the model), with its first-order
corrections for the rest of the field, from a start: the theory as a
propagator. Writes the states every --step seconds from the start over --days
days as a CSV and a CCSDS OEM (the states compare uses for the same start and
corrections, bit for bit on the same path).

Start (one of):
  --state X Y Z VX VY VZ  position (km) and velocity (km/s) at t = 0 s in the
                     model's inertial equatorial frame
  --kepler A E I NODE PERI M
                     Keplerian elements at t = 0 s: A in km, E from 0 to below
                     0.94, the angles in degrees (the batch program's two-body state)
  --from TRAJECTORY  the first state of a results file, an OEM or SP3 files
                     (read as compare reads them), at its first record's time;
                     repeated for SP3 files in time order
  --satellite ID     the satellite of the SP3 files ("G01", "L52")
  --eop FILE         Earth-orientation data for SP3 files (IERS finals2000A,
                     EOP 14 or 20 C04, or MJD x y UT1-UTC; see compare --help)
  --fit-days D       with --from: the start fitted by least squares to the
                     positions of the trajectory's first D days, as compare
                     --fit-days D fits it (the same rms and start); the
                     propagation beyond the D days is a prediction. With --from
                     the report lists the largest |dr| per day against the
                     trajectory's records within the span.

Orbit:
  --model FILE       gravity model (default jgm3.dat in the current folder,
                     else the installed one, PREFIX/share/pramutik)
  --corrections C    none, zonal (the zonal harmonics beyond the two centres:
                     rates, mean energy, long-period drift) or zonal+tesseral
                     (default; also the tesseral and sectorial terms)
  --degree N         highest degree (and tesseral order) of the corrections,
                     2 to 70 (default 70)
  --greenwich DEG    Greenwich angle at the start (deg) for the tesseral
                     correction; default 0 for --state and --kepler (integrate's
                     default), the trajectory's Earth orientation for --from
                     (as compare finds it)
  --precision P      extended (default: the batch program's 80-bit path) or
                     fast (double on reduced angles, within some 1e-10 km)

Output:
  --days D           span from the start, days (> 0; required)
  --step S           output step, s (> 0; default 60); states at t0 + k S
  --start EPOCH      the UTC epoch of the start, YYYY-MM-DDThh:mm:ss[.f]: the
                     CSV gains an epoch_utc column and the OEM UTC epochs; with
                     --from an OEM, its first epoch unless --start is given
  --frame F          the OEM's REF_FRAME: model (PRAMUTIK_MODEL_EQUATORIAL,
                     default), or with an epoch EME2000 or GCRF, the model frame
                     taken as the true equator and equinox of the start epoch
                     (as compare reads such an OEM back, ERFA IAU 2006/2000A)
  --csv FILE         t_s,x_km,y_km,z_km,vx_km_s,vy_km_s,vz_km_s (17 significant
                     digits; with --start epoch_utc after t_s)
  --oem FILE         CCSDS OEM 2.0 (20 significant digits); without --start in
                     TT, t = 0 at 2000-01-01T12:00:00, as integrate writes
  --threads N        threads of the fit and of the tesseral set-up
  --help             this text
  --version          the program's name and version

An output named by a link goes to the link's target; one named by a device or
a pipe is written into it. Exit status: 0 done, 1 bad input (a file that
cannot be read, a start outside the orbit's domain such as a hyperbolic state,
a fit that does not converge) or a failed output (no output file is left
behind), 2 a faulty command line.
)";
}

int RunPropagateTool(const std::vector<std::string>& args) {
    PropagateOptions o;
    std::string message;
    if (!ParsePropagateOptions(args, o, message)) {
        std::fprintf(stderr, "propagate: %s\n", message.c_str());
        return 2;
    }
    if (o.help) {
        std::fputs(PropagateHelpText().c_str(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    if (o.version) {
        std::printf("propagate %s\n", Version);
        return 0;
    }
    try {
        return Run(o);
    } catch (const Error& e) {
        std::fflush(stdout);
        const ErrorCode c = e.code();
        if (c == ErrorCode::NotBound || c == ErrorCode::Radial || c == ErrorCode::Equatorial ||
            c == ErrorCode::Collision || c == ErrorCode::Circular || c == ErrorCode::NoConvergence)
            std::fprintf(stderr, "propagate: the start is outside the intermediate orbit's domain (%s): %s\n",
                         ErrorCodeName(e.code()), e.what());
        else
            std::fprintf(stderr, "propagate: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "propagate: %s\n", e.what());
        return 1;
    }
}

} // namespace pramutik
