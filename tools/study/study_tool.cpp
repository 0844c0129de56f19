// The study program: parses the command line, makes the orbits and the shared
// context, runs the pool and writes the rows in order, then the summary and
// the map; and the merge of shard files.
#include "tools/study/study_tool.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cfloat>
#include <fcntl.h>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pramutik/base/installed_data.hpp"
#include "pramutik/base/error.hpp"
#include "pramutik/base/number_text.hpp"
#include "pramutik/base/text_input.hpp"
#include "pramutik/base/threads.hpp"
#include "pramutik/base/version.hpp"
#include "pramutik/output/output_files.hpp"
#include "tools/study/study_map.hpp"
#include "tools/study/study_orbit_run.hpp"
#include "tools/study/study_results.hpp"
#include "tools/common/command_line.hpp"

namespace pramutik {

namespace {

// The default corrections reduced to the field integrated: the tesseral
// correction for the full field of one degree and order, the zonal one for a
// field of degree 2 or more, none for the two centres alone.
Corrections FieldCorrections(const IntegrationOptions& field, Corrections wanted) {
    // A full field of 70 x 70 keeps the tesseral correction, 70 x 40 falls back to the zonal one
    // and degree 1 to none. Corrections given on the command line do not pass through here;
    // RunStudy refuses those that do not fit the field.
    if (field.field == FieldKind::TwoCentre || field.degree < 2) return Corrections::none;
    if (wanted == Corrections::zonalTesseral && (field.field != FieldKind::Full || field.order != field.degree))
        return Corrections::zonal;
    return wanted;
}

namespace fs = std::filesystem;

// Three axes at this limit multiply to 1e15, which a 64-bit size_t holds, so the product in
// ParseStudyOptions can be formed first and compared with MaxOrbits afterwards.
constexpr int MaxAxisCount = 100000;
constexpr std::size_t MaxOrbits = 100000000;

// True when the two names are one file: the same file where both exist, else
// the same absolute name once links, "." and ".." are resolved.
bool SamePath(const std::string& a, const std::string& b) {
    std::error_code ec;
    // equivalent compares the files themselves and so recognises hard links too, but it needs both
    // to exist. For outputs not yet written the names decide: "study.csv" and "./study.csv" are
    // one file.
    if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
    const fs::path x = fs::weakly_canonical(fs::absolute(a, ec), ec), y = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return x.lexically_normal() == y.lexically_normal();
}

bool Count(const std::string& text, unsigned long long& value) {
    // strtoull alone would take "-1" and wrap it, so anything but digits is refused first. A
    // number too large for the type shows through errno, which has to be cleared beforehand.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return errno != ERANGE;
}

// FROM:TO:COUNT, or one value.
bool ParseAxis(const std::string& text, GridAxis& axis) {
    // "300:2000:20" gives from = 300, to = 2000 and count = 20. A text without a colon is one
    // value, so "0.001" gives from = to = 0.001 and count = 1. A single colon, as in "1:2", is
    // refused, and so is a count of 0.
    const std::size_t c1 = text.find(':');
    if (c1 == std::string::npos) {
        axis.count = 1;
        // The comma expression copies from into to, and runs only when the number was read.
        return ReadNumber(text, axis.from) && (axis.to = axis.from, true);
    }
    const std::size_t c2 = text.find(':', c1 + 1);
    unsigned long long n = 0;
    if (c2 == std::string::npos || !ReadNumber(text.substr(0, c1), axis.from) ||
        !ReadNumber(text.substr(c1 + 1, c2 - c1 - 1), axis.to) || !Count(text.substr(c2 + 1), n) || n < 1 ||
        n > MaxAxisCount)
        return false;
    axis.count = static_cast<int>(n);
    return true;
}

bool ParseAngle(const std::string& text, GridAngle& angle) {
    if (text == "random") {
        angle.drawn = true;
        return true;
    }
    angle.drawn = false;
    return ReadNumber(text, angle.deg);
}

// The first Ctrl-C asks the pool to take no further orbit; the second one
// ends the process at once (the default action).
std::atomic<bool> stopRequested{false};

// A handler can interrupt any code, even code that holds a lock, so it does no more than store a
// flag and reset its own signal. It cannot wake the writer in RunPool, which therefore looks at
// the flag at intervals.
extern "C" void OnInterrupt(int) {
    stopRequested.store(true);
    std::signal(SIGINT, SIG_DFL);
}

// Rounds to whole seconds and shows hours only from one hour on: 75.4 gives "1:15", 3725 gives
// "1:02:05".
std::string Clock(double seconds) {
    const long s = std::lround(seconds);
    char t[32];
    if (s >= 3600) std::snprintf(t, sizeof t, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else std::snprintf(t, sizeof t, "%ld:%02ld", s / 60, s % 60);
    return t;
}

// Orbits done of the total, elapsed time and time left, on one line of a
// terminal, at most twice a second.
struct ProgressBar {
    bool enabled = false;
    bool shown = false;
    std::size_t total = 0, before = 0; // orbits in the shard, and those done by an earlier run
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now(), last;

    void Show(std::size_t done, bool force = false) {
        if (!enabled) return;
        const auto now = std::chrono::steady_clock::now();
        if (!force && now - last < std::chrono::milliseconds(500)) return;
        last = now;
        shown = true;
        const double elapsed = std::chrono::duration<double>(now - start).count();
        // The time left comes from the speed of this run alone. With before = 100, done = 150 and
        // total = 200 after 60 s, 50 orbits took 60 s and 50 remain, so 60 s are left. Until an
        // orbit is done there is no speed, and '?' is shown.
        const std::size_t run = done - before, todo = total - before;
        constexpr int width = 30;
        // The product is formed before the integer division: 30 * 150 / 200 fills 22 places, while
        // 150 / 200 on its own would be 0. A shard without orbits shows a full bar.
        const int filled = total ? static_cast<int>(width * done / total) : width;
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.resize(width, '.');
        const std::string left = run ? Clock(elapsed / static_cast<double>(run) * static_cast<double>(todo - run)) : "?";
        // The carriage return without a line feed draws over the same terminal line, and the
        // blanks at the end cover what a slightly longer text left there.
        std::fprintf(stderr, "\rstudy: [%s] %zu/%zu orbits, %s elapsed, %s left  ", bar.c_str(), done, total,
                     Clock(elapsed).c_str(), left.c_str());
        std::fflush(stderr);
    }
    // The last state is forced past the half-second limit. The line is ended only if a bar was
    // drawn, so a run without one prints no blank line.
    void Finish(std::size_t done) {
        if (shown) {
            Show(done, true);
            std::fputc('\n', stderr);
        }
    }
};

// ", zonal correction", ", zonal and tesseral corrections" or nothing, for the titles.
// With forces: ", and the forces moon+sun+srp" after them.
std::string CorrectionsTitle(Corrections c, const ForceSelection& forces) {
    const std::string gravity = c == Corrections::zonal           ? ", zonal correction"
                                : c == Corrections::zonalTesseral ? ", zonal and tesseral corrections"
                                                                  : "";
    return gravity + (forces.Any() ? ", and the forces " + ForceNames(forces) : std::string());
}

std::string FieldTitle(const IntegrationOptions& o) {
    // A negative order is shown as the degree, so degree 70 with order -1 reads "full field 70 x
    // 70".
    std::string f = o.field == FieldKind::Full    ? "full field " + std::to_string(o.degree) + " x " +
                                                        std::to_string(o.order < 0 ? o.degree : o.order)
                    : o.field == FieldKind::Zonal ? "zonal field J2..J" + std::to_string(o.degree)
                                                  : std::string("two-centre field");
    char t[160];
    std::snprintf(t, sizeof t, ", %.6Lg day%s, step %.6Lg s", o.days, o.days == 1 ? "" : "s", o.step);
    return f + t;
}

int Failed(const std::string& message) {
    std::fprintf(stderr, "study: %s\n", message.c_str());
    return 1;
}

// The part of a row that names its orbit (number and the six given values).
std::string OrbitCells(const std::string& row) {
    // Steps to the seventh comma, the one after the sixth value, and returns what stands before
    // it. The search starts at the second character, as a row begins with its orbit number. A row
    // with fewer commas comes back whole.
    std::size_t at = 0;
    for (int k = 0; k < 7 && at != std::string::npos; ++k) at = row.find(',', at + 1);
    return row.substr(0, at);
}

} // namespace

namespace {

// study's options; those of the integration are passed on to integrate's parser.
const std::vector<OptionForm>& StudyGrammar() {
    // The number beside each name is how many values the option takes. An option added here also
    // needs a branch in ParseStudyOptions, since a name without one ends up in ReadForceOption.
    // The lists are built at the first call and live on, so the returned reference stays valid.
    static const std::vector<OptionForm> grammar = {
        HelpOption, VersionOption, ModelOption, ThreadsOption, CorrectionsOption,
        {"--field", 1}, {"--degree", 1}, {"--order", 1}, {"--days", 1}, {"--step", 1}, {"--rel-tol", 1},
        {"--abs-tol", 1}, {"--greenwich", 1}, {"--precision", 1}, {"--fit-precision", 1}, {"--fit-days", 1},
        {"--zonal-correction", 0}, {"--no-progress", 0}, {"--shard", 1}, {"--out", 1}, {"--map", 1},
        {"--orbits", 1}, {"--hp", 1}, {"--a", 1}, {"--e", 1}, {"--i", 1}, {"--node", 1}, {"--peri", 1},
        {"--mean", 1}, {"--seed", 1}, {"--epoch", 1}, {"--time-scale", 1}, {"--eop", 1}};
    static const std::vector<OptionForm> withForces = WithForceOptions(grammar);
    return withForces;
}

} // namespace

// Works through the options in the order given, then checks them against each other. On false,
// message holds the reason and o may be partly filled. Checks that need the parsed integration
// options wait for StudyIntegration.
bool ParseStudyOptions(const std::vector<std::string>& args, StudyOptions& o, std::string& message) {
    ParsedLine line;
    if (!ParseCommandLine(StudyGrammar(), args, line, message)) return false;
    if (!line.operands.empty()) {
        message = "unknown argument '" + line.operands.front() + "' (see --help)";
        return false;
    }
    // grid notes that an option describing the grid was given, which clashes with --orbits below;
    // sizeGiven notes that the size axis is taken.
    bool grid = false, sizeGiven = false;
    for (const GivenOption& given : line.options) {
        const std::string& a = given.name;
        // Help and version return at once, ahead of the checks between options, so they still work
        // beside options that contradict each other.
        if (a == "--help") {
            o.help = true;
            return true;
        }
        if (a == "--version") {
            o.version = true;
            return true;
        }
        const std::string v = given.values.empty() ? std::string() : given.values.front();
        // Returns false, so a branch can set the message and leave in one statement.
        auto bad = [&](const std::string& what) {
            message = "option " + a + ": '" + v + "' is not " + what;
            return false;
        };
        unsigned long long n = 0;
        extended step = 0;
        // The sign is tested here because the text itself goes on unchanged to integrate's parser.
        // Written as !(step > 0), the test refuses a nan as well.
        if (a == "--step" && (!ReadNumber(v, step) || !(step > 0)))
            return bad("an output step > 0 s (a study integrates forwards in time)");
        if (a == "--model" || a == "--field" || a == "--degree" || a == "--order" || a == "--days" || a == "--step" ||
            a == "--rel-tol" || a == "--abs-tol" || a == "--greenwich" || a == "--epoch" || a == "--time-scale" ||
            a == "--eop") {
            // Name and value are stored as a pair of texts. StudyIntegration parses them, so a bad
            // value in one of these options is reported there.
            o.integrateArgs.push_back(a);
            o.integrateArgs.push_back(v);
        } else if (a == "--precision" || a == "--fit-precision") {
            Precision& p = a == "--precision" ? o.precision : o.corrections.precision;
            if (v == "fast")
                p = Precision::fast;
            else if (v == "extended")
                p = Precision::extended;
            else
                return bad("fast or extended");
            // Keeps a requested "fast" apart from the default: in the two-centre field RunStudy
            // switches to extended only when this is unset.
            if (a == "--precision") o.precisionGiven = true;
        } else if (a == "--fit-days") {
            if (!ReadNumber(v, o.fitDays) || o.fitDays < 0) return bad("a number of days >= 0");
        } else if (a == "--zonal-correction") {
            o.corrections.corrections = Corrections::zonal;
            o.correctionsGiven = true;
        } else if (a == "--corrections") {
            if (!ReadCorrections(v, o.corrections.corrections, o.forces.forces, message)) return false;
            // Marks the corrections as asked for: RunStudy then refuses a set the field cannot
            // carry, where it would quietly reduce the default one.
            o.correctionsGiven = true;
        } else if (a == "--no-progress") {
            o.progress = false;
        } else if (a == "--threads") {
            if (!ReadThreads(v, o.threads, message)) return false;
        } else if (a == "--shard") {
            // 0/1 is the whole study. K below N also makes N at least 1, and the loop in RunStudy
            // that steps through the orbits by N would never end with a step of 0.
            const std::size_t slash = v.find('/');
            unsigned long long kk = 0;
            if (slash == std::string::npos || !Count(v.substr(0, slash), kk) || !Count(v.substr(slash + 1), n) ||
                n < 1 || kk >= n)
                return bad("K/N with 0 <= K < N");
            o.shard = static_cast<std::size_t>(kk);
            o.shards = static_cast<std::size_t>(n);
        } else if (a == "--out") {
            o.outFile = v;
        } else if (a == "--map") {
            o.mapFile = v;
        } else if (a == "--orbits") {
            o.orbitsFile = v;
        } else if (a == "--hp" || a == "--a") {
            // Both options fill the same axis, so a second one would replace the first without a
            // word.
            if (sizeGiven) {
                message = "give one of --hp and --a";
                return false;
            }
            sizeGiven = grid = true;
            o.grid.sizeKind = a == "--hp" ? SizeAxis::PericentreAltitude : SizeAxis::SemiMajorAxis;
            if (!ParseAxis(v, o.grid.size)) return bad("FROM:TO:COUNT or one value (km)");
        } else if (a == "--e") {
            grid = true;
            if (!ParseAxis(v, o.grid.e)) return bad("FROM:TO:COUNT or one value");
        } else if (a == "--i") {
            grid = true;
            if (!ParseAxis(v, o.grid.i)) return bad("FROM:TO:COUNT or one value (deg)");
        } else if (a == "--node" || a == "--peri" || a == "--mean") {
            grid = true;
            GridAngle& g = a == "--node" ? o.grid.node : a == "--peri" ? o.grid.peri : o.grid.mean;
            if (!ParseAngle(v, g)) return bad("an angle in degrees or 'random'");
        } else if (a == "--seed") {
            grid = true;
            if (!Count(v, n)) return bad("a whole number >= 0");
            o.grid.seed = n;
        } else if (!ReadForceOption(a, v, o.forces, message)) {
            return false;
        }
    }
    if (!CheckForceOptions(line, o.forces, message)) return false;
    if (Given(line, "--estimate")) {
        message = "--estimate: a study fits the start alone; its results hold no estimated parameters (pramutik-compare "
                  "and pramutik-propagate --fit-days estimate them)";
        return false;
    }
    if (o.forces.Any() && !Given(line, "--epoch")) {
        message = "the corrections for forces (" + ForceNames(o.forces.forces) +
                  ") need the real epoch: give --epoch YYYY-MM-DDThh:mm:ss[.f], the moment of t = 0 (the orbits' "
                  "states are then in the GCRS)";
        return false;
    }
    if (grid && !o.orbitsFile.empty()) {
        message = "--orbits lists the orbits: it takes no grid options (--hp, --a, --e, --i, --node, --peri, "
                  "--mean, --seed)";
        return false;
    }
    // The limit holds for the whole grid, not for one shard, because ReadResumption keeps a flag
    // for each orbit of the study. With --orbits the product still comes from the grid's defaults
    // and is not tested.
    const std::size_t total = static_cast<std::size_t>(o.grid.size.count) * static_cast<std::size_t>(o.grid.e.count) *
                              static_cast<std::size_t>(o.grid.i.count);
    if (o.orbitsFile.empty() && total > MaxOrbits) {
        message = "the grid has more than 1e8 orbits";
        return false;
    }
    if (o.outFile.empty()) {
        message = "option --out: the file name is empty";
        return false;
    }
    // Compared before any file is opened for writing. The model file gets the same check in
    // StudyIntegration, where its name is known.
    for (const std::string* input : {&o.orbitsFile, &o.mapFile})
        if (!input->empty() && SamePath(*input, o.outFile)) {
            message = "the results file '" + o.outFile + "' would overwrite '" + *input + "'";
            return false;
        }
    if (!o.mapFile.empty() && !o.orbitsFile.empty() && SamePath(o.mapFile, o.orbitsFile)) {
        message = "the map would overwrite the orbits file";
        return false;
    }
    return true;
}

namespace {

// The integration options of a study (integrate's parser, one day unless
// --days is given) and the checks of the study's own options against them; 0,
// or the exit status with the message printed.
int StudyIntegration(const StudyOptions& o, IntegrationOptions& integration) {
    std::string message;
    std::vector<std::string> args = o.integrateArgs;
    if (std::find(args.begin(), args.end(), "--days") == args.end())
        args.insert(args.end(), {"--days", "1"}); // a study's default: one day
    // The forces of --corrections, integrated with the theory's parameters.
    const ForceParameters& f = o.forces;
    if (f.Any()) {
        // ForceNames joins with '+' while --forces takes a list with commas: "moon+sun+srp"
        // becomes "moon,sun,srp".
        std::string names = ForceNames(f.forces);
        std::replace(names.begin(), names.end(), '+', ',');
        args.insert(args.end(), {"--forces", names});
        auto value = [](extended x) {
            char text[48];
            // 21 significant digits identify a long double with a 64-bit mantissa, so the value
            // keeps its full precision on the way through the argument text.
            std::snprintf(text, sizeof text, "%.21Lg", x);
            return std::string(text);
        };
        // Parameters travel only with the force they belong to; the others keep whatever
        // integrate's parser gives them.
        if (f.forces.srp) args.insert(args.end(), {"--srp-area-mass", value(f.crAm)});
        if (f.forces.drag)
            args.insert(args.end(), {"--drag-area-mass", value(f.cdAm), "--density-scale",
                                     value(f.atmosphere.densityScale), "--bulge-exponent",
                                     std::to_string(f.atmosphere.exponent)});
    }
    // Failed prints the message and returns 1; the comma operator puts 2 in its place, the status
    // used here for a command line that cannot be carried out.
    if (!ParseIntegrationOptions(args, integration, message)) return Failed(message), 2;
    if (o.fitDays > integration.days) return Failed("option --fit-days: more days than the trajectory has"), 2;
    // A span holds fitDays * 86400 / step steps and one record more. At 60 s, 0.004 days are 5.76
    // steps and are refused, 0.0042 days are 6.05 and pass. The 1e-9 lets a span of exactly six
    // steps survive rounding. With 0, the whole arc, the test is skipped.
    if (o.fitDays > 0 && o.fitDays * 86400.0L / std::fabs(integration.step) < 6.0L - 1e-9L)
        return Failed("option --fit-days: a fit of the six start parameters needs at least 7 records (6 steps)"), 2;
    // Tested before the run, since the map is written last and a missing folder would otherwise
    // show only after all orbits are computed.
    for (const std::string* file : {&o.outFile, &o.mapFile}) {
        const fs::path folder = fs::path(*file).parent_path();
        std::error_code missing;
        if (!file->empty() && !folder.empty() && !fs::is_directory(folder, missing))
            return Failed("the folder of '" + *file + "' does not exist"), 1;
    }
    // modelFile is known only now that integrate's parser has run.
    for (const std::string& input : {integration.modelFile, o.orbitsFile})
        if (!input.empty() && SamePath(input, o.outFile))
            return Failed("the results file '" + o.outFile + "' would overwrite '" + input + "'"), 2;
    return 0;
}

// The results file held by this run: opened (made when missing), a regular
// file, and locked (flock, exclusive) against a second run on it until this
// run ends. A file that this run made and left empty is removed at the end.
struct HeldResults {
    std::string file;
    int fd = -1;
    bool made = false;
    HeldResults() = default;
    // The destructor closes the descriptor, so a copy would close it a second time and could let
    // go of the lock too early.
    HeldResults(const HeldResults&) = delete;
    HeldResults& operator=(const HeldResults&) = delete;
    ~HeldResults() {
        if (fd < 0) return;
        struct stat st {};
        // Both conditions count: an empty file that was there before the run stays, and so does a
        // new one that has received its header. The name is removed while the lock is still held.
        if (made && ::fstat(fd, &st) == 0 && st.st_size == 0) ::unlink(file.c_str());
        ::close(fd);
    }
};

// Empty, or why the results file cannot be held.
std::string HoldResultsFile(const std::string& file, HeldResults& h) {
    const std::string notRegular = "the results file '" + file +
                                   "' is not a regular file (a device, a pipe or a folder); give a file to --out";
    struct stat st {};
    // Asked by name first, so that a pipe or a device is not opened at all. A missing file passes
    // and is made below.
    if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return notRegular;
    h.file = file;
    // With O_EXCL the call succeeds only if it creates the file, which is how `made` learns
    // whether this run may remove it again. EEXIST leads to a plain open of the file already
    // there.
    h.fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    h.made = h.fd >= 0;
    if (h.fd < 0 && errno == EEXIST) h.fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (h.fd < 0) return "cannot open the results file '" + file + "': " + std::strerror(errno);
    // The name may have come to mean something else since the stat above, so the opened file
    // itself is tested. O_NONBLOCK keeps the open from waiting on a device or a pipe in that case.
    if (::fstat(h.fd, &st) != 0 || !S_ISREG(st.st_mode)) return notRegular;
    // LOCK_NB fails at once where another run holds the lock. The kernel drops the lock when the
    // descriptor closes, even if the process is killed, so no stale lock stays behind. Closing
    // another stream on the same file, as RunStudy does, does not release it.
    if (::flock(h.fd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? "another study is running on the results file '" + file +
                                          "' (it is locked); wait for it to end or give another --out"
                                    : "cannot lock the results file '" + file + "': " + std::strerror(errno);
    return {};
}

} // namespace

std::string ReadResumption(const StudyOptions& o, const OrbitSet& set, const StudyContext& context,
                           const std::string& header, int days, Resumption& r) {
    const std::size_t count = OrbitCount(set);
    // One flag for each orbit of the whole study, indexed by orbit number and not by place in the
    // shard.
    r.done.assign(count, false);
    std::error_code ec;
    // HoldResultsFile has already created a missing file, so a new study normally arrives here
    // with an empty one.
    if (!fs::exists(o.outFile, ec) || fs::file_size(o.outFile, ec) == 0) return {}; // nothing yet: start afresh
    try {
        r.existing = ReadResultsCsv(o.outFile);
    } catch (const Error& e) {
        return std::string(e.what()) + "; give another --out or remove the file";
    }
    if (r.existing.header != header)
        return o.outFile + " holds the results of another study (another header: orbit form or days); give "
                           "another --out or remove the file";
    for (std::size_t j = 0; j < r.existing.rows.size(); ++j) {
        const std::size_t k = r.existing.orbit[j];
        OrbitOutcome named;
        // OrbitAt is asked only for numbers inside the set; a larger one is refused by the first
        // condition below, before the cells are compared.
        if (k < count) named.orbit = OrbitAt(set, k);
        // In shard 2/5 orbit 7 belongs (7 % 5 = 2) and orbit 8 does not. The stored number and
        // elements must equal, as text, what ResultsRow writes for that orbit now. The outcome
        // `named` has no results, but OrbitCells cuts those cells off.
        if (k >= count || k % o.shards != o.shard ||
            OrbitCells(ResultsRow(named, days, context)) != OrbitCells(r.existing.rows[j]))
            return o.outFile + ": orbit " + std::to_string(k) +
                   " is not this study's (another grid, orbits file or shard); give another --out";
        // context.setup must already end with the identity of the orbit set, as RunStudy arranges
        // before the call; the stored cells carry it, and without it none would match.
        if (SetupOfRow(r.existing.rows[j]) != context.setup)
            return o.outFile + ": orbit " + std::to_string(k) + " was run with other settings (" +
                   SetupOfRow(r.existing.rows[j]) + "; now " + context.setup + "); give another --out";
        r.done[k] = true;
    }
    r.resumed = true;
    return {};
}

namespace {

// The rows of the orbits `work`, computed by `threads` threads and handed to
// `write` in the order of `work`; stops taking orbits on SIGINT. `taken` (or
// empty) is called with each orbit a thread takes. Returns the number of rows
// handed on.
std::size_t RunPool(const StudyContext& context, const OrbitSet& set, const std::vector<std::size_t>& work, int days,
                    unsigned threads, ProgressBar& bar, const std::function<void(std::size_t)>& taken,
                    const std::function<void(std::string&&)>& write) {
    // The flag is global, so an interrupt during an earlier call in the same process would
    // otherwise stop this one at its start.
    stopRequested.store(false);
    const auto previous = std::signal(SIGINT, OnInterrupt);
    std::atomic<std::size_t> next{0};
    std::mutex guard;
    std::condition_variable finished;
    // Rows wait here until all rows before them are written. The key is the position in work,
    // which lets the writer recognise the next row due by comparing with `written`.
    std::map<std::size_t, std::string> ready; // position in work -> row
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < threads; ++w)
        pool.emplace_back([&] {
            for (;;) {
                // The flag is tested before a position is taken, never after. A position once
                // taken is therefore computed and stored, and the stored positions run from 0
                // without a gap; the final write after the join depends on that.
                if (stopRequested.load()) return;
                const std::size_t p = next.fetch_add(1);
                if (p >= work.size()) return;
                if (taken) taken(work[p]);
                // The long computation runs without the lock, which covers only the move into the
                // map, so threads hardly hold each other up.
                std::string row = ResultsRow(RunStudyOrbit(context, OrbitAt(set, work[p])), days, context);
                {
                    const std::lock_guard<std::mutex> lock(guard);
                    ready.emplace(p, std::move(row));
                }
                finished.notify_one();
            }
        });
    std::size_t written = 0;
    auto writeReady = [&](std::unique_lock<std::mutex>& lock) {
        // Writes as long as the lowest position waiting is the next one due. With 0, 1 and 3 ready
        // it writes 0 and 1 and keeps 3 until 2 arrives. The lock is released during the write so
        // that threads can hand in rows meanwhile, and the condition is tested afresh once it is
        // held again.
        while (!ready.empty() && ready.begin()->first == written) {
            std::string row = std::move(ready.begin()->second);
            ready.erase(ready.begin());
            lock.unlock();
            write(std::move(row));
            ++written;
            lock.lock();
        }
    };
    {
        std::unique_lock<std::mutex> lock(guard);
        while (written < work.size()) {
            // Returns for a new row, for no reason at all, or after 250 ms; each case is harmless,
            // as writeReady looks at the map itself. The time limit keeps the bar moving, catches
            // a notification sent while a row was being written, and brings the loop to the stop
            // flag.
            finished.wait_for(lock, std::chrono::milliseconds(250));
            writeReady(lock);
            lock.unlock();
            bar.Show(bar.before + written);
            lock.lock();
            // Once stopped, the orbits in flight finish and nothing more comes.
            if (stopRequested.load()) break;
        }
    }
    for (std::thread& t : pool) t.join();
    {
        // With all threads ended the map holds every position taken and not yet written, without
        // gaps, so this writes the orbits that were in flight at the stop.
        std::unique_lock<std::mutex> lock(guard);
        writeReady(lock);
    }
    std::signal(SIGINT, previous);
    bar.Finish(bar.before + written);
    return written;
}

// The rows of an earlier run and this run's, in orbit order.
ResultsTable MergedRows(const std::string& header, const ResultsTable& existing, const std::vector<std::size_t>& work,
                        std::vector<std::string>& rows) {
    ResultsTable all;
    all.header = header;
    std::size_t a = 0, b = 0;
    // Joins two lists, each in rising orbit order and without a common orbit, because work leaves
    // out what is done. After an interrupt rows may be shorter than work, and rows[b] belongs to
    // work[b]. Existing 0, 1, 4 with work 2, 3, 5 and two rows gives 0, 1, 2, 3, 4.
    while (a < existing.rows.size() || b < rows.size()) {
        const bool takeOld = b >= rows.size() || (a < existing.rows.size() && existing.orbit[a] < work[b]);
        all.orbit.push_back(takeOld ? existing.orbit[a] : work[b]);
        all.rows.push_back(takeOld ? existing.rows[a++] : std::move(rows[b++]));
    }
    return all;
}

// The summary and the map, from the file as written.
int Summarise(const StudyOptions& o, const IntegrationOptions& integration) {
    try {
        // Reading the file back brings in the orbits of earlier runs and puts the finished file
        // through all checks of ReadResultsCsv.
        const ResultsTable table = ReadResultsCsv(o.outFile);
        std::fputs(ResultsSummary(table).c_str(), stdout);
        if (!o.mapFile.empty()) {
            WriteStudyMap(table, o.mapFile,
                          "intermediate orbit against the integration: " + FieldTitle(integration) +
                              CorrectionsTitle(o.corrections.corrections, o.forces.forces) + ", fit over " +
                              (o.fitDays > 0 ? ShowReal(o.fitDays) + " days" : std::string("the whole arc")));
            std::printf("study: map written to %s\n", o.mapFile.c_str());
        }
    } catch (const std::exception& e) {
        return Failed(e.what());
    }
    std::printf("study: results in %s\n", o.outFile.c_str());
    return 0;
}

} // namespace

int RunStudy(const StudyOptions& o, const StudyHooks& hooks) {
    // The order protects an existing results file: options, corrections and orbits are checked
    // first, then the file is locked and compared with this study, and only after that is it cut
    // or written. The status is 0 when done, 1 for a failure, 2 for options that cannot be carried
    // out and 130 after an interrupt.
    IntegrationOptions integration;
    if (const int status = StudyIntegration(o, integration); status != 0) return status;
    StudyContext context;
    OrbitSet set;
    try {
        // A correction covers the zonals the field has; without --corrections,
        // the default reduced to the corrections of what the field holds
        // beyond the two centres.
        CorrectionSettings corrections = o.corrections;
        if (!o.correctionsGiven) corrections.corrections = FieldCorrections(integration, corrections.corrections);
        Precision precision = o.precision;
        if (integration.field != FieldKind::TwoCentre) corrections.degree = integration.degree;
        // In the two-centre field the residuals are the integration's own error
        // (1e-11 km), at the size of the fast path's rounding: the extended path
        // unless the fast one is asked for.
        if (integration.field == FieldKind::TwoCentre && !o.precisionGiven) precision = Precision::extended;
        // Only corrections given on the command line can fail these three tests; FieldCorrections
        // has already reduced the default to what the field holds.
        if (corrections.corrections != Corrections::none && integration.field != FieldKind::TwoCentre &&
            integration.degree < 2)
            return Failed("--corrections " + std::string(CorrectionsName(corrections.corrections)) +
                          " needs a field of degree 2 or more"),
                   2;
        if (corrections.corrections == Corrections::zonalTesseral && integration.field != FieldKind::Full)
            return Failed("--corrections zonal+tesseral needs the full field (--field full)"), 2;
        if (corrections.corrections == Corrections::zonalTesseral && integration.order != integration.degree)
            return Failed("--corrections zonal+tesseral takes one degree and order: give --order equal to --degree"), 2;
        context = MakeStudyContext(integration, o.fitDays, corrections, precision, o.forces);
        if (o.orbitsFile.empty()) {
            set.fromGrid = true;
            set.grid = o.grid;
            set.re = context.re;
        } else {
            set = ReadOrbitsFile(o.orbitsFile);
        }
    } catch (const Error& e) {
        const bool refused = e.code() == ErrorCode::InvalidArgument; // a correction not available
        return Failed(refused ? std::string(e.message()) : std::string(e.what())), refused ? 2 : 1;
    }
    // Each row names the study's orbits, so that a merge knows their number and grid.
    context.setup += "; " + OrbitSetIdentity(set);
    // A part of a day gets columns of its own: 1.5 days give 2. The 1e-9 keeps a length such as
    // 2.000000000001, off by rounding, from opening a third day.
    const int days = static_cast<int>(std::ceil(integration.days - 1e-9L));
    const std::string header = ResultsHeader(set.form, days);
    const std::size_t count = OrbitCount(set);
    // Lives until the function returns, so the lock also covers the summary and the map, and an
    // early return removes a file that was just made and is still empty.
    HeldResults held;
    if (const std::string why = HoldResultsFile(o.outFile, held); !why.empty()) return Failed(why);
    Resumption r;
    if (const std::string why = ReadResumption(o, set, context, header, days, r); !why.empty()) return Failed(why);

    // The shard's orbits not yet in the file.
    std::vector<std::size_t> work;
    std::size_t inShard = 0;
    // Shard 1/3 of 8 orbits takes 1, 4 and 7. The rising order matters: RunPool writes in the
    // order of work, and both the choice to append and MergedRows expect it sorted.
    for (std::size_t k = o.shard; k < count; k += o.shards) {
        ++inShard;
        if (!r.done[k]) work.push_back(k);
    }
    // Rows are appended in order when the file's orbits all come before the
    // work; otherwise (a file with holes) the file is rewritten whole at the end.
    const bool append = r.existing.rows.empty() || work.empty() || r.existing.orbit.back() < work.front();
    // Stays null when the file is to be rewritten, and the code below tests it for that. A file
    // with orbits 0, 1, 2 and work from 3 on is appended to; one with 0, 1, 5 and work from 2 on
    // is rewritten.
    std::FILE* out = nullptr;
    if (append) {
        std::error_code ec;
        // The cut has to come before the file is opened for appending, or the first new row would
        // continue the unfinished line.
        if (r.resumed && fs::file_size(o.outFile, ec) != r.existing.completeBytes)
            fs::resize_file(o.outFile, r.existing.completeBytes, ec); // a row cut short by a kill goes
        // Both modes open the file already there and do not replace it, so the lock taken through
        // `held` still applies to it.
        out = std::fopen(o.outFile.c_str(), r.resumed ? "ab" : "wb");
        if (!out) return Failed("cannot open the results file '" + o.outFile + "': " + std::strerror(errno));
        // The flush puts the header into the file before any orbit is computed. A run killed early
        // leaves a header without rows, which ReadResultsCsv accepts and the next run resumes.
        if (!r.resumed && (std::fprintf(out, "%s\n", header.c_str()) < 0 || std::fflush(out) != 0)) {
            std::fclose(out);
            std::remove(o.outFile.c_str());
            return Failed("cannot write the results file '" + o.outFile + "'");
        }
    }

    unsigned threads = o.threads ? o.threads : AvailableCores();
    // No more threads than orbits to run, but at least one: 8 threads for 3 orbits become 3. With
    // nothing left to run, the single thread ends at once.
    threads = static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(threads, work.size())));
    std::printf("study: model %s\n", DataFileLabel(integration.modelFile, integration.modelDefaulted).c_str());
    std::printf("study: %zu orbit%s%s, %s%s; %zu to run on %u thread%s%s\n", inShard, inShard == 1 ? "" : "s",
                o.shards > 1 ? (" (shard " + std::to_string(o.shard) + "/" + std::to_string(o.shards) + " of " +
                                std::to_string(count) + ")").c_str()
                             : "",
                FieldTitle(integration).c_str(), CorrectionsTitle(o.corrections.corrections, o.forces.forces).c_str(), work.size(), threads,
                threads == 1 ? "" : "s",
                r.resumed ? (", " + std::to_string(inShard - work.size()) + " already in " + o.outFile).c_str() : "");
    // The report goes to standard output and the bar to standard error; the flush brings the
    // report out before the bar starts.
    std::fflush(stdout);

    ProgressBar bar;
    // No bar when standard error is a file or a pipe, where each redraw would pile up as text.
    bar.enabled = o.progress && isatty(STDERR_FILENO) != 0;
    bar.total = inShard;
    bar.before = inShard - work.size();
    bool writeFailed = false;
    std::vector<std::string> holed; // the rows of a file with holes, in work order
    std::size_t handed = 0;
    // RunPool calls this from its own thread and never from the pool, so the captured variables
    // need no lock; hooks.orbitTaken, in contrast, runs in the pool's threads. The flush after
    // each row limits what a kill can lose to rows not yet handed over. After a failed write no
    // further row is tried.
    const std::size_t written = RunPool(context, set, work, days, threads, bar, hooks.orbitTaken, [&](std::string&& row) {
        if (out) {
            writeFailed = writeFailed || std::fputs(row.c_str(), out) < 0 || std::fflush(out) != 0;
        } else {
            // Rows in a ResultsTable carry no LF; WriteResultsTable adds it.
            row.pop_back();
            holed.push_back(std::move(row));
        }
        // Rows arrive in the order of work, so the row numbered `handed` belongs to orbit
        // work[handed].
        if (hooks.rowWritten) hooks.rowWritten(work[handed]);
        ++handed;
    });
    // Closing may bring up a last write error, and it must precede Summarise, which opens the file
    // by name.
    if (out && std::fclose(out) != 0) writeFailed = true;
    if (writeFailed)
        return Failed("cannot write the results file '" + o.outFile + "' (it holds the rows up to the failure)");
    if (!out) {
        try {
            // Done after an interrupt too: MergedRows copes with fewer rows than work, so the
            // orbits finished so far are kept.
            WriteResultsTable(MergedRows(header, r.existing, work, holed), o.outFile);
        } catch (const Error& e) {
            return Failed(e.what());
        }
    }
    // Only a stop leaves rows unwritten, as RunPool otherwise waits for all of them. 130 is the
    // shell's 128 plus 2, the number of SIGINT. Summary and map are left to the run that completes
    // the shard.
    if (written < work.size()) {
        std::fprintf(stderr, "study: interrupted: %zu of %zu orbits are in %s; run the same command again to resume\n",
                     bar.before + written, inShard, o.outFile.c_str());
        return 130;
    }
    return Summarise(o, integration);
}

int RunStudyMerge(const std::vector<std::string>& args) {
    std::string out, map;
    std::vector<std::string> shards;
    static const std::vector<OptionForm> grammar = {{"--out", 1}, {"--map", 1}};
    ParsedLine line;
    std::string message;
    if (!ParseCommandLine(grammar, args, line, message))
        return Failed("study merge: " + message + " (usage: pramutik-study merge --out FILE [--map FILE.png] SHARD.csv...)"),
               2;
    for (const GivenOption& given : line.options) (given.name == "--out" ? out : map) = given.values.front();
    shards = line.operands;
    if (out.empty() || shards.empty())
        return Failed("usage: pramutik-study merge --out FILE [--map FILE.png] SHARD.csv..."), 2;
    // MergeResults puts its output in place of whatever bears that name, so an output naming a
    // shard would destroy an input. The names are compared before anything is read.
    for (const std::string& s : shards)
        if (SamePath(s, out) || (!map.empty() && SamePath(s, map)))
            return Failed("study merge: an output would overwrite the shard '" + s + "'"), 2;
    if (!map.empty() && SamePath(out, map))
        return Failed("study merge: --out and --map name the same file '" + out + "'"), 2;
    try {
        MergeResults(shards, out);
        // Read back from the file, so the count and the summary describe what was really written.
        const ResultsTable table = ReadResultsCsv(out);
        std::printf("study merge: %zu orbits from %zu files into %s\n", table.rows.size(), shards.size(), out.c_str());
        std::fputs(ResultsSummary(table).c_str(), stdout);
        // The table has at least one row to take the title from, since MergeResults refuses shards
        // that hold no orbit.
        if (!map.empty()) {
            // The title from the settings of the rows (text of the shards: see WriteStudyMap).
            WriteStudyMap(table, map, "intermediate orbit against the integration: " + SetupOfRow(table.rows.front()));
            std::printf("study merge: map written to %s\n", map.c_str());
        }
    } catch (const std::exception& e) {
        return Failed(e.what());
    }
    return 0;
}

std::string StudyHelpText() {
    // Options and defaults are plain text here, tied to neither StudyGrammar nor StudyOptions; a
    // change there has to be repeated by hand.
    return R"(usage: pramutik-study [options]
       pramutik-study merge --out FILE [--map FILE.png] SHARD.csv...

Measures the accuracy of the intermediate orbit (the generalized problem of two
fixed centres) over many orbits: each one is integrated in the force field and
compared with the orbit built from its first state and with the orbit fitted
to its positions (as pramutik-compare does), day by day, in RTN.

Orbits (a grid, numbered with the inclination fastest, then e, then the size):
  --hp FROM:TO:COUNT      altitude of pericentre a(1 - e) - re, km (default 300:2000:20)
  --a FROM:TO:COUNT       semi-major axis, km (instead of --hp)
  --e FROM:TO:COUNT       eccentricity (default 0.001)
  --i FROM:TO:COUNT       inclination, deg (default 10:170:20)
                          (each also a single value)
  --node DEG|random       node (default 30), argument of pericentre (default 40),
  --peri DEG|random       mean anomaly (default 50); random: uniform in [0, 360)
  --mean DEG|random       from the seed and the orbit's number
  --seed N                seed of the random angles (default 1)
or
  --orbits FILE           a CSV with the header a_km,e,i_deg,node_deg,peri_deg,mean_deg
                          or x_km,y_km,z_km,vx_km_s,vy_km_s,vz_km_s, one orbit a line

Field and integration (as pramutik-integrate takes them):
  --model FILE            gravity model (default jgm3.dat here, else the installed one)
  --field full|zonal|two-centre   (default full)
  --degree N --order M    (default 70 x 70)
  --days D                duration of each integration (default 1)
  --step S                output step, s, > 0 (default 60)
  --rel-tol, --abs-tol, --greenwich   as for pramutik-integrate
  --epoch YYYY-MM-DDThh:mm:ss[.f]   the real moment of t = 0, as for
                          pramutik-integrate (--time-scale NAME, --eop FILE with
                          it): the field turns with the IAU 2006/2000A rotation,
                          each orbit's elements or state are in the GCRS, and the
                          theory's frame is the true equator and equinox of the
                          epoch, its tesseral correction's Greenwich angle the
                          epoch's sidereal time; needed by the forces
Comparison:
  --fit-days D            fit span from the start, days (default 0: the whole arc)
  --corrections C         the orbit's corrections: none, zonal (the zonals the two
                          centres leave out, up to --degree), tesseral (also the
                          tesseral and sectorial terms up to --order, the Greenwich
                          angle of --greenwich; full field; switches zonal on), all;
                          a list joined by '+' (default zonal+tesseral, reduced to
                          the field: zonal for --field zonal or an order below the
                          degree, none for --field two-centre); with --epoch also
                          the forces moon, sun, srp (radiation pressure, conical
                          shadow), drag (Harris-Priester), each integrated and
                          corrected for to first order (all: every correction)
  --srp-area-mass CRAM    Cr A/m (m**2/kg, 0 to 100; default 0.013), with srp
  --drag-area-mass CDAM   Cd A/m (m**2/kg, 0 to 100; default 0.022), with drag
  --density-scale F       the Harris-Priester density's factor (above 0 to 100;
                          default 1), with drag
  --bulge-exponent N      the diurnal bulge's exponent, 2 (default) to 6, with drag
  --estimate P            refused: a study fits the start alone (pramutik-compare
                          and pramutik-propagate --fit-days estimate parameters)
  --zonal-correction      the same as --corrections zonal
  --precision P           path of the orbit's positions in the residuals: fast (default;
                          double, within some 1e-10 km of extended over 7 days) or
                          extended (the default in the two-centre field)
  --fit-precision P       the same for the fit (default extended), as for
                          pramutik-compare
Run:
  --threads N             threads (default 0: one per core this process may run on)
  --shard K/N             only the orbits K, K + N, K + 2N, ... (0 <= K < N)
  --out FILE              results CSV (default study.csv); an existing one is resumed
  --map FILE.png          map of max |dr| after day 1 and the last day
  --no-progress           no progress bar on a terminal
  --help, --version       this text; the program's name and version

The results CSV has one row per orbit in the orbits' order: the orbit's number
and elements, its status (ok, fit-failed, integration-failed, not-bound,
below-surface, equatorial, ...), the fit's iterations and rms, then per day
max |dr|, |R|, |T|, |N| (km) from the first state (osc_) and fitted (fit_), and
the reason for a status other than ok. Ctrl-C finishes the orbits in flight and
leaves a valid file (a second Ctrl-C ends at once); the same command resumes.
pramutik-study merge joins the files of all shards into the file of a single
run.
)" + GrammarAndExitStatusHelp("a failed run (a file that cannot be read or written, an orbit file or "
                                 "results file of another study, a report that cannot be written; a results "
                                 "file stays valid and resumable)",
                                 "130 interrupted by Ctrl-C (the same command resumes)");
}

namespace {

int RunStudyCommand(const std::vector<std::string>& args) {
    // The word counts only as the first argument. Anywhere else it is an operand, which
    // ParseStudyOptions refuses as unknown.
    if (!args.empty() && args.front() == "merge") return RunStudyMerge({args.begin() + 1, args.end()});
    StudyOptions o;
    std::string message;
    if (!ParseStudyOptions(args, o, message)) return UsageError("study", message);
    if (o.help) {
        std::fputs(StudyHelpText().c_str(), stdout);
        return 0;
    }
    if (o.version) {
        std::printf("pramutik-study %s\n", Version);
        return 0;
    }
    return RunStudy(o);
}

} // namespace

int RunStudyTool(const std::vector<std::string>& args) {
    // Standard output is buffered, so a full disk or a closed pipe may show only at the flush,
    // while ferror recalls a failure of an earlier print. A status that already reports something
    // is kept: 0 becomes 1, but 130 stays 130.
    const int status = RunStudyCommand(args);
    // A report that reached nobody is a failure, as a protocol that cannot be written is.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "study: cannot write the report to standard output: %s\n", std::strerror(errno));
        return status == 0 ? 1 : status;
    }
    return status;
}

} // namespace pramutik
