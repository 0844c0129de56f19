// Speed of the numerical integration: one acceleration of each force field as
// the integration calls it, and one simulated day of test orbit 1 in each field
// with the default tolerances, the full and zonal fields both in mixed precision
// and in the all-extended sums; and the cost of the Moon, the Sun, radiation
// pressure, drag and tides with the Earth turned by the ITRS-GCRS rotation
// against the 70 x 70 field alone, measured alternately in one run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench/jgm3_model.hpp"
#include "pramutik/integration/force_field.hpp"
#include "pramutik/integration/force_model.hpp"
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

// The force model of the benchmark: every force, a real epoch (2027-01-03),
// the nominal cannonball (Cr A/m 0.013, Cd A/m 0.022 m^2/kg).
ForceModel AllForces() {
    ForceModel m;
    m.forces = {true, true, true, true, true};
    m.srpAreaMass = 0.013L;
    m.dragAreaMass = 0.022L;
    m.epochMjdTT = 61408;
    m.epochSecondTT = 69.184L;
    m.ut1MinusTT = -69.184L;
    return m;
}

using Clock = std::chrono::steady_clock;

// The acceleration alone, alternately: blocks of 1000 evaluations of the 70 x 70
// field turning at its constant rate (as integrate runs without forces) and of
// the full model (nodes, every force, the ITRS-GCRS rotation), the clock moving
// 4 s an evaluation (a stage's spacing in a low orbit, so that the hourly nodes
// are made at their real rate: one in 900 evaluations). Counter ratio: the
// full model's time per evaluation over the field's, the cost per step.
void BM_FullForceCostRatio(benchmark::State& state) {
    const ForceField field = MakeFullField(bench::Jgm3(), 70, 70, EarthRotationRate, 0.0L);
    const ForceModel m = AllForces();
    EnvironmentCache cache;
    Vector3 r = {Leo[0], Leo[1], Leo[2]};
    const Vector3 v = {Leo[3], Leo[4], Leo[5]};
    double fieldTime = 0, modelTime = 0;
    long evaluations = 0;
    extended t = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int k = 0; k < 1000; ++k) {
            benchmark::DoNotOptimize(r);
            Vector3 a = Acceleration(field, EarthRotationRate * (t + 4.0L * k), r);
            benchmark::DoNotOptimize(a);
        }
        const auto t1 = Clock::now();
        for (int k = 0; k < 1000; ++k) {
            benchmark::DoNotOptimize(r);
            Environment env;
            EnvironmentAt(m, cache, t + 4.0L * k, env);
            Vector3 a = ModelAcceleration(m, field, env, r, v);
            benchmark::DoNotOptimize(a);
        }
        const auto t2 = Clock::now();
        t += 4000;
        fieldTime += std::chrono::duration<double>(t1 - t0).count();
        modelTime += std::chrono::duration<double>(t2 - t1).count();
        evaluations += 1000;
    }
    state.counters["field_ns"] = 1e9 * fieldTime / static_cast<double>(evaluations);
    state.counters["all_forces_ns"] = 1e9 * modelTime / static_cast<double>(evaluations);
    state.counters["ratio"] = modelTime / fieldTime;
}
BENCHMARK(BM_FullForceCostRatio)->Unit(benchmark::kMillisecond);

// A simulated day of test orbit 1 in 60-s output steps, alternately in the
// 70 x 70 field alone and with every force: counters ratio_per_step (time per
// accepted step, all forces over the field) and both step counts.
void BM_SimulatedDayFullForceRatio(benchmark::State& state) {
    const ForceField field = MakeFullField(bench::Jgm3(), 70, 70, EarthRotationRate, 0.0L);
    const ForceModel m = AllForces();
    double fieldTime = 0, modelTime = 0;
    long fieldSteps = 0, modelSteps = 0;
    for (auto _ : state) {
        for (const ForceModel* forces : {static_cast<const ForceModel*>(nullptr), &m}) {
            const auto t0 = Clock::now();
            Propagator p;
            InitPropagator(p, field, IntegrationSettings{}, forces);
            OrbitState x = Leo;
            PropagationFailure failure;
            for (long k = 0; k < 1440; ++k)
                if (!AdvanceState(p, 60.0L * static_cast<extended>(k), 60.0L, x, failure)) state.SkipWithError("stopped");
            benchmark::DoNotOptimize(x);
            const double dt = std::chrono::duration<double>(Clock::now() - t0).count();
            (forces ? modelTime : fieldTime) += dt;
            (forces ? modelSteps : fieldSteps) += p.accepted;
        }
    }
    state.counters["field_steps"] = static_cast<double>(fieldSteps) / static_cast<double>(state.iterations());
    state.counters["all_forces_steps"] = static_cast<double>(modelSteps) / static_cast<double>(state.iterations());
    state.counters["ratio_per_step"] = (modelTime / static_cast<double>(modelSteps)) / (fieldTime / static_cast<double>(fieldSteps));
}
BENCHMARK(BM_SimulatedDayFullForceRatio)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace pramutik

BENCHMARK_MAIN();
