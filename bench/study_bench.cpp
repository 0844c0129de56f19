// The study's pool: a 4 x 8 grid (altitude of pericentre 300 to 2000 km,
// inclination 10 to 170 deg, e = 0.001) in the full 70 x 70 field, a quarter of
// a day at 60 s, fitted, on 1, 2, 4, 8 and all threads. Wall time per study;
// the speed-up is the ratio of the 1-thread time to the others. Each run
// writes its results file in a scratch folder, removed afterwards.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "tools/study/study_tool.hpp"

namespace {

using namespace pramutik;

void BM_StudyGrid4x8(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("study_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string out = (folder / "study.csv").string();
    StudyOptions o;
    std::string message;
    const bool parsed = ParseStudyOptions(
        {"--model", std::string(PRAMUTIK_SOURCE_DIR) + "/data/jgm3.dat", "--days", "0.25", "--hp", "300:2000:4", "--i",
         "10:170:8", "--corrections", "none", "--threads", std::to_string(state.range(0)), "--out", out,
         "--no-progress"},
        o, message);
    if (!parsed) state.SkipWithError(message.c_str());
    for (auto _ : state) {
        std::filesystem::remove(out);
        // The study's report goes to /dev/null, the benchmark's table stays.
        std::fflush(stdout);
        const int saved = ::dup(STDOUT_FILENO), null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        const int status = RunStudy(o);
        std::fflush(stdout);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        ::close(null);
        if (status != 0) state.SkipWithError("the study failed");
    }
    std::filesystem::remove_all(folder);
    state.counters["orbits"] = 32;
}

} // namespace

BENCHMARK(BM_StudyGrid4x8)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Iterations(2);
BENCHMARK_MAIN();
