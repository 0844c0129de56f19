// The construction's independence of what the record and the work area held
// before. (The linear motion of the angles is checked by its physics in the
// conversion tests: the states it gives keep the integrals and have the
// position's time derivative as velocity.)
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

TEST(BuildIntermediateOrbit, RebuildsEveryFieldWhateverTheRecordHeld) {
    const TwoCentre tc = EarthTwoCentre();
    const Built reference = BuildFromCatalogue(tc.c, tc.sigma, 3);
    const reference::Integrals in = reference.in;

    EulerOrbit fresh;
    FillOrbitConstants(fresh, earthMu, earthRe, tc.c, tc.sigma);
    EulerOrbit stale = fresh;
    FillWith(stale, -123.5L);
    BuildIntermediateOrbit(fresh, in.energy, in.third, in.area);
    BuildIntermediateOrbit(stale, in.energy, in.third, in.area);
    // Element 0 of the series arrays is unused and keeps what it held.
    stale.gPsi[0] = stale.gPhi[0] = stale.hPsi[0] = stale.hPhi[0] = stale.lPsi[0] = stale.lPhi[0] = 0;
    ExpectSameOrbit(stale, fresh);
    ExpectSameOrbit(fresh, reference.orbit); // the local work area gives the same orbit
    EXPECT_EQ(fresh.energyInt, in.energy);
    EXPECT_EQ(fresh.thirdInt, in.third);
    EXPECT_EQ(fresh.areaInt, in.area);
    EXPECT_EQ(fresh.re, earthRe);
}

TEST(BuildIntermediateOrbit, KeepsNothingBetweenConstructions) {
    // Another orbit built in between, or a work area full of another orbit's
    // values, leaves the result unchanged: there is no shared scratch state.
    const TwoCentre tc = EarthTwoCentre();
    const Built first = BuildFromCatalogue(tc.c, tc.sigma, 0);
    const Built other = BuildFromCatalogue(tc.c, tc.sigma, 5);
    EulerOrbit again;
    FillOrbitConstants(again, earthMu, earthRe, tc.c, tc.sigma);
    OrbitWorkArea reused = other.work;
    BuildIntermediateOrbit(again, first.in.energy, first.in.third, first.in.area, reused);
    ExpectSameOrbit(again, first.orbit);
    EXPECT_EQ(reused.passes, first.work.passes);
    EXPECT_EQ(reused.nH, first.work.nH);
}

} // namespace pramutik
