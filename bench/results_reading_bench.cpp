// Reading a results file of 14,401 records (ten days at 60 s) the way the
// comparison with the numerical integration reads it: the preamble line by line
// up to the mark of the numeric section, then per record the time, the
// position and the velocity, each line's rest skipped.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "pramutik/base/text_input.hpp"

namespace pramutik {

namespace {

constexpr int Records = 14401;

// A file in the system's temporary folder, written once with the layout of the
// integration program (numbers of 20 significant digits, CR LF line ends) and
// removed at the end of the run.
struct ResultsFile {
    std::string path;
    ResultsFile() {
        path = (std::filesystem::temp_directory_path() /
                ("pramutik_bench_results_" + std::to_string(::getpid()) + ".rgp"))
                   .string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) return;
        std::fprintf(f, "results of a numerical integration (benchmark file)\r\n");
        std::fprintf(f, "records: t; x y z; vx vy vz -- results of the step by step numeric integration follow\r\n");
        for (int k = 0; k < Records; ++k) {
            const extended t = 60.0L * k;
            const extended u = 1.0791e-3L * t; // rad, a low orbit's mean motion
            std::fprintf(f, "%.19Le\r\n%.19Le %.19Le %.19Le\r\n%.19Le %.19Le %.19Le\r\n", t,
                         7000.0L * std::cos(u), 5500.0L * std::sin(u), 4300.0L * std::sin(u),
                         -7.55L * std::sin(u), 5.93L * std::cos(u), 4.64L * std::cos(u));
        }
        std::fclose(f);
    }
    ~ResultsFile() { std::remove(path.c_str()); }
};

const std::string& FilePath() {
    static const ResultsFile file;
    return file.path;
}

void BM_ReadResultsFile(benchmark::State& state) {
    const std::string& path = FilePath();
    static TextFile file; // 64 kB buffer: not on the stack
    long records = 0;
    for (auto _ : state) {
        OpenForReading(file, path);
        while (!AtEnd(file)) {
            const std::string text = ReadLineText(file, 255);
            SkipLine(file);
            if (text.find("step by step numeric") != std::string::npos) break;
        }
        extended sum = 0;
        records = 0;
        while (SkipBlanks(file)) {
            sum += ReadReal(file);
            SkipLine(file);
            for (int line = 0; line < 2; ++line) {
                for (int k = 0; k < 3; ++k) sum += ReadReal(file);
                SkipLine(file);
            }
            ++records;
        }
        CloseFile(file);
        benchmark::DoNotOptimize(sum);
    }
    if (records != Records) state.SkipWithError("the file did not read back");
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_ReadResultsFile)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace pramutik

BENCHMARK_MAIN();
