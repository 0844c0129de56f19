// The integration's settings from a command line: every value is checked where
// it is read, and the combinations after all have been read; the field and the
// initial state they choose.
#include "pramutik/integration/integration_options.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <utility>

#include "pramutik/base/installed_data.hpp"
#include "pramutik/base/error.hpp"
#include "pramutik/base/number_text.hpp"
#include "pramutik/forces/third_body.hpp"
#include "pramutik/earth/time_frames.hpp"
#include "pramutik/orbit/kepler.hpp"
#include "pramutik/output/file_names.hpp"
#include "pramutik/trajectory/results_file.hpp"

namespace pramutik {

namespace {

// In seconds this is 24000 * 86400 = 2 073 600 000, just under 2^31 - 1 = 2 147 483 647; 24855 is
// the last whole number of days that would still fit.
constexpr extended MaxDays = 24000.0L;      // the batch reader takes elapsed seconds as 32-bit
constexpr extended MaxStartTime = 1e9L;     // s
constexpr extended MinStep = 1e-3L;         // s
// CheckValues compares the step count with this while it is still a floating-point number, so that
// the conversion to long in OutputSteps cannot overflow, even where long has 32 bits.
constexpr long MaxOutputSteps = 100000000L; // some 10 GB of results file
constexpr extended MinTolerance = 1e-20L;
constexpr extended MaxTolerance = 1e-3L;

// Accepts a decimal integer only if strtol consumes the whole text: "12x" stops at the x and is
// refused. The empty text needs its own test, because strtol would consume nothing and the end
// test would pass. The bound of a million either way makes the cast to int lossless. value is
// written on success only.
bool ParseIntText(const std::string& text, int& value) {
    if (text.empty()) return false;
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would look like a failure here.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size() || v < -1000000 || v > 1000000) return false;
    value = static_cast<int>(v);
    return true;
}

// A cursor over the arguments, shared with the loop of ParseIntegrationOptions: the loop takes the
// option's name and moves next on, and the methods here take its values. Both references belong to
// the caller and must outlive the reader; message is the same string that the parser hands back.
struct ArgumentReader {
    const std::vector<std::string>& args;
    std::size_t next = 0;
    std::string& message;

    // Takes the next argument whatever it looks like. A leading dash must be allowed, since
    // negative numbers such as "--step -60" are legitimate values.
    bool Text(const std::string& option, std::string& value) {
        if (next >= args.size()) {
            message = "option " + option + " needs a value";
            return false;
        }
        value = args[next++];
        return true;
    }

    bool Real(const std::string& option, extended& value) {
        std::string text;
        if (!Text(option, text)) return false;
        if (!ReadNumber(text, value)) {
            message = "option " + option + ": '" + text + "' is not a finite number";
            return false;
        }
        return true;
    }

    // Tests for a missing argument itself before calling Real, so that a short list is reported
    // with the count needed ("needs 6 numbers") and not as one missing value. Numbers read before
    // a failure have already been stored in values, which must have room for count of them.
    bool Reals(const std::string& option, extended* values, int count) {
        for (int k = 0; k < count; ++k) {
            if (next >= args.size()) {
                message = "option " + option + " needs " + std::to_string(count) + " numbers";
                return false;
            }
            if (!Real(option, values[k])) return false;
        }
        return true;
    }

    bool Int(const std::string& option, int& value) {
        std::string text;
        if (!Text(option, text)) return false;
        if (!ParseIntText(text, value)) {
            message = "option " + option + ": '" + text + "' is not an integer";
            return false;
        }
        return true;
    }
};

// Sets the message and yields false, so that a check can report and leave in one return statement.
bool Fail(std::string& message, const std::string& text) {
    message = text;
    return false;
}

// x for a message, to `digits` significant digits.
std::string Num(extended x, int digits = 12) {
    // 64 characters hold a sign, the 15 digits that the callers here ask for at most, the point
    // and an exponent; snprintf would cut a longer text, not overrun the buffer.
    char text[64];
    std::snprintf(text, sizeof text, "%.*Lg", digits, x);
    return text;
}

// "moon,sun,srp,drag,tides" in any order and subset, "all" or "none".
bool ReadForces(const std::string& list, ForceSelection& f, std::string& message) {
    // Starts from no force, after which the names add up: "all" sets every flag and "none" changes
    // nothing, so "moon,none" still selects the Moon.
    f = ForceSelection{};
    std::size_t at = 0;
    // For "moon,sun" the first pass finds the comma at 4, takes "moon" and sets at to 5; the
    // second finds no comma, takes "sun" and ends the loop. The body runs at least once, so an
    // empty list is refused as an empty name. So is a trailing comma: at then equals the length,
    // where substr gives an empty string and does not throw.
    do {
        const std::size_t comma = list.find(',', at);
        const std::string name = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        at = comma == std::string::npos ? std::string::npos : comma + 1;
        if (name == "moon")
            f.moon = true;
        else if (name == "sun")
            f.sun = true;
        else if (name == "srp")
            f.srp = true;
        else if (name == "drag")
            f.drag = true;
        else if (name == "tides")
            f.tides = true;
        else if (name == "all")
            f = {true, true, true, true, true};
        else if (name != "none")
            return Fail(message, "option --forces: '" + (IsOneLineText(name) ? name : std::string("?")) +
                                     "' is none of moon, sun, srp, drag, tides, all, none");
    } while (at != std::string::npos);
    return true;
}

// Stores one option and consumes its values. Only the form of a value is judged here (a number, an
// integer, a known word); ranges and combinations wait for CheckValues, because an option that
// comes later may change what is allowed. A new option must consume exactly its own values, or the
// loop would take a leftover value for an option name.
bool ReadOne(ArgumentReader& in, const std::string& option, IntegrationOptions& o, std::string& message) {
    if (option == "--help" || option == "-h") {
        // Does not end the parsing: the arguments that follow are still read, and an unknown
        // option among them still fails.
        o.help = true;
        return true;
    }
    if (option == "--version") {
        o.version = true;
        return true;
    }
    if (option == "--model") return in.Text(option, o.modelFile);
    if (option == "--output") return in.Text(option, o.outputFile);
    if (option == "--oem") return in.Text(option, o.oemFile);
    if (option == "--field") {
        std::string name;
        if (!in.Text(option, name)) return false;
        if (name == "full")
            o.field = FieldKind::Full;
        else if (name == "zonal")
            o.field = FieldKind::Zonal;
        else if (name == "two-centre" || name == "two-center")
            o.field = FieldKind::TwoCentre;
        else
            return Fail(message, "option --field: '" + name + "' is none of full, zonal, two-centre");
        return true;
    }
    if (option == "--degree") return in.Int(option, o.degree);
    if (option == "--order") return in.Int(option, o.order);
    if (option == "--greenwich") return in.Real(option, o.greenwichDeg);
    if (option == "--earth-rate") return in.Real(option, o.omega);
    if (option == "--orbit") {
        // Each of the initial-state options sets the kind, so the last one would win; CheckValues
        // refuses the mixture by counting the options given, not by looking at initial.
        o.initial = InitialStateKind::TestOrbit;
        return in.Int(option, o.testOrbit);
    }
    if (option == "--angles") return in.Reals(option, o.angles, 3);
    if (option == "--kepler") {
        o.initial = InitialStateKind::Kepler;
        return in.Reals(option, o.kepler, 6);
    }
    if (option == "--state") {
        o.initial = InitialStateKind::Cartesian;
        return in.Reals(option, o.state, 6);
    }
    if (option == "--start") return in.Real(option, o.startTime);
    if (option == "--step") return in.Real(option, o.step);
    if (option == "--days") return in.Real(option, o.days);
    if (option == "--rel-tol") return in.Real(option, o.integration.relTol);
    if (option == "--abs-tol") return in.Real(option, o.integration.absTol);
    if (option == "--integrator") {
        std::string name;
        if (!in.Text(option, name)) return false;
        if (name == "rkf78")
            o.integration.method = IntegratorKind::Fehlberg78;
        else if (name == "bulirsch-stoer")
            o.integration.method = IntegratorKind::BulirschStoer;
        else
            return Fail(message, "option --integrator: '" + name + "' is neither rkf78 nor bulirsch-stoer");
        return true;
    }
    if (option == "--epoch") {
        // The text is only stored here, because its meaning depends on --time-scale, which may
        // follow; EpochInTT parses it once everything has been read.
        o.realEpoch = true;
        return in.Text(option, o.epoch);
    }
    if (option == "--time-scale") return in.Text(option, o.timeScale);
    if (option == "--eop") return in.Text(option, o.eopFile);
    if (option == "--oem-frame") return in.Text(option, o.oemFrame);
    if (option == "--from") {
        std::string file;
        if (!in.Text(option, file)) return false;
        // The one option with a value that may be repeated: each use appends a file, and the order
        // on the command line is kept.
        o.fromFiles.push_back(file);
        o.initial = InitialStateKind::Cartesian;
        return true;
    }
    if (option == "--satellite") return in.Text(option, o.satellite);
    if (option == "--forces") {
        std::string list;
        if (!in.Text(option, list)) return false;
        return ReadForces(list, o.forces, message);
    }
    if (option == "--srp-area-mass") return in.Real(option, o.srpAreaMass);
    if (option == "--drag-area-mass") return in.Real(option, o.dragAreaMass);
    if (option == "--density-scale") return in.Real(option, o.atmosphere.densityScale);
    if (option == "--bulge-exponent") return in.Int(option, o.atmosphere.exponent);
    if (option == "--object-name") return in.Text(option, o.objectName);
    if (option == "--object-id") return in.Text(option, o.objectId);
    return Fail(message, "unknown option '" + option + "' (see --help)");
}

// The epoch, the forces and their parameters, together.
bool CheckForces(const IntegrationOptions& o, const std::set<std::string>& given, std::string& message) {
    // Asks whether the option stood on the command line. The fields of o cannot tell that, since
    // an option left out and one given with its default value look the same there.
    auto has = [&](const char* name) { return given.count(name) != 0; };
    if (has("--time-scale") && !o.realEpoch) return Fail(message, "--time-scale belongs to --epoch");
    if (has("--eop") && !o.realEpoch && !has("--from")) return Fail(message, "--eop belongs to --epoch or --from");
    if (has("--from")) {
        // The trajectory supplies both the state and the epoch, so each option that would set
        // either of them a second time is refused by name.
        for (const char* other : {"--epoch", "--time-scale", "--start", "--orbit", "--kepler", "--state", "--angles"})
            if (has(other))
                return Fail(message, std::string("--from takes the initial state and its epoch from the trajectory: ") +
                                         other + " does not apply");
    } else if (has("--satellite")) {
        return Fail(message, "--satellite belongs to --from (an SP3 file)");
    }
    if (has("--eop") && o.eopFile.empty()) return Fail(message, "option --eop: the file name is empty");
    if (has("--oem-frame")) {
        if ((!o.realEpoch && !has("--from")) || !has("--oem"))
            return Fail(message, "--oem-frame belongs to an OEM (--oem) of a run with an epoch (--epoch or --from)");
        if (o.oemFrame != "GCRF" && o.oemFrame != "EME2000")
            return Fail(message, "option --oem-frame: '" + (IsOneLineText(o.oemFrame) ? o.oemFrame : std::string("?")) +
                                     "' is neither GCRF nor EME2000");
    }
    if (o.realEpoch) {
        TimeScale scale;
        extended gps;
        if (!ReadTimeScale(o.timeScale, scale, gps))
            return Fail(message, "option --time-scale: '" + (IsOneLineText(o.timeScale) ? o.timeScale : std::string("?")) +
                                     "' is none of UTC, TAI, TT, GPS, TDB");
        if (has("--greenwich") || has("--earth-rate"))
            return Fail(message, "--greenwich and --earth-rate do not apply with --epoch: the Earth's orientation "
                                 "follows from the epoch");
        CalendarTime tt;
        extended ttMinusUtc;
        // Run for its checks alone: the text, the scale, the existence of a UTC and the years of
        // the run. The times found are dropped, and the functions that need them call EpochInTT
        // again.
        if (!EpochInTT(o, tt, ttMinusUtc, message)) return false;
    }
    const ForceSelection& f = o.forces;
    if (f.Any() && !o.realEpoch && !has("--from"))
        return Fail(message, "--forces needs --epoch (or --from a trajectory with epochs): the Moon's and the Sun's "
                             "places, the shadow, the atmosphere's bulge and the tides are those of a real moment");
    // The two flags must agree, and one comparison catches both mistakes: the force without its
    // area-to-mass ratio, and the ratio without its force. The value of f.srp then tells which of
    // them happened and picks the message. The drag below works the same way.
    if (has("--srp-area-mass") != f.srp)
        return Fail(message, f.srp ? "the radiation pressure (--forces srp) needs --srp-area-mass (Cr A/m, m**2/kg)"
                                   : "--srp-area-mass belongs to the radiation pressure (--forces srp)");
    if (has("--drag-area-mass") != f.drag)
        return Fail(message, f.drag ? "the drag (--forces drag) needs --drag-area-mass (Cd A/m, m**2/kg)"
                                    : "--drag-area-mass belongs to the drag (--forces drag)");
    if ((has("--density-scale") || has("--bulge-exponent")) && !f.drag)
        return Fail(message, "--density-scale and --bulge-exponent belong to the drag (--forces drag)");
    // Written as the negation of the allowed range, so that a NaN, for which every comparison is
    // false, would be refused as well.
    if (f.srp && !(o.srpAreaMass >= 0 && o.srpAreaMass <= 100))
        return Fail(message, "option --srp-area-mass: Cr A/m must lie in 0 to 100 m**2/kg");
    if (f.drag && !(o.dragAreaMass >= 0 && o.dragAreaMass <= 100))
        return Fail(message, "option --drag-area-mass: Cd A/m must lie in 0 to 100 m**2/kg");
    if (f.drag && !(o.atmosphere.densityScale > 0 && o.atmosphere.densityScale <= 100))
        return Fail(message, "option --density-scale: the factor must lie above 0 and at most 100");
    if (f.drag && (o.atmosphere.exponent < 2 || o.atmosphere.exponent > 6))
        return Fail(message, "option --bulge-exponent: n must lie in 2 to 6");
    return true;
}

// Checks ranges and combinations and stops at the first fault. The order matters: the step must be
// known to be at least MinStep in size before anything divides by it, and the duration and the
// step count must be in range before OutputSteps is called, which happens for the OEM's epochs
// and, through CheckForces, for the years of the run.
bool CheckValues(const IntegrationOptions& o, const std::set<std::string>& given, std::string& message) {
    auto has = [&](const char* name) { return given.count(name) != 0; };

    // Counts options given, not kinds set. None at all is allowed and leaves the default initial
    // state in force.
    const int initialKinds = (has("--orbit") ? 1 : 0) + (has("--kepler") ? 1 : 0) + (has("--state") ? 1 : 0);
    if (initialKinds > 1) return Fail(message, "give only one of --orbit, --kepler, --state");
    if (has("--angles") && o.initial != InitialStateKind::TestOrbit)
        return Fail(message, "--angles belongs to a catalogue test orbit, not to --kepler or --state");

    if (o.field == FieldKind::TwoCentre && (has("--degree") || has("--order")))
        return Fail(message, "--degree and --order do not apply to the two-centre field");
    if (o.field != FieldKind::Full && (has("--order") || has("--greenwich") || has("--earth-rate")))
        return Fail(message, "--order, --greenwich and --earth-rate apply to the full field only");
    if (o.degree < 0 || o.degree > MaxDegree)
        return Fail(message, "option --degree: " + std::to_string(o.degree) + " is outside 0 to " +
                                 std::to_string(MaxDegree));
    if (has("--order") && (o.order < 0 || o.order > o.degree))
        return Fail(message, "option --order: " + std::to_string(o.order) + " is outside 0 to the degree " +
                                 std::to_string(o.degree));

    if (o.initial == InitialStateKind::TestOrbit && (o.testOrbit < 1 || o.testOrbit > TestOrbitCount))
        return Fail(message, "option --orbit: " + std::to_string(o.testOrbit) + " is outside 1 to 6");
    // kepler holds a (km), e, i, node, argument of pericentre and mean anomaly, the angles in
    // degrees. Only a and e are bounded here; whether the pericentre clears the reference radius
    // needs the gravity model and is left to MakeInitialState.
    if (o.initial == InitialStateKind::Kepler) {
        if (!(o.kepler[0] > 0)) return Fail(message, "option --kepler: the semi-major axis must be positive");
        if (o.kepler[1] < 0) return Fail(message, "option --kepler: the eccentricity must not be negative");
        if (o.kepler[1] >= 1)
            return Fail(message, "option --kepler: eccentricity " + Num(o.kepler[1], 10) +
                                     " gives no bound orbit (it must be below 1)");
    }

    // The start time and the step may be negative, a negative step running backwards in time;
    // hence the absolute values here and below. The duration is a length and must be positive.
    if (std::fabs(o.startTime) > MaxStartTime)
        return Fail(message, "option --start: the start time must lie within +-1e9 s");
    if (std::fabs(o.step) < MinStep) return Fail(message, "option --step: the output step must be at least 0.001 s in size");
    if (!(o.days > 0) || o.days > MaxDays)
        return Fail(message, "option --days: the duration must be above 0 and at most 24000 days");
    const extended span = o.days * 86400.0L;
    if (std::fabs(o.step) > span) return Fail(message, "option --step: the output step is longer than the duration");
    // The duration must be a whole number of steps to within a relative 1e-9, which forgives
    // decimal values such as 0.1 day that have no exact binary form. One day in steps of 60 s
    // gives 1440 exactly. Steps of 7 s give 12342.86, rounded to 12343, and 12343 * 7 = 86401
    // misses 86400 by 1 s, far more than the 8.64e-5 s allowed.
    const extended count = std::round(span / std::fabs(o.step));
    if (std::fabs(count * std::fabs(o.step) - span) > 1e-9L * span)
        return Fail(message, "the duration (" + Num(span, 10) + " s) is not a whole number of output steps (" +
                                 Num(std::fabs(o.step), 10) + " s)");
    if (count > static_cast<extended>(MaxOutputSteps))
        return Fail(message, "more than 1e8 output steps: choose a longer step or a shorter duration");

    const IntegrationSettings& s = o.integration;
    // Below 1e-20 the steps shrink to where rounding, not the method, decides
    // the error: the run would crawl without getting any better.
    auto tolerable = [](extended tol) { return tol == 0 || (tol >= MinTolerance && tol <= MaxTolerance); };
    if (!tolerable(s.relTol)) return Fail(message, "option --rel-tol: must be 0 or lie in 1e-20 to 1e-3");
    if (!tolerable(s.absTol)) return Fail(message, "option --abs-tol: must be 0 or lie in 1e-20 to 1e-3");
    if (s.relTol == 0 && s.absTol == 0) return Fail(message, "--rel-tol and --abs-tol must not both be 0");

    if (o.outputFile.empty()) return Fail(message, "option --output: the file name is empty");
    if (o.modelFile.empty()) return Fail(message, "option --model: the file name is empty");
    if (SameFile(o.outputFile, o.modelFile)) return Fail(message, "the results file would overwrite the model file");
    if (has("--oem")) {
        if (o.oemFile.empty()) return Fail(message, "option --oem: the file name is empty");
        if (SameFile(o.oemFile, o.outputFile) || SameFile(o.oemFile, o.modelFile))
            return Fail(message, "option --oem: the OEM must go to a file of its own");
        if (o.step < 0) return Fail(message, "option --oem: an OEM lists its states in increasing time; use a positive --step");
    }
    // Must stay below the checks of --start, --step and --days: for a run with an epoch it
    // computes the end of the run from them.
    if (!CheckForces(o, given, message)) return false;
    // Filled only for a run without --epoch, where the epoch text is a plain calendar label with
    // no time scale behind it. The OEM check below reads it under the same condition; with --epoch
    // the text has already been checked in CheckForces.
    CalendarEpoch epoch;
    if (!o.realEpoch && !ParseCalendarEpoch(o.epoch, epoch))
        return Fail(message, "option --epoch: '" + o.epoch + "' is not of the form YYYY-MM-DDThh:mm:ss[.fff]");
    if (has("--oem") && !o.realEpoch) {
        // The end is the start plus a whole number of steps, as in the other functions here that
        // need it, so that all of them judge the same span.
        const extended tEnd = o.startTime + static_cast<extended>(OutputSteps(o)) * o.step;
        if (!OemEpochInRange(epoch, o.startTime) || !OemEpochInRange(epoch, tEnd))
            return Fail(message, "the OEM epochs from " + FormatEpochPlus(epoch, o.startTime) + " to " +
                                     FormatEpochPlus(epoch, tEnd) +
                                     " leave the years 0001 to 9999 that an OEM time can hold");
    }
    for (const auto& [option, text] : {std::pair{"--object-name", &o.objectName}, std::pair{"--object-id", &o.objectId}})
        if (!IsOneLineText(*text))
            return Fail(message, std::string("option ") + option +
                                     ": control characters (a line end, a tab, codes below 32 or 127) cannot stand in an OEM value");
    if ((has("--object-name") || has("--object-id")) && !has("--oem"))
        return Fail(message, "--object-name and --object-id apply to the OEM only (--oem FILE)");
    return true;
}

} // namespace

// Resets options and message, then takes the arguments in turn: for "--days 3 --step 60" the loop
// takes "--days", ReadOne takes "3", and the loop goes on at "--step". Defaults that depend on
// what was given are filled in after the loop, and CheckValues judges the result. On false,
// message holds the reason and options may be partly filled.
bool ParseIntegrationOptions(const std::vector<std::string>& args, IntegrationOptions& options, std::string& message) {
    options = IntegrationOptions{};
    message.clear();
    ArgumentReader in{args, 0, message};
    std::set<std::string> given;
    while (in.next < args.size()) {
        const std::string option = args[in.next++];
        // insert reports whether the name is new, so a second use is caught before its value is
        // read. Help and version take no value and may be repeated harmlessly.
        if (option != "--help" && option != "-h" && option != "--version" && option != "--from" &&
            !given.insert(option).second)
            return Fail(message, "option " + option + " is given twice");
        if (option == "--from") given.insert(option); // repeated: SP3 files in time order
        if (!ReadOne(in, option, options, message)) return false;
    }
    // A request for help or the version skips all checks of values, so that it works without a
    // valid set of options.
    if (options.help || options.version) return true;
    // Settled before CheckValues, which compares the model file with the output files and must see
    // the path that will be used. modelDefaulted records that the path was not given on the
    // command line.
    if (!given.count("--model")) {
        options.modelFile = DefaultDataFile(options.modelFile);
        options.modelDefaulted = true;
    }
    // A negative order stands for every order up to the degree. It can be replaced only after the
    // loop, since --degree may come last, and must be before MakeField passes the order on.
    if (options.order < 0) options.order = options.degree;
    return CheckValues(options, given, message);
}

// The number of steps, not of states, the same for either direction of time: 1 day at -60 s gives
// 1440. Rounding to nearest is needed because the quotient may come out just below the whole
// number. Needs a step other than 0 and a count within MaxOutputSteps, both ensured by
// CheckValues.
long OutputSteps(const IntegrationOptions& options) {
    return std::lround(options.days * 86400.0L / std::fabs(options.step));
}


namespace {

constexpr extended DegreesToRadians = std::numbers::pi_v<extended> / 180.0L;

} // namespace

// The run's ends within the years 1960 to 2100.
bool InYears(const IntegrationOptions& o, const CalendarTime& tt, std::string& message) {
    // With a negative step tEnd lies before the start. The whole run lies between its two ends, so
    // testing these two moments is enough; the limits themselves are allowed.
    const extended tEnd = o.startTime + static_cast<extended>(OutputSteps(o)) * o.step;
    for (extended t : {o.startTime, tEnd}) {
        const CalendarTime at = TTDay(tt.mjd, tt.second + t);
        if (at.mjd < 36934 || at.mjd > 88433) // 1960-01-01 to 2100-12-31
            return Fail(message, "the run from the epoch '" + (IsOneLineText(o.epoch) ? o.epoch : std::string("?")) +
                                     "' leaves the years 1960 to 2100, where UTC (for UT1) and the Moon's and the "
                                     "Sun's ephemerides hold");
    }
    return true;
}

// TT - UTC at a moment in TT, from its UTC time tag.
bool TTMinusUtc(const CalendarTime& tt, extended& ttMinusUtc, std::string& message) {
    // Goes by way of a UTC text because SecondsToTT wants the moment expressed in the scale it
    // converts from, while only TT is at hand. The steps run in order and stop at the first
    // failure, whose reason is in why. For a date in 2020 the result is 37 + 32.184 = 69.184 s.
    std::string tag, why;
    CalendarTime utc;
    if (!UtcTimeTag(tt.mjd, tt.second, tag, why) || !ParseCalendarTime(tag, utc, why) ||
        !SecondsToTT(TimeScale::UTC, utc, ttMinusUtc, why))
        return Fail(message, "option --epoch: the epoch has no UTC (" + why + "), which UT1 = UTC needs");
    return true;
}

// The one place where the run's epoch becomes TT. An epoch already in TT is taken as it is;
// otherwise the text is read in its time scale and converted. Both ways end with the same two
// tests, so a success also means that TT - UTC is known and that the whole run lies in the
// permitted years. The outputs are meaningful only on success.
bool EpochInTT(const IntegrationOptions& o, CalendarTime& tt, extended& ttMinusUtc, std::string& message) {
    if (o.hasEpochTT) {
        tt = o.epochTT;
        return TTMinusUtc(tt, ttMinusUtc, message) && InYears(o, tt, message);
    }
    TimeScale scale;
    extended taiMinusGps;
    std::string why;
    CalendarTime given;
    if (!ReadTimeScale(o.timeScale, scale, taiMinusGps))
        return Fail(message, "option --time-scale: none of UTC, TAI, TT, GPS, TDB");
    if (!ParseCalendarTime(o.epoch, given, why))
        return Fail(message, "option --epoch: '" + (IsOneLineText(o.epoch) ? o.epoch : std::string("?")) +
                                 "' is not an ISO 8601 time YYYY-MM-DDThh:mm:ss[.f] (" + why + ")");
    extended ttMinusScale;
    if (!SecondsToTT(scale, given, ttMinusScale, why)) return Fail(message, "option --epoch: " + why);
    // Adds up the offsets to TT: midnight UTC in 2020 becomes second 69.184 of the day. GPS time
    // runs 19 s behind TAI, so midnight GPS is 19 + 32.184 = 51.184 s TT.
    tt = TTDay(given.mjd, given.second + ttMinusScale + taiMinusGps);
    return TTMinusUtc(tt, ttMinusUtc, message) && InYears(o, tt, message);
}

// Chooses the time scale in which the OEM's times are written. TT is set first and is the fallback
// that each early return keeps; the user's own scale replaces it only at the end, once nothing
// stands against it. False means that the epoch itself is bad, never that the scale was changed.
bool OemTimeLabel(const IntegrationOptions& o, std::string& timeSystem, CalendarEpoch& label, std::string& message) {
    CalendarTime tt;
    extended ttMinusUtc;
    if (!EpochInTT(o, tt, ttMinusUtc, message)) return false;
    // The label counts its days from 1970-01-01, which is MJD 40587; 2000-01-01, MJD 51544,
    // becomes day 10957.
    constexpr long long Mjd1970 = 40587;
    timeSystem = "TT";
    label = {tt.mjd - Mjd1970, tt.second};
    CalendarTime given;
    std::string why;
    if (o.hasEpochTT || !ParseCalendarTime(o.epoch, given, why)) return true; // a trajectory's epoch: TT
    // A second of 86400 or more is a time such as 23:59:60, which the label's plain day and second
    // cannot carry forward as an ordinary day would.
    if (given.second >= 86400 || o.timeScale == "TDB") return true;            // at a leap second; TDB
    if (o.timeScale == "UTC") {
        // TT - UTC at the run's ends from their UTC tags.
        const extended tEnd = o.startTime + static_cast<extended>(OutputSteps(o)) * o.step;
        // UTC labels formed by adding elapsed seconds are right only if TT - UTC stays the same
        // over the run. From 2016-12-30 for five days it goes from 68.184 to 69.184 s: the change
        // of 1 s exceeds the 0.5 s limit, which rounding never reaches, and the labels stay in TT.
        // A moment whose UTC cannot be found also falls back to TT and is no error.
        for (extended t : {o.startTime, tEnd}) {
            const CalendarTime at = TTDay(tt.mjd, tt.second + t);
            std::string tag;
            CalendarTime utc;
            extended d = 0;
            if (!UtcTimeTag(at.mjd, at.second, tag, why) || !ParseCalendarTime(tag, utc, why) ||
                !SecondsToTT(TimeScale::UTC, utc, d, why) || std::fabs(d - ttMinusUtc) > 0.5L)
                return true;
        }
    }
    timeSystem = o.timeScale;
    label = {given.mjd - Mjd1970, given.second};
    return true;
}

// Turns checked options into the model that the integration reads. eop may be null, and then UT1 -
// TT is held at its value for the epoch. m is not touched until every check has passed.
bool MakeForceModel(const IntegrationOptions& o, std::shared_ptr<const EopTable> eop, ForceModel& m,
                    std::string& message) {
    CalendarTime tt;
    extended ttMinusUtc;
    if (!EpochInTT(o, tt, ttMinusUtc, message)) return false;
    if (eop) {
        // The table must hold the run's span (and an hour's node beyond either end).
        const extended tEnd = o.startTime + static_cast<extended>(OutputSteps(o)) * o.step;
        try {
            // EnvironmentAt makes the nodes on both sides of a time: at t = 86400 s, with nodes
            // 3600 s apart, these are numbers 24 and 25, the second at 90000 s. The margin must
            // therefore be no smaller than ForceModel::nodeSpacing. The interpolated values are
            // not used; what counts is whether the call throws.
            for (extended t : {std::min(o.startTime, tEnd) - 3600, std::max(o.startTime, tEnd) + 3600}) {
                const CalendarTime at = TTDay(tt.mjd, tt.second + t);
                InterpolateEop(*eop, at.mjd, at.second);
            }
        } catch (const Error& error) {
            return Fail(message, "the Earth-orientation file '" + eop->file + "' does not cover the run: " +
                                     error.message());
        }
    }
    // Clears whatever the caller's model held, so that the fields not set below (the node spacing,
    // k2, the pole) have their defaults.
    m = ForceModel{};
    m.forces = o.forces;
    m.srpAreaMass = o.srpAreaMass;
    m.dragAreaMass = o.dragAreaMass;
    m.atmosphere = o.atmosphere;
    m.epochMjdTT = tt.mjd;
    m.epochSecondTT = tt.second;
    // For an epoch in 2020 this is -69.184 s. RotationAt reads it only when the model has no
    // table.
    m.ut1MinusTT = -ttMinusUtc; // UT1 = UTC at the epoch, without a table
    // Comes last because the move empties eop, which the check above and its message still need.
    m.eop = std::move(eop);
    return true;
}

// A file name for a preamble line: control characters as '?'.
std::string SafeName(std::string name) {
    // The cast keeps the bytes of UTF-8 letters, which are negative where char is signed and would
    // otherwise count as below 32.
    for (char& ch : name)
        if (static_cast<unsigned char>(ch) < 32 || ch == 127) ch = '?';
    return name;
}

// Expects options that have passed ParseIntegrationOptions: the outcome of EpochInTT is not
// examined here, and tt goes straight into the text.
std::string ForceModelDescription(const IntegrationOptions& o) {
    CalendarTime tt;
    extended ttMinusUtc = 0;
    std::string message;
    EpochInTT(o, tt, ttMinusUtc, message);
    // The trajectory reader finds the epoch here (results_file.hpp: GcrsEpochKey).
    std::string text = "epoch of t = 0 s: " + o.epoch + " " + o.timeScale + " (MJD " + std::to_string(tt.mjd) + " + " +
                       Num(tt.second, 15) + " s TT), the Earth turned by the IAU 2006/2000A ITRS-GCRS rotation (ERFA) " +
                       (o.eopFile.empty() ? std::string("with UT1 - UTC = 0 at the epoch and no polar motion")
                                          : "with UT1 and polar motion from " + SafeName(o.eopFile)) +
                       "; forces:";
    const ForceSelection& f = o.forces;
    if (!f.Any()) return text + " none";
    std::string list;
    // Puts a blank before the first item and a comma before each later one, so the text reads ";
    // forces: Moon (...), Sun (...)".
    auto add = [&](const std::string& item) { list += (list.empty() ? " " : ", ") + item; };
    if (f.moon) add("Moon (ERFA eraMoon98, point mass, GM " + Num(MoonGM) + " km**3/s**2)");
    if (f.sun) add("Sun (ERFA eraEpv00, point mass, GM " + Num(SunGM) + " km**3/s**2)");
    if (f.srp) add("solar radiation pressure (cannonball, Cr A/m = " + Num(o.srpAreaMass) + " m**2/kg, conical shadow)");
    if (f.drag)
        add("drag (Harris-Priester, mean solar activity times " + Num(o.atmosphere.densityScale) + ", n = " +
            std::to_string(o.atmosphere.exponent) + ", co-rotating; Cd A/m = " + Num(o.dragAreaMass) + " m**2/kg)");
    if (f.tides) add("solid tides of the Moon and the Sun (degree 2, k2 = " + Num(TideLoveNumberK2) + ")");
    return text + list;
}

// The Greenwich angle is kept in degrees in the options and becomes radians here, on its way into
// the field. The two-centre case leaves the switch, so that the function ends in a return for any
// value of the enumeration.
ForceField MakeField(const IntegrationOptions& o, const GravityModel& model) {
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

// Tests the Keplerian orbit through r and v. With mu = 398600 and v = 7 km/s across r = 7000 km,
// the energy is 24.5 - 56.943 = -32.443, a = 6143 km, h = 49000, e = 0.1395 and the pericentre
// 5286 km: refused for a reference radius of 6378 km, although the position itself is above it.
bool CheckInitialOrbit(extended mu, extended re, const Vector3& r, const Vector3& v, std::string& message) {
    const extended rr = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    const extended v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (!(rr > re)) {
        message = "the initial position (r = " + Num(rr) + " km) is not above the reference radius " + Num(re) + " km";
        return false;
    }
    const extended energy = v2 * 0.5L - mu / rr;
    // Must precede the division below: at zero energy a would be infinite, and at positive energy
    // negative.
    if (!(energy < 0)) {
        message = "the initial state gives no bound orbit (energy " + Num(energy) + " km**2/s**2 is not negative)";
        return false;
    }
    const extended a = -mu / (2.0L * energy);
    const Vector3 h = {r[1] * v[2] - r[2] * v[1], r[2] * v[0] - r[0] * v[2], r[0] * v[1] - r[1] * v[0]};
    const extended h2 = h[0] * h[0] + h[1] * h[1] + h[2] * h[2];
    const extended e2 = 1.0L - h2 / (mu * a);
    // For a circular orbit rounding can leave e2 slightly below zero, and its square root would be
    // a NaN that fails the pericentre test; such an orbit counts as e = 0.
    const extended e = e2 > 0 ? std::sqrt(e2) : 0.0L;
    const extended pericentre = a * (1.0L - e);
    if (!(pericentre > re)) {
        message = "the orbit's pericentre (" + Num(pericentre) + " km) lies below the reference radius " + Num(re) +
                  " km";
        return false;
    }
    return true;
}

// Produces the starting position and velocity and a description of where they came from. Elements,
// from the catalogue or the command line, are converted with the model's own mu; a Cartesian state
// is taken as given. Either way the state then passes CheckInitialOrbit. Needs a model whose mu
// and re are already filled.
bool MakeInitialState(const IntegrationOptions& o, const GravityModel& model, Vector3& r, Vector3& v,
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
        // Tested on the elements before the conversion, so that the message can speak of a(1 - e),
        // the quantities the user typed.
        if (!(pericentre > model.re)) {
            message = "the orbit's pericentre a(1 - e) = " + Num(pericentre) + " km lies below the reference radius " +
                      Num(model.re) + " km";
            return false;
        }
        KeplerToState(model.mu, elements, angles, r, v);
    }
    return CheckInitialOrbit(model.mu, model.re, r, v, message);
}

} // namespace pramutik
