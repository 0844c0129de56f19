// Cost of the least-squares fit of the intermediate orbit's start to 7 days of
// a full-field trajectory at 60 s (10,081 records), the main job's file.
// BM_FitSevenDaysAt60s: the plain fit alone; argument: the threads (0: one per
// hardware thread). BM_Compare: compare's comparisons on one thread, as its
// run makes them (the orbit with the corrections, and with a correction the
// plain orbit beside it; the reported residuals on the fast path), with the
// fit's Jacobian as it was made before (forward differences on the fit's path
// at every record, a new Jacobian at every start) and as compare makes it now
// (CompareTheory, theory.hpp: interpolated, start_fit.hpp); arguments: corrections (0
// none, 1 zonal, 2 zonal and tesseral) and the Jacobian (0 before, 1 now).
// Run with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// to measure before and after alternately.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "pramutik/corrections/corrected_orbit.hpp"
#include "pramutik/theory/theory.hpp"
#include "pramutik/fit/orbit_constants.hpp"
#include "pramutik/fit/residuals.hpp"
#include "pramutik/fit/start_fit.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/model/two_centre_model.hpp"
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
        OutputRecords records;
        PropagationFailure failure;
        if (!IntegrateOutputSteps(MakeField(o, model), o.integration, {r[0], r[1], r[2], v[0], v[1], v[2]},
                                  o.startTime, o.step, OutputSteps(o), records, failure))
            std::fprintf(stderr, "integration stopped: %s\n", failure.reason.c_str());
        tr.t = std::move(records.t);
        tr.r = std::move(records.r);
        tr.v = std::move(records.v);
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
        if (!fit.converged()) state.SkipWithError("the fit did not converge");
        iterations = fit.iterations;
        benchmark::DoNotOptimize(fit.start);
    }
    state.counters["records"] = static_cast<double>(tr.t.size());
    state.counters["iterations"] = iterations;
}

// The corrections of compare's run: none, --zonal-correction, --tesseral-correction
// (the main job's file states Greenwich 0 deg at its first record).
CorrectionSettings CorrectionsOf(int kind, const Trajectory& tr) {
    CorrectionSettings c;
    c.corrections = kind == 2 ? Corrections::zonalTesseral : kind == 1 ? Corrections::zonal : Corrections::none;
    c.greenwichDeg = 0;
    c.greenwichTime = tr.t.front();
    c.threads = 1;
    return c;
}

// One comparison as compare's run sets it up: with `now`, the Jacobian from the
// fast path and, with the tesseral correction, the zonally corrected orbit with
// the first record's tesseral correction a fixed term evaluated once per
// record; without, the Jacobian as before (forward differences at every record).
Comparison CompareAs(const GravityModel& model, const CorrectionSettings& corrections, const Trajectory& tr,
                     bool now) {
    if (now) {
        TheorySettings s;
        s.corrections = corrections.corrections;
        s.greenwichDeg = corrections.greenwichDeg;
        s.greenwichTime = corrections.greenwichTime;
        s.threads = 1;
        s.precision = corrections.precision;
        s.residualPrecision = corrections.precision;
        return CompareTheory(model, s, tr.t, tr.r, tr.v, 0);
    }
    ComparisonSettings settings;
    settings.fit.threads = 1;
    settings.fit.jacobianRecords = JacobianRecords::every;
    settings.fit.reuseJacobian = false;
    return CompareWithOrbit(CorrectedOrbitBuilder(model, corrections), tr.t, tr.r, tr.v, settings);
}

void BM_Compare(benchmark::State& state) {
    const Trajectory& tr = SevenDays();
    static const GravityModel model = [] {
        GravityModel m = ReadTwoCentreModel(ModelFile);
        ReadTesseralHarmonics(ModelFile, m);
        return m;
    }();
    const CorrectionSettings corrections = CorrectionsOf(static_cast<int>(state.range(0)), tr);
    CorrectionSettings none = corrections;
    none.corrections = Corrections::none;
    const bool zonal = corrections.corrections != Corrections::none;
    const bool now = state.range(1) == 1;
    Comparison c, plain;
    for (auto _ : state) {
        c = CompareAs(model, corrections, tr, now);
        if (zonal) plain = CompareAs(model, none, tr, now);
        if (!c.fit.converged() || (zonal && !plain.fit.converged()))
            state.SkipWithError("the fit did not converge");
        benchmark::DoNotOptimize(c.fit.start);
    }
    state.counters["orbits"] = c.fit.evaluations + plain.fit.evaluations;
    state.counters["iterations"] = c.fit.iterations;
    state.counters["rms_km"] = static_cast<double>(c.fit.rms);
    state.counters["jacobian_records"] = static_cast<double>(c.fit.jacobianNodes);
}

} // namespace

BENCHMARK(BM_Compare)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"corrections", "jacobian"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FitSevenDaysAt60s)->Arg(0)->Arg(1)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
