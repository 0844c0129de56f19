// Speed of the numerical integration: one acceleration of each force field as
// the integration calls it, and one simulated day of test orbit 1 in each field
// with the default tolerances, the full and zonal fields both in mixed precision
// and in the all-extended sums.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/jgm3_model.hpp"
#include "pramutik/integration/force_field.hpp"
#include "pramutik/integration/propagation.hpp"

namespace pramutik {

namespace {

// Test orbit 1 with node 30, perigee 40, mean anomaly 50 degrees.
const OrbitState Leo = {-2.2060067270529418038e+03L, 3.7994141625769646446e+03L, 5.4642782971661539322e+03L,
                        -6.5300208157899772747e+00L, -3.7742937358676388025e+00L, -4.5071587952712972988e-03L};

enum FieldCase { TwoCentre, Zonal70, Full70 };

// Argument 0: the field; argument 1: 1 for mixed precision, 0 for all extended
// (the two-centre field is extended only).
std::unique_ptr<ForceField> FieldFor(const benchmark::State& state) {
    std::unique_ptr<ForceField> f;
    switch (state.range(0)) {
    case Full70: f = std::make_unique<ForceField>(MakeFullField(bench::Jgm3(), 70, 70, EarthRotationRate, 0.0L)); break;
    case Zonal70: f = std::make_unique<ForceField>(MakeZonalField(bench::Jgm3(), 70)); break;
    default: f = std::make_unique<ForceField>(MakeTwoCentreField(bench::Jgm3())); break;
    }
    if (state.range(1) == 0) f->harmonics.reset();
    return f;
}

void BM_Acceleration(benchmark::State& state) {
    const auto field = FieldFor(state);
    Vector3 r = {Leo[0], Leo[1], Leo[2]};
    for (auto _ : state) {
        benchmark::DoNotOptimize(r);
        Vector3 a = Acceleration(*field, 0.5L, r);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_Acceleration)
    ->Args({TwoCentre, 0})->Args({Zonal70, 0})->Args({Zonal70, 1})->Args({Full70, 0})->Args({Full70, 1});

// One simulated day in 60-s output steps; the time per iteration is the time
// per simulated day, the counters give accepted steps and evaluations per day.
void BM_SimulatedDay(benchmark::State& state) {
    const auto field = FieldFor(state);
    long steps = 0, evaluations = 0;
    for (auto _ : state) {
        Propagator p;
        InitPropagator(p, *field, IntegrationSettings{});
        OrbitState x = Leo;
        PropagationFailure failure;
        for (long k = 0; k < 1440; ++k)
            if (!AdvanceState(p, 60.0L * static_cast<extended>(k), 60.0L, x, failure)) state.SkipWithError("stopped");
        steps = p.accepted;
        evaluations = p.evaluations;
        benchmark::DoNotOptimize(x);
    }
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["evaluations"] = static_cast<double>(evaluations);
}
BENCHMARK(BM_SimulatedDay)
    ->Args({TwoCentre, 0})->Args({Zonal70, 0})->Args({Zonal70, 1})->Args({Full70, 0})->Args({Full70, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

} // namespace pramutik

BENCHMARK_MAIN();
