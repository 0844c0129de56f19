// Cost of one evaluation of the spherical-harmonic field of JGM-3 at a low
// orbit's position: all in extended (the reference sums), in mixed precision
// (central term and J2 in extended, the rest in double), the double part alone
// and the double recursion of the harmonics alone without the sums.
// Argument: the degree (= order for the full field); the zonal cases carry
// order 0.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/jgm3_model.hpp"
#include "pramutik/integration/force_field.hpp"
#include "pramutik/model/harmonic_field.hpp"

namespace pramutik {

namespace {

const Vector3 Position = {-2206.0067270529418L, 3799.4141625769646L, 5464.2782971661539L}; // km

std::unique_ptr<ForceField> Field(bool zonal, int degree) {
    return std::make_unique<ForceField>(zonal ? MakeZonalField(bench::Jgm3(), degree)
                                              : MakeFullField(bench::Jgm3(), degree, degree, EarthRotationRate, 0.0L));
}

void Extended(benchmark::State& state, bool zonal) {
    const auto f = Field(zonal, static_cast<int>(state.range(0)));
    Vector3 r = Position;
    for (auto _ : state) {
        benchmark::DoNotOptimize(r);
        const Vector3 a = zonal ? ZonalAcceleration(*f, r) : FullFieldAcceleration(*f, r);
        benchmark::DoNotOptimize(a);
    }
}

void Mixed(benchmark::State& state, bool zonal) {
    const auto f = Field(zonal, static_cast<int>(state.range(0)));
    Vector3 r = Position;
    for (auto _ : state) {
        benchmark::DoNotOptimize(r);
        const Vector3 a = HarmonicAcceleration(*f->harmonics, r);
        benchmark::DoNotOptimize(a);
    }
}

void DoublePart(benchmark::State& state, bool zonal) {
    const auto f = Field(zonal, static_cast<int>(state.range(0)));
    double r[3] = {static_cast<double>(Position[0]), static_cast<double>(Position[1]),
                   static_cast<double>(Position[2])};
    for (auto _ : state) {
        benchmark::DoNotOptimize(r);
        double a[3];
        HarmonicAccelerationDouble(*f->harmonics, r, a);
        benchmark::DoNotOptimize(a);
    }
}

void BM_FullFieldExtended(benchmark::State& state) { Extended(state, false); }
void BM_FullFieldMixed(benchmark::State& state) { Mixed(state, false); }
void BM_FullFieldDoublePart(benchmark::State& state) { DoublePart(state, false); }
void BM_ZonalFieldExtended(benchmark::State& state) { Extended(state, true); }
void BM_ZonalFieldMixed(benchmark::State& state) { Mixed(state, true); }
void BM_ZonalFieldDoublePart(benchmark::State& state) { DoublePart(state, true); }

// The harmonics V, W up to degree and order 71 alone, in double.
void BM_FullFieldDoubleRecursion(benchmark::State& state) {
    const auto f = Field(false, static_cast<int>(state.range(0)));
    double r[3] = {static_cast<double>(Position[0]), static_cast<double>(Position[1]),
                   static_cast<double>(Position[2])};
    const auto table = std::make_unique<HarmonicTable>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(r);
        FillHarmonicTable(*f->harmonics, r, *table);
        benchmark::DoNotOptimize(table->V[f->degree + 1][0]);
    }
}

BENCHMARK(BM_FullFieldExtended)->Arg(20)->Arg(70);
BENCHMARK(BM_FullFieldMixed)->Arg(20)->Arg(70);
BENCHMARK(BM_FullFieldDoublePart)->Arg(70);
BENCHMARK(BM_FullFieldDoubleRecursion)->Arg(70);
BENCHMARK(BM_ZonalFieldExtended)->Arg(70);
BENCHMARK(BM_ZonalFieldMixed)->Arg(70);
BENCHMARK(BM_ZonalFieldDoublePart)->Arg(70);

} // namespace

} // namespace pramutik

BENCHMARK_MAIN();
