// Cost of the two conversions for the six catalogue orbits of the Earth (c and
// sigma from J2 and J3 of the shipped JGM-3 model): StateToElements with its whole orbit
// construction, and ElementsToState with its Kepler-like iteration, on the
// extended path and on the fast one (fast_state.hpp: double, angles reduced).
// The two paths are registered in turn for each orbit, so that one run measures
// them alternately; for the ratio, run with
//   --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// and compare the medians.
#include <benchmark/benchmark.h>

#include <cmath>

#include "pramutik/convert/conversion.hpp"
#include "pramutik/convert/fast_state.hpp"
#include "tests/support/earth.hpp"
#include "tests/support/reference_motion.hpp"

namespace pramutik {

namespace {

struct Start {
    Vector3 r, v;
    EulerOrbit orbit;  // model constants only
};

Start StartOf(int variant) {
    const earth::TestOrbit& co = earth::testOrbits[variant - 1];
    const earth::Constants jgm3 = earth::JGM3();
    Start st;
    st.orbit.mu = jgm3.mu;
    st.orbit.re = jgm3.re;
    st.orbit.c = jgm3.c;
    st.orbit.sigma = jgm3.sigma;
    using reference::degree;
    reference::Kepler k{co.aOverRe * jgm3.re, co.e, co.inclDeg * degree, 123 * degree,
                        45 * degree, 67 * degree};
    reference::KeplerState(k, jgm3.mu, st.r, st.v);
    return st;
}

void BM_StateToElements(benchmark::State& state) {
    const Start st = StartOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        EulerOrbit orbit = st.orbit;
        extended l = 0, g = 0, h = 0;
        StateToElements(st.r, st.v, orbit, l, g, h);
        benchmark::DoNotOptimize(orbit);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(g);
        benchmark::DoNotOptimize(h);
    }
}

void BM_ElementsToState(benchmark::State& state) {
    Start st = StartOf(static_cast<int>(state.range(0)));
    extended l = 0, g = 0, h = 0;
    StateToElements(st.r, st.v, st.orbit, l, g, h);
    // A different point of the orbit in every iteration: one day further each time.
    extended dt = 0;
    for (auto _ : state) {
        Vector3 r, v;
        ElementsToState(st.orbit, l + st.orbit.nL * dt, g + st.orbit.nG * dt,
                        h + st.orbit.nH * dt, r, v);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(v);
        dt = dt < 500 * 86400 ? dt + 86400 : 0;
    }
}

// The same states on the fast path: the orbit narrowed once, as a tool holds it.
void BM_FastElementsToState(benchmark::State& state) {
    Start st = StartOf(static_cast<int>(state.range(0)));
    extended l = 0, g = 0, h = 0;
    StateToElements(st.r, st.v, st.orbit, l, g, h);
    const FastOrbit fast = NarrowOrbit(st.orbit);
    extended dt = 0;
    for (auto _ : state) {
        Vector3 r, v;
        FastElementsToState(fast, l + st.orbit.nL * dt, g + st.orbit.nG * dt, h + st.orbit.nH * dt, r, v);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(v);
        dt = dt < 500 * 86400 ? dt + 86400 : 0;
    }
}

}  // namespace

BENCHMARK(BM_StateToElements)->DenseRange(1, 6)->ArgName("variant");
BENCHMARK(BM_ElementsToState)->Arg(1)->ArgName("variant");
BENCHMARK(BM_FastElementsToState)->Arg(1)->ArgName("variant");
BENCHMARK(BM_ElementsToState)->Arg(2)->ArgName("variant");
BENCHMARK(BM_FastElementsToState)->Arg(2)->ArgName("variant");
BENCHMARK(BM_ElementsToState)->Arg(3)->ArgName("variant");
BENCHMARK(BM_FastElementsToState)->Arg(3)->ArgName("variant");
BENCHMARK(BM_ElementsToState)->Arg(4)->ArgName("variant");
BENCHMARK(BM_FastElementsToState)->Arg(4)->ArgName("variant");
BENCHMARK(BM_ElementsToState)->Arg(5)->ArgName("variant");
BENCHMARK(BM_FastElementsToState)->Arg(5)->ArgName("variant");
BENCHMARK(BM_ElementsToState)->Arg(6)->ArgName("variant");
BENCHMARK(BM_FastElementsToState)->Arg(6)->ArgName("variant");


} // namespace pramutik

BENCHMARK_MAIN();
