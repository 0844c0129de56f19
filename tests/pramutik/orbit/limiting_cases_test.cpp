// Closed-form special cases of the construction: c = 0 is the Kepler problem,
// sigma = 0 makes the eta-motion symmetric, and a reversed area integral
// (retrograde motion) flips the node relation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/pramutik/orbit/orbit_fixtures.hpp"
#include "tests/support/extended_compare.hpp"

namespace pramutik {

using namespace orbit_test;

namespace {

class KeplerLimit : public ::testing::TestWithParam<CatalogueOrbit> {};

std::string KeplerCaseName(const ::testing::TestParamInfo<CatalogueOrbit>& info) {
    const char* names[] = {"variant1", "variant5", "variant6", "circular"};
    return names[info.index];
}

} // namespace

TEST_P(KeplerLimit, RecordHoldsTheKeplerianOrbit) {
    const CatalogueOrbit k = GetParam();
    const Built b = BuildFromKepler(0, 0, k.aOverRe, k.e, k.inclDeg);
    const EulerOrbit& o = b.orbit;
    const extended a = k.aOverRe * earthRe;
    const extended incl = k.inclDeg * degree;

    EXPECT_EQ(b.work.passes, 2); // nothing changes after the first pass
    EXPECT_EXT_ULPS(o.a, -earthMu / b.in.energy, 0);
    EXPECT_EXT_REL(o.a, a, 1e-17L);                 // the state's Keplerian semi-major axis
    // e^2 = 1 - q, where q = 1 - e^2 is what the integrals give with rounding:
    // compare squares, absolutely (a circular orbit gives a tiny e).
    EXPECT_EXT_NEAR(o.e * o.e, k.e * k.e, 1e-18L);
    EXPECT_EXT_NEAR(o.s, std::sin(incl), 1e-17L);
    EXPECT_EXT_NEAR(o.alpha, std::cos(incl), 1e-17L); // signed: negative when retrograde
    EXPECT_EXT_NEAR(o.eAnom, o.e, 1e-18L); // (rho2 - rho1)/(rho2 + rho1)
    EXPECT_EXT_ULPS(o.eKep, o.e, 4);
    EXPECT_EXT_ULPS(o.gRho, std::sqrt(-b.in.third), 4); // the angular momentum
    EXPECT_EXT_ULPS(o.gEta, o.gRho, 4);
    EXPECT_EXT_ULPS(o.nKep, std::sqrt(earthMu / (o.a * o.a * o.a)), 4);

    // Exact zeros: every perturbation term carries a factor c.
    for (extended zero : {o.etaMid, o.etaEcc, o.beta, o.k2Rho, o.k2Eta, o.kH, o.kL, o.nH,
                          o.hPsiMean, o.hPhiMean, o.lPsiMean, o.lPhiMean})
        EXPECT_EQ(zero, 0.0L);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(o.gPsi[i], 0.0L) << i;
        EXPECT_EQ(o.gPhi[i], 0.0L) << i;
    }
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(o.hPsi[i], 0.0L) << i;
        EXPECT_EQ(o.hPhi[i], 0.0L) << i;
        EXPECT_EQ(o.lPsi[i], 0.0L) << i;
        EXPECT_EQ(o.lPhi[i], 0.0L) << i;
    }
    EXPECT_EQ(o.lScale, 1.0L);
    EXPECT_EQ(o.nL, o.nKep);
    // kPsi is the ratio of two equal square roots computed in different ways.
    EXPECT_EXT_NEAR(o.kPsi, 1.0L, 8e-19L);
    EXPECT_EXT_NEAR(o.kG, 0.0L, 8e-19L);
    EXPECT_EXT_NEAR(o.nG, 0.0L, 8e-19L * o.nKep);
}

INSTANTIATE_TEST_SUITE_P(Orbits, KeplerLimit,
                         ::testing::Values(catalogue[0], catalogue[4], catalogue[5],
                                           CatalogueOrbit{1.3L, 0.0L, 28.5L}),
                         KeplerCaseName);

TEST(SymmetricCentres, SigmaZeroGivesASymmetricEtaMotion) {
    const TwoCentre tc = EarthTwoCentre();
    for (const CatalogueOrbit& k : catalogue) {
        const Built b = BuildFromKepler(tc.c, 0, k.aOverRe, k.e, k.inclDeg);
        // eta1 = -eta2 exactly; the two eta factors differ only by the rounding
        // of eta2^2 (s2) against the square of the last pass's eta1 (eta1sq).
        EXPECT_EQ(b.work.eta1, -b.work.eta2);
        EXPECT_EXT_NEAR(b.orbit.etaMid, 0.0L, 1e-18L);
        EXPECT_EXT_NEAR(b.orbit.etaEcc, 0.0L, 1e-18L);
        EXPECT_EXT_NEAR(b.orbit.beta, 0.0L, 1e-18L);
        EXPECT_EXT_NEAR(b.orbit.s, b.work.eta2, 1e-18L);
        // The node relation is then W with tan W = sin psi/(alpha cos psi), alpha^2 + s^2 = 1.
        EXPECT_EXT_NEAR(b.orbit.alpha * b.orbit.alpha + b.orbit.s * b.orbit.s, 1.0L, 1e-18L);
    }
}

TEST(RetrogradeMotion, ReversedAreaIntegralFlipsTheNodeRelationOnly) {
    const TwoCentre tc = EarthTwoCentre();
    const Built b = BuildFromCatalogue(tc.c, tc.sigma, 2);
    EulerOrbit flipped;
    FillOrbitConstants(flipped, earthMu, earthRe, tc.c, tc.sigma);
    BuildIntermediateOrbit(flipped, b.in.energy, b.in.third, -b.in.area);

    EXPECT_EQ(flipped.alpha, -b.orbit.alpha);
    EXPECT_EQ(flipped.beta, -b.orbit.beta);
    EXPECT_NE(b.orbit.beta, 0.0L);
    // The shape of the orbit depends on areaInt^2 alone.
    for (extended EulerOrbit::*f : {&EulerOrbit::a, &EulerOrbit::e, &EulerOrbit::s,
                                    &EulerOrbit::etaMid, &EulerOrbit::etaEcc, &EulerOrbit::nL,
                                    &EulerOrbit::nG, &EulerOrbit::k2Eta, &EulerOrbit::k2Rho})
        EXPECT_EQ(flipped.*f, b.orbit.*f);
    // The node moves the other way.
    EXPECT_EQ(flipped.nH, -b.orbit.nH);
    for (int k = 1; k <= 10; ++k) {
        EXPECT_EQ(flipped.hPsi[k], -b.orbit.hPsi[k]) << k;
        EXPECT_EQ(flipped.hPhi[k], -b.orbit.hPhi[k]) << k;
    }
}

} // namespace pramutik
