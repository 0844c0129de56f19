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

// The reduction of the three angles of a fast state: ReduceAngle (its whole
// turns rounded by adding and taking off 1.5 2^63) against the same formula
// with the C library's nearbyintl, which saves and restores the
// floating-point environment (argument 0: nearbyintl, 1: ReduceAngle).
void BM_AngleReduction(benchmark::State& state) {
    constexpr extended twoPiHead = 6.2831853069365024566650390625L;
    constexpr extended twoPiTail = 2.43084020260247704059005768394e-10L;
    constexpr extended pi = 3.14159265358979323846264338328L;
    const bool library = state.range(0) == 0;
    extended x = 12345.678L, sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            const extended a = x + i;
            extended r;
            if (library) {
                const extended k = std::nearbyint(a * (1 / (2 * pi)));
                r = (a - k * twoPiHead) - k * twoPiTail;
                if (r >= pi) r -= 2 * pi;
                if (r < -pi) r += 2 * pi;
            } else {
                r = ReduceAngle(a);
            }
            sum += r;
        }
        benchmark::DoNotOptimize(sum);
        x += 0.37L;
    }
}
BENCHMARK(BM_AngleReduction)->Arg(0)->Arg(1)->ArgName("reduce_angle");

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
