// Cost of writing one extended value in the output files' scientific form:
// the C library's snprintf("%.*Le") against WriteScientific, at the two
// precisions of the files (16 and 19 digits after the point), over a cycle of
// values of their magnitudes (positions in km, velocities in km/s, times in
// s, residuals). Run with --benchmark_repetitions=10
// --benchmark_enable_random_interleaving=true for the two side by side.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "pramutik/base/number_text.hpp"

namespace pramutik {

namespace {

std::vector<extended> FileValues() {
    std::mt19937_64 random(31);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::vector<extended> v;
    for (int i = 0; i < 4096; ++i) {
        const extended u = static_cast<extended>(unit(random)) * (1 + 0x1p-40L * static_cast<extended>(random() % 1000));
        switch (i % 4) {
        case 0: v.push_back(7000 * u); break;        // km
        case 1: v.push_back(7.5L * u); break;        // km/s
        case 2: v.push_back(604800 * (u + 1)); break; // s
        default: v.push_back(1e-3L * u); break;      // km of a residual
        }
    }
    return v;
}

void BM_Snprintf(benchmark::State& state) {
    const std::vector<extended> v = FileValues();
    const int digits = static_cast<int>(state.range(0));
    std::size_t i = 0;
    char text[64];
    for (auto _ : state) {
        std::snprintf(text, sizeof text, "%.*Le", digits, v[i++ & 4095]);
        benchmark::DoNotOptimize(text);
    }
}

void BM_WriteScientific(benchmark::State& state) {
    const std::vector<extended> v = FileValues();
    const int digits = static_cast<int>(state.range(0));
    std::size_t i = 0;
    char text[ScientificTextSize];
    for (auto _ : state) {
        WriteScientific(v[i++ & 4095], digits, text);
        benchmark::DoNotOptimize(text);
    }
}

BENCHMARK(BM_Snprintf)->Arg(16)->Arg(19);
BENCHMARK(BM_WriteScientific)->Arg(16)->Arg(19);

} // namespace

} // namespace pramutik

BENCHMARK_MAIN();
