// The accuracy catalogue (bench/accuracy_catalogue.txt) as a benchmark.
//
// Without arguments (or with Google Benchmark's own): the cost of the
// corrected orbit on an idle core, for three orbits of the catalogue's kinds
// (test orbit 1, a GPS orbit, a Molniya orbit): the set-up of the zonally and
// of the zonally and tesseral corrected orbit at a start state, and one
// position of the corrected orbit.
//
// With --report: runs the whole catalogue, orbits in parallel threads, and
// writes the report (markdown) and its figure (PNG):
//   accuracy_bench --report [--catalogue FILE] [--model FILE] [--output FILE.md]
//                  [--plot FILE.png] [--threads N] [--only NAME,NAME..] [--days D]
//                  [--note TEXT]
// Defaults: the catalogue and model of the source tree, docs/accuracy.md and
// docs/accuracy.png there, one thread per hardware thread. Both files are
// written under temporary names and renamed when everything has worked.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "bench/accuracy/accuracy_catalogue.hpp"
#include "pramutik/base/error.hpp"
#include "pramutik/base/number_text.hpp"
#include "pramutik/orbit/kepler.hpp"
#include "pramutik/orbit/kepler.hpp"
#include "pramutik/corrections/corrected_orbit.hpp"
#include "pramutik/fit/orbit_constants.hpp"
#include "pramutik/model/two_centre_model.hpp"
#include "pramutik/corrections/corrected_orbit.hpp"
#include "pramutik/report/report.hpp"

namespace {

using namespace pramutik;

// Built during start-up, before main runs, so the default paths in ReportOptions and the path in
// BenchModel can rely on it.
const std::string Source = PRAMUTIK_SOURCE_DIR;

struct ReportOptions {
    std::string catalogue = Source + "/bench/accuracy_catalogue.txt";
    std::string model = Source + "/data/jgm3.dat";
    std::string output = Source + "/docs/accuracy.md";
    std::string plot = Source + "/docs/accuracy.png";
    // 0 stands for one thread per hardware thread; RunReport resolves it and caps it at the number
    // of orbits.
    unsigned threads = 0;
    // Empty means the whole catalogue.
    std::vector<std::string> only;
    extended days = 7;
    std::string note; // appended to the report's heading (the code's version)
};

// Reads option/value pairs from argv[2] on, since argv[1] is --report itself. Returns false with
// the reason in message, and o may then be partly filled. A repeated option overrides the earlier
// one, except --only, whose names add up.
bool ParseReport(int argc, char** argv, ReportOptions& o, std::string& message) {
    for (int k = 2; k < argc; ++k) {
        const std::string a = argv[k];
        // Tested before the name is looked at, so an unknown option in last place is reported as
        // lacking a value.
        if (k + 1 >= argc) {
            message = "option " + a + " needs a value";
            return false;
        }
        const std::string v = argv[++k];
        if (a == "--catalogue") o.catalogue = v;
        else if (a == "--model") o.model = v;
        else if (a == "--output") o.output = v;
        else if (a == "--plot") o.plot = v;
        else if (a == "--note") o.note = v;
        else if (a == "--threads" || a == "--days") {
            extended x = 0;
            // The range is tested before the cast, which keeps the conversion to unsigned defined.
            // Written as !(x > 0 && ...) it also turns away NaN. --threads 2.5 fails because the
            // cast gives 2, while --days 2.5 passes.
            if (!pramutik::ReadNumber(v, x) || !(x > 0 && x <= 1024) ||
                (a == "--threads" && x != static_cast<unsigned>(x))) {
                message = a + " needs a positive " + (a == "--threads" ? "whole number" : "number of days") +
                          " up to 1024, not '" + v + "'";
                return false;
            }
            if (a == "--threads") o.threads = static_cast<unsigned>(x);
            else o.days = x;
        }
        else if (a == "--only") {
            // Splits at commas; min turns "not found" into the end of the text. For "A,B" (size
            // 3): comma 1 gives "A", at becomes 2; then comma 3 gives "B", at becomes 4 and the
            // loop ends.
            for (std::size_t at = 0; at <= v.size();) {
                const std::size_t comma = std::min(v.find(',', at), v.size());
                o.only.push_back(v.substr(at, comma - at));
                at = comma + 1;
            }
        } else {
            message = "unknown option " + a;
            return false;
        }
    }
    return true;
}

// The tesseral terms are read into the model that the first call has made, so the order of the two
// reads matters.
GravityModel FullModel(const std::string& file) {
    GravityModel model = ReadTwoCentreModel(file);
    ReadTesseralHarmonics(file, model);
    return model;
}

// Integrates and compares the selected orbits on a pool of threads, then builds the report text
// and writes both files. Returns 0 on success, 2 if no orbit is left after the selection and 1 if
// writing fails; exceptions from reading the model or catalogue pass to main.
int RunReport(const ReportOptions& o) {
    const GravityModel model = FullModel(o.model);
    std::vector<CatalogueOrbit> orbits = ReadCatalogue(o.catalogue);
    if (!o.only.empty())
        std::erase_if(orbits, [&](const CatalogueOrbit& c) {
            // Matches whole names exactly. A name in --only that the catalogue lacks is passed
            // over as long as another one matches.
            return std::find(o.only.begin(), o.only.end(), c.name) == o.only.end();
        });
    if (orbits.empty()) {
        std::fprintf(stderr, "accuracy_bench: no orbit of the catalogue selected\n");
        return 2;
    }
    CatalogueSettings settings;
    settings.days = o.days;
    // No more threads than orbits: with 16 hardware threads, 5 orbits and no --threads, 5 are
    // started. The outer max covers hardware_concurrency returning 0 when it can't tell.
    const unsigned threads = std::max(1u, std::min<unsigned>(o.threads ? o.threads : std::thread::hardware_concurrency(),
                                                             static_cast<unsigned>(orbits.size())));
    // The slowest orbits first (near-circular starts carry a pre-run; the shortest steps the most records).
    std::vector<std::size_t> order(orbits.size());
    // Sorts indices instead of the orbits, so results can be stored in catalogue order whatever
    // order they are run in.
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        // Estimated cost: with eccentricityMinimum set, a step of 60 weighs 2/60, the same as an
        // ordinary orbit at step 30 and twice one at step 60. Equal weights keep catalogue order.
        // Starting long orbits first avoids one running alone at the end.
        const auto weight = [&](const CatalogueOrbit& c) { return (c.eccentricityMinimum ? 2.0L : 1.0L) / c.step; };
        return weight(orbits[x]) > weight(orbits[y]);
    });
    std::vector<OrbitFigures> figures(orbits.size());
    // Index into order of the next orbit to hand out, shared by all workers. The atomic increment
    // gives each index to one worker only, and a worker stops once it draws one past the end.
    std::atomic<std::size_t> next{0};
    std::mutex printing;
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < threads; ++w)
        pool.emplace_back([&] {
            for (std::size_t k; (k = next++) < order.size();) {
                const std::size_t at = order[k];
                // Needs no lock: each worker writes a different element, and the vector's size is
                // fixed before the threads start.
                figures[at] = RunCatalogueOrbit(model, orbits[at], settings);
                const OrbitFigures& f = figures[at];
                // Taken only after the long computation, so workers wait for each other just while
                // a progress line is printed.
                const std::lock_guard<std::mutex> lock(printing);
                if (!f.error.empty())
                    std::fprintf(stderr, "%-16s error: %s\n", f.orbit.name.c_str(), f.error.c_str());
                else
                    std::fprintf(stderr, "%-16s e %.2Le  plain %.3Le  z+t first %.3Le  fit %s  zonal field %.3Le  (%.1f s)\n",
                                 f.orbit.name.c_str(), f.e, f.plain.first, f.tesseral.first,
                                 f.tesseral.converged ? std::to_string(static_cast<double>(f.tesseral.fitted)).c_str()
                                                      : "n.c.",
                                 f.zonalFieldZonal.first, f.seconds);
            }
        });
    // After the joins all figures are complete and visible to this thread; nothing below may read
    // them earlier.
    for (std::thread& t : pool) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    char heading[1024];
    std::snprintf(heading, sizeof heading,
                  "Made by `bash scripts/accuracy.sh` (`accuracy_bench --report`): %zu orbits of "
                  "`bench/accuracy_catalogue.txt`, each integrated for %.4Lg days by integrate's library (RKF 7(8), "
                  "tolerance 1e-18) in the full 70 x 70 field of `data/jgm3.dat` (Greenwich angle 0 at t = 0) and "
                  "in its zonal field J2..J70, and compared by compare's library; %u threads, %.0f s in all.",
                  orbits.size(), o.days, threads, seconds);
    // The catalogue's own account of its orbits and angles (its leading comment lines), quoted.
    std::string about;
    {
        std::ifstream in(o.catalogue);
        // Stops at the first line that is empty or doesn't start with '#'. "# text" loses two
        // characters, "#text" one, and a bare "#" becomes an empty quoted line. If the file can't
        // be opened, about stays empty and the heading leaves this part out.
        for (std::string line; std::getline(in, line) && !line.empty() && line[0] == '#';)
            about += "> " + line.substr(line.size() > 1 && line[1] == ' ' ? 2 : 1) + "\n";
    }
    const std::string md =
        AccuracyReport(figures, heading + (o.note.empty() ? "" : " " + o.note) +
                                    (about.empty() ? "" : "\n\nThe catalogue's head:\n\n" + about));
    // The process id keeps simultaneous runs apart, and staying in the target's directory lets
    // rename replace the file without copying between file systems.
    const std::string tmpMd = o.output + ".partial-" + std::to_string(::getpid());
    const std::string tmpPng = o.plot + ".partial-" + std::to_string(::getpid()) + ".png";
    try {
        {
            // The inner scope closes the stream before the file is renamed.
            std::ofstream out(tmpMd, std::ios::binary);
            out << md;
            // Flushing here brings out a write error, such as a full disk, while the old report is
            // still in place.
            if (!out.flush()) throw OutputError(o.output + ": cannot write the report");
        }
        WriteAccuracyPlot(figures, tmpPng);
        std::filesystem::rename(tmpMd, o.output);
        std::filesystem::rename(tmpPng, o.plot);
    } catch (const std::exception& e) {
        // With an error_code, remove doesn't throw, and a file that was never made or is already
        // renamed is no error.
        std::error_code ec;
        std::filesystem::remove(tmpMd, ec);
        std::filesystem::remove(tmpPng, ec);
        std::fprintf(stderr, "accuracy_bench: %s\n", e.what());
        return 1;
    }
    std::printf("accuracy_bench: %zu orbits in %.0f s on %u threads; wrote %s and %s\n", orbits.size(), seconds,
                threads, o.output.c_str(), o.plot.c_str());
    return 0;
}

// Start states of the benchmarked orbits: 0 test orbit 1 (30 40 50), 1 GPS, 2 Molniya.
StartState BenchStart(const GravityModel& model, int which) {
    KeplerElements elements;
    // All three orbits share these angles; only the elements differ.
    KeplerAngles angles{30, 40, 50};
    if (which == 0) elements = TestOrbitElements(1, model.re);
    else if (which == 1) elements = {26560, 0.01L, 55};
    else elements = {26554, 0.72L, 63.4L};
    StartState s;
    KeplerToState(model.mu, elements, angles, s.r, s.v);
    return s;
}

// Read once, at the first call. Each benchmark calls this before its timed loop, so reading the
// file isn't measured.
const GravityModel& BenchModel() {
    static const GravityModel model = FullModel(Source + "/data/jgm3.dat");
    return model;
}

OrbitBuilder TesseralBuilder(unsigned threads) {
    CorrectionSettings k;
    k.corrections = Corrections::zonalTesseral;
    k.threads = static_cast<int>(threads);
    return CorrectedOrbitBuilder(BenchModel(), k);
}

// The builder is made outside the loop, so the time is that of build(s) alone.
void BM_ZonalSetUp(benchmark::State& state) {
    CorrectionSettings k;
    k.corrections = Corrections::zonal;
    const OrbitBuilder build = CorrectedOrbitBuilder(BenchModel(), k);
    const StartState s = BenchStart(BenchModel(), static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(build(s));
}

void BM_ZonalTesseralSetUp(benchmark::State& state) {
    const StartState s = BenchStart(BenchModel(), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Made anew in each iteration, so the cost of making the builder counts here, unlike in
        // BM_ZonalSetUp.
        const OrbitBuilder build = TesseralBuilder(static_cast<unsigned>(state.range(1)));
        benchmark::DoNotOptimize(build(s));
    }
}

void BM_CorrectedPosition(benchmark::State& state) {
    const StartState s = BenchStart(BenchModel(), static_cast<int>(state.range(0)));
    // The orbit is set up once, untimed; the loop measures evaluations only.
    const PositionFunction orbit = TesseralBuilder(1)(s);
    extended t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(orbit(t));
        // A new time for each call, in steps of 60 s from 0 to 604800 and then from 0 again: 10081
        // different times.
        t += 60;
        if (t > 7 * 86400) t = 0;
    }
}

} // namespace

BENCHMARK(BM_ZonalSetUp)->DenseRange(0, 2)->ArgName("orbit")->Unit(benchmark::kMillisecond);
// The second argument is the thread count. Real time is used because the main thread's CPU time
// would leave out work done on other threads.
BENCHMARK(BM_ZonalTesseralSetUp)->ArgsProduct({{0, 1, 2}, {1, 8}})->ArgNames({"orbit", "threads"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CorrectedPosition)->DenseRange(0, 2)->ArgName("orbit")->Unit(benchmark::kMicrosecond);

// --report counts only as the first argument; otherwise everything goes to Google Benchmark. In
// report mode, bad options give exit code 2 and an exception gives 1.
int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--report") {
        ReportOptions o;
        std::string message;
        try {
            if (!ParseReport(argc, argv, o, message)) {
                std::fprintf(stderr, "accuracy_bench: %s\n", message.c_str());
                return 2;
            }
            return RunReport(o);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "accuracy_bench: %s\n", e.what());
            return 1;
        }
    }
    // Initialize removes the flags it knows from argv, so whatever is left afterwards is
    // unrecognized and ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
