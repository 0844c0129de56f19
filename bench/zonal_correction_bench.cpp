// Cost of the zonally corrected orbit of a state against the plain orbit of
// the same state: the correction adds the mean of the left-out potential
// (2N + 2 points of the true anomaly, N + 1 Legendre terms each) and a second
// construction from the mean energy; a corrected state adds the drift of the
// eccentricity vector and of i (osculating elements and two forward-mode Kepler
// states) to the plain state at the advanced angles. Test orbit 1 of the
// shipped JGM-3 model, zonal degree 4 and 70.
#include <benchmark/benchmark.h>

#include "pramutik/convert/conversion.hpp"
#include "pramutik/corrections/zonal_corrected_orbit.hpp"
#include "tests/support/earth.hpp"
#include "tests/support/reference_motion.hpp"

namespace pramutik {

namespace {

struct Start {
    Vector3 r, v;
};

Start TestOrbitOne() {
    const earth::TestOrbit& co = earth::testOrbits[0];
    const GravityModel& m = earth::ShippedModel();
    using reference::degree;
    Start st;
    reference::KeplerState({co.aOverRe * m.re, co.e, co.inclDeg * degree, 30 * degree, 40 * degree, 50 * degree},
                           m.mu, st.r, st.v);
    return st;
}

void BM_PlainOrbit(benchmark::State& state) {
    const GravityModel& m = earth::ShippedModel();
    const Start st = TestOrbitOne();
    for (auto _ : state) {
        EulerOrbit orbit;
        FillOrbitConstants(orbit, m);
        extended l = 0, g = 0, h = 0;
        StateToElements(st.r, st.v, orbit, l, g, h);
        benchmark::DoNotOptimize(orbit.nL);
    }
}
BENCHMARK(BM_PlainOrbit);

void BM_ZonalCorrectedOrbit(benchmark::State& state) {
    const GravityModel& m = earth::ShippedModel();
    const Start st = TestOrbitOne();
    const int degree = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const ZonalCorrectedOrbit z = BuildZonalCorrectedOrbit(m, degree, st.r, st.v);
        benchmark::DoNotOptimize(z.orbit.nL);
    }
}
BENCHMARK(BM_ZonalCorrectedOrbit)->Arg(4)->Arg(70);

// One state a day apart along the plain orbit and along the corrected one.
void BM_PlainState(benchmark::State& state) {
    const ZonalCorrectedOrbit z = BuildZonalCorrectedOrbit(earth::ShippedModel(), 70, TestOrbitOne().r,
                                                           TestOrbitOne().v);
    extended t = 0;
    for (auto _ : state) {
        const EulerAngles a = AdvanceAngles(z.orbit, z.angles, t += 86400);
        Vector3 r, v;
        ElementsToState(z.orbit, a.l, a.g, a.h, r, v);
        benchmark::DoNotOptimize(r[0]);
    }
}
BENCHMARK(BM_PlainState);

void BM_ZonalCorrectedState(benchmark::State& state) {
    const ZonalCorrectedOrbit z = BuildZonalCorrectedOrbit(earth::ShippedModel(), 70, TestOrbitOne().r,
                                                           TestOrbitOne().v);
    extended t = 0;
    for (auto _ : state) {
        Vector3 r, v;
        ZonalCorrectedState(z, t += 86400, r, v);
        benchmark::DoNotOptimize(r[0]);
    }
}
BENCHMARK(BM_ZonalCorrectedState);

} // namespace

} // namespace pramutik

BENCHMARK_MAIN();
