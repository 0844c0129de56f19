// Speed of the numerical integration: one acceleration of each force field,
// and simulated time per second of integration with the default tolerances.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "pramutik/model/gravity_model.hpp"
#include "pramutik/model/two_centre.hpp"
#include "tools/integrate/force_field.hpp"
#include "tools/integrate/propagation.hpp"

namespace pramutik {

namespace {

const GravityModel& Model() {
    static const std::unique_ptr<GravityModel> model = [] {
        auto m = std::make_unique<GravityModel>();
        const std::string file = std::string(PRAMUTIK_SOURCE_DIR) + "/data/jgm3.dat";
        ReadModelConstants(file, *m);
        ReadZonalHarmonics(file, *m);
        ComputeTwoCentreParameters(*m);
        ReadTesseralHarmonics(file, *m);
        return m;
    }();
    return *model;
}

// Test orbit 1 with node 30, perigee 40, mean anomaly 50 degrees.
const OrbitState Leo = {-2.2060067270529418038e+03L, 3.7994141625769646446e+03L, 5.4642782971661539322e+03L,
                        -6.5300208157899772747e+00L, -3.7742937358676388025e+00L, -4.5071587952712972988e-03L};

std::unique_ptr<ForceField> FieldFor(int degree) {
    if (degree == 0) return std::make_unique<ForceField>(MakeTwoCentreField(Model()));
    return std::make_unique<ForceField>(MakeFullField(Model(), degree, degree, EarthRotationRate, 0.0L));
}

// One acceleration; argument: degree = order of the full field (0: two centres).
void BM_Acceleration(benchmark::State& state) {
    const auto field = FieldFor(static_cast<int>(state.range(0)));
    Vector3 r = {Leo[0], Leo[1], Leo[2]};
    for (auto _ : state) {
        benchmark::DoNotOptimize(r);
        Vector3 a = Acceleration(*field, 0.5L, r);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_Acceleration)->Arg(0)->Arg(8)->Arg(20)->Arg(70);

void BM_ZonalAcceleration70(benchmark::State& state) {
    const auto field = std::make_unique<ForceField>(MakeZonalField(Model(), 70));
    Vector3 r = {Leo[0], Leo[1], Leo[2]};
    for (auto _ : state) {
        benchmark::DoNotOptimize(r);
        Vector3 a = Acceleration(*field, 0.0L, r);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_ZonalAcceleration70);

// Integration of test orbit 1 in 60-s output steps; arguments: degree (0: two
// centres) and the simulated time per iteration in 1/100 day. The counter
// simulated_days is a rate: simulated days per second of computing.
void BM_IntegrateOrbit1(benchmark::State& state) {
    const auto field = FieldFor(static_cast<int>(state.range(0)));
    const long intervals = state.range(1) * 1440 / 100;
    long evaluations = 0;
    for (auto _ : state) {
        Propagator p;
        InitPropagator(p, *field, IntegrationSettings{});
        OrbitState x = Leo;
        PropagationFailure failure;
        for (long k = 0; k < intervals; ++k)
            if (!AdvanceState(p, 60.0L * static_cast<extended>(k), 60.0L, x, failure)) state.SkipWithError("stopped");
        evaluations += p.evaluations;
        benchmark::DoNotOptimize(x);
    }
    state.counters["simulated_days"] =
        benchmark::Counter(static_cast<double>(state.range(1)) / 100.0 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["evaluations_per_day"] =
        static_cast<double>(evaluations) / static_cast<double>(state.iterations()) * 100.0 /
        static_cast<double>(state.range(1));
}
BENCHMARK(BM_IntegrateOrbit1)->Args({0, 100})->Args({8, 100})->Args({70, 10})->Unit(benchmark::kMillisecond);

} // namespace


} // namespace pramutik

BENCHMARK_MAIN();
