// Cost of the least-squares fit of the intermediate orbit's start to 7 days of
// a full-field trajectory at 60 s (10,081 records): every Levenberg-Marquardt
// iteration builds 7 orbits and evaluates each at every record. Argument: the
// threads (0: one per hardware thread).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "pramutik/fit/orbit_constants.hpp"
#include "pramutik/model/two_centre_model.hpp"
#include "tools/compare/start_fit.hpp"
#include "pramutik/trajectory/trajectory.hpp"
#include "pramutik/integration/integration_options.hpp"
#include "pramutik/integration/propagation.hpp"

namespace {

using namespace pramutik;

const std::string ModelFile = std::string(PRAMUTIK_SOURCE_DIR) + "/data/jgm3.dat";

// The main job's trajectory (test orbit 1, 70 x 70 field, 7 days at 60 s),
// integrated once in memory as integrate does it.
const Trajectory& SevenDays() {
    static const Trajectory trajectory = [] {
        IntegrationOptions o;
        std::string message;
        Trajectory tr;
        if (!ParseIntegrationOptions({"--model", ModelFile}, o, message)) {
            std::fprintf(stderr, "integration options: %s\n", message.c_str());
            return tr;
        }
        GravityModel model = ReadTwoCentreModel(ModelFile);
        ReadTesseralHarmonics(ModelFile, model);
        Vector3 r, v;
        std::string description;
        if (!MakeInitialState(o, model, r, v, description, message)) {
            std::fprintf(stderr, "initial state: %s\n", message.c_str());
            return tr;
        }
        // The propagator keeps the field by reference: it lives as long as the run.
        const ForceField field = MakeField(o, model);
        Propagator propagator;
        InitPropagator(propagator, field, o.integration);
        OrbitState x = {r[0], r[1], r[2], v[0], v[1], v[2]};
        const long steps = OutputSteps(o);
        for (long k = 0; k <= steps; ++k) {
            const extended t = o.startTime + static_cast<extended>(k) * o.step;
            tr.t.push_back(t);
            tr.r.push_back({x[0], x[1], x[2]});
            tr.v.push_back({x[3], x[4], x[5]});
            PropagationFailure failure;
            if (k < steps && !AdvanceState(propagator, t, o.step, x, failure)) {
                std::fprintf(stderr, "integration stopped: %s\n", failure.reason.c_str());
                break;
            }
        }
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
