// Cost of the tesseral correction for the full 70 x 70 JGM-3 field: the set-up
// (sampling, Fourier analysis, integration of the terms; its thread count is the
// argument) and one corrected state, the intermediate orbit's ElementsToState
// included (on the extended path, and on the fast one of fast_state.hpp), for
// catalogue orbits 1, 5 and 6 (node 30, perigee 40, mean anomaly 50 degrees);
// the correction alone, with its velocity and for the position only.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "pramutik/convert/conversion.hpp"
#include "pramutik/convert/fast_state.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/model/two_centre.hpp"
#include "pramutik/corrections/corrected_orbit.hpp"
#include "pramutik/corrections/tesseral_correction.hpp"
#include "pramutik/corrections/tesseral_correction_dense.hpp"
#include "tests/support/earth.hpp"
#include "tests/support/reference_motion.hpp"

namespace pramutik {

namespace {

// The shipped model with its coefficient table (tests/support/earth.hpp).
const GravityModel& Model() { return earth::ShippedFullModel(); }

struct Start {
    Vector3 r, v;
    EulerOrbit orbit;
    EulerAngles angles;
};

Start StartOf(int variant) {
    const earth::TestOrbit& c = earth::testOrbits[variant - 1];
    using reference::degree;
    const GravityModel& m = Model();
    Start s;
    reference::Kepler k{c.aOverRe * m.re, c.e, c.inclDeg * degree, 30 * degree, 40 * degree,
                        50 * degree};
    reference::KeplerState(k, m.mu, s.r, s.v);
    FillOrbitConstants(s.orbit, m);
    StateToElements(s.r, s.v, s.orbit, s.angles.l, s.angles.g, s.angles.h);
    return s;
}

// Arguments: orbit, threads.
void BM_TesseralSetUp(benchmark::State& state) {
    const Start s = StartOf(static_cast<int>(state.range(0)));
    TesseralSettings set;
    set.threads = static_cast<int>(state.range(1));
    std::size_t terms = 0;
    for (auto _ : state) {
        const TesseralCorrection tc = MakeTesseralCorrection(Model(), s.orbit, s.angles, s.r, s.v, set);
        terms = tc.terms.size();
        benchmark::DoNotOptimize(terms);
    }
    state.counters["terms"] = static_cast<double>(terms);
}

// One corrected state: the intermediate orbit at t plus the correction (position
// and velocity), a different time in every iteration; the intermediate orbit's
// state in long double, or on its fast path.
template <bool Fast>
void CorrectedState(benchmark::State& state) {
    const Start s = StartOf(static_cast<int>(state.range(0)));
    const TesseralCorrection tc = MakeTesseralCorrection(Model(), s.orbit, s.angles, s.r, s.v, {});
    const FastOrbit fast = NarrowOrbit(s.orbit);
    extended t = 0;
    for (auto _ : state) {
        const EulerAngles at = AdvanceAngles(s.orbit, s.angles, t);
        Vector3 r, v, dr, dv;
        if constexpr (Fast)
            FastElementsToState(fast, at.l, at.g, at.h, r, v);
        else
            ElementsToState(s.orbit, at.l, at.g, at.h, r, v);
        TesseralCorrectionAt(tc, t, dr, dv);
        for (int c = 0; c < 3; ++c) {
            r[c] += dr[c];
            v[c] += dv[c];
        }
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(v);
        t = t < 7 * 86400 ? t + 61 : 0;
    }
    state.counters["terms"] = static_cast<double>(tc.terms.size());
}

void BM_CorrectedState(benchmark::State& state) { CorrectedState<false>(state); }
void BM_CorrectedStateFast(benchmark::State& state) { CorrectedState<true>(state); }

// The correction alone.
void BM_CorrectionOnly(benchmark::State& state) {
    const Start s = StartOf(static_cast<int>(state.range(0)));
    const TesseralCorrection tc = MakeTesseralCorrection(Model(), s.orbit, s.angles, s.r, s.v, {});
    extended t = 0;
    for (auto _ : state) {
        Vector3 dr, dv;
        TesseralCorrectionAt(tc, t, dr, dv);
        benchmark::DoNotOptimize(dr);
        benchmark::DoNotOptimize(dv);
        t = t < 7 * 86400 ? t + 61 : 0;
    }
}

// The position correction alone (what compare's residuals and fits need).
void BM_PositionCorrectionOnly(benchmark::State& state) {
    const Start s = StartOf(static_cast<int>(state.range(0)));
    const TesseralCorrection tc = MakeTesseralCorrection(Model(), s.orbit, s.angles, s.r, s.v, {});
    extended t = 0;
    for (auto _ : state) {
        Vector3 dr;
        TesseralPositionCorrectionAt(tc, t, dr);
        benchmark::DoNotOptimize(dr);
        t = t < 7 * 86400 ? t + 61 : 0;
    }
}

// The element corrections alone (the sum over the terms, with the rates or
// without), in registers of 2, 4 or 8 lanes (the same bits in each).
void BM_TesseralSum(benchmark::State& state) {
    const Start s = StartOf(static_cast<int>(state.range(0)));
    const TesseralCorrection tc = MakeTesseralCorrection(Model(), s.orbit, s.angles, s.r, s.v, {});
    const SumLanes lanes = state.range(1) == 8 ? SumLanes::Eight : state.range(1) == 4 ? SumLanes::Four : SumLanes::Two;
    const bool rates = state.range(2) != 0;
    if (!ProcessorHasLanes(lanes)) {
        state.SkipWithError("the processor has no registers of this width");
        return;
    }
    extended t = 0;
    for (auto _ : state) {
        double dE[6], dEdot[6];
        TesseralElementCorrections(tc, t, dE, rates ? dEdot : nullptr, lanes);
        benchmark::DoNotOptimize(dE);
        benchmark::DoNotOptimize(dEdot);
        t = t < 7 * 86400 ? t + 61 : 0;
    }
    state.counters["terms"] = static_cast<double>(tc.terms.size());
}

// A state of the orbit through the start on the fast path, as propagate
// writes it (StateAt), over 7 days: argument kind 0 the plain orbit, 1 with
// the zonal and tesseral corrections summed directly, 2 with them and the
// tesseral dense output over the 7 days (its set-up outside the loop,
// reported as counters), 3 with the zonal correction alone.
void BM_OrbitState(benchmark::State& state) {
    const Start s = StartOf(static_cast<int>(state.range(0)));
    const int kind = static_cast<int>(state.range(1));
    CorrectionSettings set;
    set.precision = Precision::fast;
    set.corrections = kind == 0 ? Corrections::none : kind == 3 ? Corrections::zonal : Corrections::zonalTesseral;
    set.dense = kind == 2 ? DenseOutput::corrections : DenseOutput::none;
    set.denseEnd = 7 * 86400;
    const CorrectedOrbit orbit = MakeCorrectedOrbit(Model(), {0, s.r, s.v}, set);
    extended t = 0;
    for (auto _ : state) {
        const StateVector x = StateAt(orbit, t);
        benchmark::DoNotOptimize(x);
        t = t < 7 * 86400 - 61 ? t + 61 : 0;
    }
    if (orbit.dense) {
        state.counters["pieces"] = orbit.dense->pieces;
        state.counters["degree"] = orbit.dense->highestDegree;
        state.counters["node_sums"] = static_cast<double>(orbit.dense->directSums);
    }
}

// The set-up of the dense output over 7 days.
void BM_DenseSetUp(benchmark::State& state) {
    const Start s = StartOf(static_cast<int>(state.range(0)));
    const TesseralCorrection tc = MakeTesseralCorrection(Model(), s.orbit, s.angles, s.r, s.v, {});
    for (auto _ : state) {
        const TesseralDenseOutput d = MakeTesseralDenseOutput(tc, 0, 7 * 86400);
        benchmark::DoNotOptimize(d.pieces);
    }
}

} // namespace

} // namespace pramutik

using namespace pramutik;

BENCHMARK(BM_TesseralSetUp)->ArgsProduct({{1, 5, 6}, {1, 6}})->ArgNames({"orbit", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CorrectedState)->Arg(1)->Arg(5)->Arg(6)->ArgName("orbit")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CorrectedStateFast)->Arg(1)->Arg(5)->Arg(6)->ArgName("orbit")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CorrectionOnly)->Arg(1)->Arg(5)->Arg(6)->ArgName("orbit")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PositionCorrectionOnly)->Arg(1)->Arg(5)->Arg(6)->ArgName("orbit")->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_TesseralSum)->ArgsProduct({{1, 6}, {2, 4, 8}, {0, 1}})->ArgNames({"orbit", "lanes", "rates"})->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_OrbitState)->ArgsProduct({{1, 5, 6}, {0, 1, 2, 3}})->ArgNames({"orbit", "kind"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DenseSetUp)->Arg(1)->Arg(5)->Arg(6)->ArgName("orbit")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
