// Cost of the least-squares fit of the intermediate orbit's start to 7 days of
// a full-field trajectory at 60 s (10,081 records): every Levenberg-Marquardt
// iteration builds 7 orbits and evaluates each at every record. Argument: the
// threads (0: one per hardware thread).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "tools/compare/compare_tool.hpp"
#include "pramutik/fit/start_fit.hpp"
#include "tools/compare/trajectory.hpp"
#include "tools/integrate/integrate_tool.hpp"

namespace {

using namespace pramutik;

const std::string ModelFile = std::string(PRAMUTIK_SOURCE_DIR) + "/data/jgm3.dat";

// The main job's trajectory (test orbit 1, 70 x 70 field, 7 days at 60 s),
// integrated once into a scratch folder that is removed again.
const Trajectory& SevenDays() {
    static const Trajectory trajectory = [] {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("compare_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::string rgp = (folder / "pramutik.rgp").string();
        if (RunIntegrateTool({"--model", ModelFile, "--output", rgp}) != 0) std::fprintf(stderr, "integrate failed\n");
        Trajectory tr = ReadTrajectory(rgp);
        std::filesystem::remove_all(folder);
        return tr;
    }();
    return trajectory;
}

void BM_FitSevenDaysAt60s(benchmark::State& state) {
    const Trajectory& tr = SevenDays();
    const OrbitBuilder build = IntermediateOrbitBuilder(ReadOrbitConstants(ModelFile));
    FitSettings settings;
    settings.threads = static_cast<unsigned>(state.range(0));
    int iterations = 0;
    for (auto _ : state) {
        const FitResult fit = FitStartState(build, tr.t, tr.r, {tr.t[0], tr.r[0], tr.v[0]}, settings);
        if (!fit.converged) state.SkipWithError("the fit did not converge");
        iterations = fit.iterations;
        benchmark::DoNotOptimize(fit.start);
    }
    state.counters["records"] = static_cast<double>(tr.t.size());
    state.counters["iterations"] = iterations;
}

} // namespace

BENCHMARK(BM_FitSevenDaysAt60s)->Arg(0)->Arg(1)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
