// The record's model constants, the linear motion of the angles, and the
// construction's independence of what the record and the work area held before.
#include <gtest/gtest.h>

#include <cstring>

#include "pramutik/model/gravity_model.hpp"
#include "tests/pramutik/orbit/orbit_fixtures.hpp"
#include "tests/support/extended_compare.hpp"

namespace pramutik {

using namespace orbit_test;

namespace {

void FillWith(EulerOrbit& o, extended value) {
    o.energyInt = o.thirdInt = o.areaInt = o.a = o.e = o.s = o.alpha = o.eAnom = value;
    o.etaMid = o.etaEcc = o.beta = o.gEta = o.gRho = o.k2Eta = o.k2Rho = o.eKep = value;
    o.kPsi = o.kH = o.kL = o.nL = o.nG = o.nH = o.nKep = o.kG = value;
    o.hPsiMean = o.lPsiMean = o.hPhiMean = o.lPhiMean = o.lScale = value;
    for (int k = 0; k <= 5; ++k) o.gPsi[k] = o.gPhi[k] = value;
    for (int k = 0; k <= 10; ++k) o.hPsi[k] = o.hPhi[k] = o.lPsi[k] = o.lPhi[k] = value;
}

// Field by field, so that padding bytes of the 80-bit format do not count.
void ExpectSameOrbit(const EulerOrbit& got, const EulerOrbit& want) {
    const auto* g = reinterpret_cast<const extended*>(&got);
    const auto* w = reinterpret_cast<const extended*>(&want);
    static_assert(sizeof(EulerOrbit) % sizeof(extended) == 0);
    for (std::size_t i = 0; i < sizeof(EulerOrbit) / sizeof(extended); ++i)
        EXPECT_EQ(std::memcmp(&g[i], &w[i], 10), 0) << "real " << i << ": " << Show(g[i])
                                                     << " against " << Show(w[i]);
}

} // namespace

TEST(FillOrbitConstants, CopiesTheFourModelConstantsOnly) {
    GravityModel model;
    model.mu = earthMu;
    model.re = earthRe;
    model.c = 209.7L;
    model.sigma = -0.0355L;
    EulerOrbit orbit;
    FillWith(orbit, 7.25L);
    FillOrbitConstants(orbit, model);
    EXPECT_EQ(orbit.mu, model.mu);
    EXPECT_EQ(orbit.re, model.re);
    EXPECT_EQ(orbit.c, model.c);
    EXPECT_EQ(orbit.sigma, model.sigma);
    EulerOrbit want;
    FillWith(want, 7.25L);
    FillOrbitConstants(want, model.mu, model.re, model.c, model.sigma);
    ExpectSameOrbit(orbit, want);
}

TEST(AdvanceAngles, MovesEachAngleAtItsFrequency) {
    EulerOrbit orbit;
    orbit.nL = 1.1e-3L;
    orbit.nG = 6.9e-7L;
    orbit.nH = -9.1e-7L;
    const EulerAngles start{0.25L, 40.0L, -3.0L}; // not reduced to one turn
    const extended dt = 86400 * 500.0L;
    const EulerAngles end = AdvanceAngles(orbit, start, dt);
    EXPECT_EQ(end.l, orbit.nL * dt + start.l);
    EXPECT_EQ(end.g, orbit.nG * dt + start.g);
    EXPECT_EQ(end.h, orbit.nH * dt + start.h);
    EXPECT_GT(end.l, 2 * pi); // no reduction
    const EulerAngles same = AdvanceAngles(orbit, start, 0);
    EXPECT_EQ(same.l, start.l);
    EXPECT_EQ(same.g, start.g);
    EXPECT_EQ(same.h, start.h);
    // Forward and back again returns to the start up to the rounding of l.
    const EulerAngles back = AdvanceAngles(orbit, end, -dt);
    EXPECT_EXT_NEAR(back.l, start.l, 1e-14L); // ulp(47520) is 3.6e-15
    EXPECT_EXT_NEAR(back.h, start.h, 1e-14L);
}

TEST(BuildIntermediateOrbit, RebuildsEveryFieldWhateverTheRecordHeld) {
    const TwoCentre tc = EarthTwoCentre();
    const Built reference = BuildFromKepler(tc.c, tc.sigma, 1.8L, 0.1L, 73.4L);
    const Integrals in = reference.in;

    EulerOrbit fresh;
    FillOrbitConstants(fresh, earthMu, earthRe, tc.c, tc.sigma);
    EulerOrbit stale = fresh;
    FillWith(stale, -123.5L);
    BuildIntermediateOrbit(fresh, in.energyInt, in.thirdInt, in.areaInt);
    BuildIntermediateOrbit(stale, in.energyInt, in.thirdInt, in.areaInt);
    // Element 0 of the series arrays is unused and keeps what it held.
    stale.gPsi[0] = stale.gPhi[0] = stale.hPsi[0] = stale.hPhi[0] = stale.lPsi[0] = stale.lPhi[0] = 0;
    ExpectSameOrbit(stale, fresh);
    ExpectSameOrbit(fresh, reference.orbit); // the local work area gives the same orbit
    EXPECT_EQ(fresh.energyInt, in.energyInt);
    EXPECT_EQ(fresh.thirdInt, in.thirdInt);
    EXPECT_EQ(fresh.areaInt, in.areaInt);
    EXPECT_EQ(fresh.re, earthRe);
}

TEST(BuildIntermediateOrbit, KeepsNothingBetweenConstructions) {
    // Another orbit built in between, or a work area full of another orbit's
    // values, leaves the result unchanged: there is no shared scratch state.
    const TwoCentre tc = EarthTwoCentre();
    const Built first = BuildFromKepler(tc.c, tc.sigma, 1.1L, 0.001L, 51.2L);
    const Built other = BuildFromKepler(tc.c, tc.sigma, 4.0L, 0.7L, 64.3L);
    EulerOrbit again;
    FillOrbitConstants(again, earthMu, earthRe, tc.c, tc.sigma);
    OrbitWorkArea reused = other.work;
    BuildIntermediateOrbit(again, first.in.energyInt, first.in.thirdInt, first.in.areaInt, reused);
    ExpectSameOrbit(again, first.orbit);
    EXPECT_EQ(reused.passes, first.work.passes);
    EXPECT_EQ(reused.nH, first.work.nH);
}

} // namespace pramutik
