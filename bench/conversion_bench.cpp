// Cost of the two conversions for the six catalogue orbits of the Earth (c and
// sigma from J2 and J3 of JGM-3): StateToElements with its whole orbit
// construction, and ElementsToState with its Kepler-like iteration.
#include <benchmark/benchmark.h>

#include <cmath>

#include "pramutik/convert/conversion.hpp"
#include "tests/pramutik/convert/reference_motion.hpp"

namespace pramutik {

namespace {

constexpr extended mu = 398600.4415L;
constexpr extended re = 6378.1363L;
constexpr extended J2 = 1.0826266835531513e-3L;
constexpr extended J3 = -2.5326564853322355e-6L;

struct CatalogueOrbit {
    extended aRe, e, incl;  // equatorial radii, 1, degrees
};

const CatalogueOrbit kOrbits[7] = {
    {},
    {1.1L, 0.001L, 51.2L}, {1.5L, 0.005L, 98.1L}, {1.6L, 0.02L, 47.7L},
    {1.8L, 0.1L, 73.4L},   {2.0L, 0.2L, 109.0L},  {4.0L, 0.7L, 64.3L},
};

struct Start {
    Vector3 r, v;
    EulerOrbit orbit;  // model constants only
};

Start StartOf(int variant) {
    const CatalogueOrbit& co = kOrbits[variant];
    const extended s0 = J3 / (2 * J2);
    Start st;
    st.orbit.mu = mu;
    st.orbit.re = re;
    st.orbit.c = std::sqrt(J2 - s0 * s0) * re;
    st.orbit.sigma = s0 * re / st.orbit.c;
    using reference::degree;
    reference::Kepler k{co.aRe * re, co.e, co.incl * degree, 123 * degree, 45 * degree,
                        67 * degree};
    reference::KeplerState(k, mu, st.r, st.v);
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

}  // namespace

BENCHMARK(BM_StateToElements)->DenseRange(1, 6)->ArgName("variant");
BENCHMARK(BM_ElementsToState)->DenseRange(1, 6)->ArgName("variant");


} // namespace pramutik

BENCHMARK_MAIN();
