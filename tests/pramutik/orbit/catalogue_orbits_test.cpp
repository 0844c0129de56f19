// The construction for the six catalogue orbits with the Earth's two centres:
// the roots of the quartics, the substitutions, every series against the
// integrand it integrates, the frequencies against direct quadrature, and the
// secular rates of the node and the pericentre against the classical J2 theory.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

#include "tests/pramutik/orbit/orbit_fixtures.hpp"
#include "tests/support/extended_compare.hpp"

namespace pramutik {

using namespace orbit_test;

namespace {

struct CompensatedSum {
    extended sum = 0;
    extended carry = 0;
    void Add(extended term) {
        const extended y = term - carry;
        const extended t = sum + y;
        carry = (t - sum) - y;
        sum = t;
    }
};

// Sample angles spread over a full turn, none on a symmetry point.
constexpr int samples = 37;
extended SampleAngle(int j) { return 0.17L * j + 0.05L; }

class CatalogueOrbitTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        const CatalogueOrbit& k = catalogue[GetParam()];
        const TwoCentre tc = EarthTwoCentre();
        built = BuildFromKepler(tc.c, tc.sigma, k.aOverRe, k.e, k.inclDeg);
        MeasurePeriods();
    }

    // rho and dE/dphi at phi: cos E = (cos phi + eAnom)/(1 + eAnom cos phi), rho = a (1 - e cos E).
    extended CosE(extended phi) const {
        const EulerOrbit& o = built.orbit;
        return (std::cos(phi) + o.eAnom) / (1 + o.eAnom * std::cos(phi));
    }
    extended Rho(extended phi) const { return built.orbit.a * (1 - built.orbit.e * CosE(phi)); }
    extended Eta(extended psi) const {
        const EulerOrbit& o = built.orbit;
        return (o.etaMid - o.s * std::cos(psi)) / (1 - o.etaEcc * std::cos(psi));
    }
    // dtau/dphi and dtau/dpsi of the two normal forms.
    extended TauPerPhi(extended phi) const {
        const EulerOrbit& o = built.orbit;
        return 1 / (o.gRho * std::sqrt(1 - (o.k2Rho * std::sin(phi)) * std::sin(phi)));
    }
    extended TauPerPsi(extended psi) const {
        const EulerOrbit& o = built.orbit;
        return 1 / (o.gEta * std::sqrt(1 - (o.k2Eta * std::cos(psi)) * std::cos(psi)));
    }

    // Periods and tau-means over one turn of phi and of psi by the trapezoidal
    // rule, which converges geometrically for these smooth periodic integrands;
    // compensated sums keep the rounding of 1024 terms at the level of one.
    void MeasurePeriods() {
        const EulerOrbit& o = built.orbit;
        const extended c2 = o.c * o.c;
        const int N = 1024;
        CompensatedSum sRho, sPsi, sRho2, sEta2, sAreaPsi, sAreaRho;
        for (int j = 0; j < N; ++j) {
            const extended x = 2 * pi * j / N;
            const extended rho = Rho(x), eta = Eta(x);
            sRho.Add(TauPerPhi(x));
            sPsi.Add(TauPerPsi(x));
            sRho2.Add(rho * rho * TauPerPhi(x));
            sEta2.Add(eta * eta * TauPerPsi(x));
            sAreaPsi.Add(built.in.area / (1 - eta * eta) * TauPerPsi(x));
            sAreaRho.Add(built.in.area * c2 / (rho * rho + c2) * TauPerPhi(x));
        }
        const extended step = 2 * pi / N;
        tRho = sRho.sum * step;
        tPsi = sPsi.sum * step;
        rho2Rho = sRho2.sum * step;
        eta2Psi = sEta2.sum * step;
        areaPsi = sAreaPsi.sum * step;
        areaRho = sAreaRho.sum * step;
    }

    Built built;
    extended tRho = 0;    // tau per turn of phi
    extended tPsi = 0;    // tau per turn of psi
    extended rho2Rho = 0; // integral of rho^2 dtau over a turn of phi
    extended eta2Psi = 0; // integral of eta^2 dtau over a turn of psi
    extended areaPsi = 0; // integral of areaInt/(1 - eta^2) dtau over a turn of psi
    extended areaRho = 0; // integral of areaInt c^2/(rho^2 + c^2) dtau over a turn of phi
};

// F and G at a root, in units in the last place of the sum of the magnitudes of
// their terms (1 - eta^2 counted as 1 + eta^2).
extended InUlps(extended value, extended scale) {
    int exponent = 0;
    std::frexp(scale, &exponent);
    return value / std::ldexp(1.0L, exponent - 64);
}

extended QuarticResidualF(const Built& b, extended rho) {
    const extended c2 = b.orbit.c * b.orbit.c, A2 = b.in.area * b.in.area;
    const extended E = b.in.energy, T = b.in.third, mu = b.orbit.mu;
    const extended value = (rho * rho + c2) * ((E * rho * rho + 2 * mu * rho) + T) + c2 * A2;
    const extended scale =
        (rho * rho + c2) * ((std::fabs(E) * rho * rho + 2 * mu * rho) + std::fabs(T)) + c2 * A2;
    return InUlps(value, scale);
}

extended QuarticResidualG(const Built& b, extended eta) {
    const extended c = b.orbit.c, c2 = c * c, A2 = b.in.area * b.in.area;
    const extended E = b.in.energy, T = b.in.third, mu = b.orbit.mu, sigma = b.orbit.sigma;
    const extended linear = 2 * mu * c * sigma * eta;
    const extended value = (1 - eta * eta) * ((E * c2 * eta * eta - linear) - T) - A2;
    const extended scale =
        (1 + eta * eta) * ((std::fabs(E) * c2 * eta * eta + std::fabs(linear)) + std::fabs(T)) + A2;
    return InUlps(value, scale);
}

} // namespace

TEST_P(CatalogueOrbitTest, IterationConvergesInAFewPasses) {
    EXPECT_GE(built.work.passes, 3);
    EXPECT_LE(built.work.passes, 10);
    EXPECT_LT(built.work.eta1, built.work.eta2);
    EXPECT_EXT_ULPS(built.work.rho1, (1 - built.orbit.e) * built.orbit.a, 0);
}

TEST_P(CatalogueOrbitTest, RootsSolveBothQuartics) {
    // The roots are exact up to the last bits: F and G vanish to a few units in
    // the last place of their terms.
    EXPECT_LE(std::fabs(QuarticResidualF(built, built.work.rho1)), 2.0L);
    EXPECT_LE(std::fabs(QuarticResidualF(built, built.work.rho2)), 2.0L);
    EXPECT_LE(std::fabs(QuarticResidualG(built, built.work.eta1)), 2.0L);
    EXPECT_LE(std::fabs(QuarticResidualG(built, built.work.eta2)), 2.0L);
}

TEST_P(CatalogueOrbitTest, SubstitutionsReachTheTurningPoints) {
    EXPECT_EXT_NEAR(Eta(0), built.work.eta1, 4e-19L);
    EXPECT_EXT_NEAR(Eta(pi), built.work.eta2, 4e-19L);
    EXPECT_EXT_REL(Rho(0), built.work.rho1, 4e-19L);
    EXPECT_EXT_REL(Rho(pi), built.work.rho2, 4e-19L);
}

TEST_P(CatalogueOrbitTest, NodeRemainderIsTheDerivativeOfTheNodeAngle) {
    // After the division by nPoly, (areaInt/gEta)(r0 + r1 x)/nPoly(x) must be dW/dpsi
    // for tan W = sin psi/(alpha cos psi - beta).
    const OrbitWorkArea& w = built.work;
    for (int j = 0; j < samples; ++j) {
        const extended psi = SampleAngle(j), x = std::cos(psi);
        const extended nPoly = (w.nPoly[1] + w.nPoly[2] * x) + w.nPoly[3] * x * x;
        const extended remainder = w.fH * (w.divWork[1] + w.divWork[2] * x) / nPoly;
        const extended p = w.alpha * x - w.beta;
        const extended dW = (w.alpha - w.beta * x) / (p * p + std::sin(psi) * std::sin(psi));
        EXPECT_EXT_REL(remainder, dW, 1e-17L) << "psi " << Show(psi);
    }
}

TEST_P(CatalogueOrbitTest, GSeriesIntegrateTheNonuniformAngularRates) {
    // psi - (2 pi/tPsi) tau(psi) and -kPsi (phi - (2 pi/tRho) tau(phi)): the sine
    // series differentiated must give the integrands.
    const EulerOrbit& o = built.orbit;
    for (int j = 0; j < samples; ++j) {
        const extended x = SampleAngle(j);
        extended dPsi = 0, dPhi = 0;
        for (int i = 1; i <= 5; ++i) {
            dPsi += o.gPsi[i] * (2 * i) * std::cos(2 * i * x);
            dPhi += o.gPhi[i] * (2 * i) * std::cos(2 * i * x);
        }
        EXPECT_EXT_NEAR(dPsi, 1 - (2 * pi / tPsi) * TauPerPsi(x), 1e-18L) << Show(x);
        EXPECT_EXT_NEAR(dPhi, -o.kPsi * (1 - (2 * pi / tRho) * TauPerPhi(x)), 1e-18L) << Show(x);
    }
}

TEST_P(CatalogueOrbitTest, HSeriesIntegrateTheLongitudeRate) {
    // d lambda = areaInt/(1 - eta^2) dtau - areaInt c^2/(rho^2 + c^2) dtau. With the
    // g-coupling, W + sum hPsi sin(k psi) and sum hPhi sin(k phi) carry the periodic
    // parts, hPsiMean and hPhiMean the means; the coupling's fifth term is left out.
    // On the phi side the geometric series of a^2/(rho^2 + c^2) stops after five
    // terms, which leaves out a relative (c/rho)^10, about 6e-16 for the low orbit.
    const EulerOrbit& o = built.orbit;
    const extended c2 = o.c * o.c;
    for (int j = 0; j < samples; ++j) {
        const extended x = SampleAngle(j), cx = std::cos(x), sx = std::sin(x);
        extended dPsi = 0, dPhi = 0;
        for (int k = 1; k <= 10; ++k) {
            dPsi += o.hPsi[k] * k * std::cos(k * x);
            dPhi += o.hPhi[k] * k * std::cos(k * x);
        }
        const extended p = o.alpha * cx - o.beta;
        const extended dW = (o.alpha - o.beta * cx) / (p * p + sx * sx);
        const extended eta = Eta(x), rho = Rho(x);
        const extended psiRate = built.in.area / (1 - eta * eta) * TauPerPsi(x);
        const extended wantPsi = psiRate - o.hPsiMean * (2 * pi / tPsi) * TauPerPsi(x) -
                                 10 * o.hPsiMean * o.gPsi[5] * std::cos(10 * x);
        const extended psiScale = std::fabs(psiRate) + std::fabs(o.hPsiMean);
        EXPECT_EXT_NEAR(dW + dPsi, wantPsi, 1e-17L * psiScale) << Show(x);
        const extended phiRate = -built.in.area * c2 / (rho * rho + c2) * TauPerPhi(x);
        const extended wantPhi = phiRate - o.hPhiMean -
                                 o.hPsiMean * o.kPsi * (1 - (2 * pi / tRho) * TauPerPhi(x)) -
                                 10 * o.hPsiMean * o.gPhi[5] * std::cos(10 * x);
        const extended phiScale = std::fabs(phiRate) + std::fabs(o.hPsiMean);
        const extended cRho5 = std::pow(c2 / (rho * rho), 5);
        EXPECT_EXT_NEAR(dPhi, wantPhi, 1e-17L * phiScale + 2 * cRho5 * std::fabs(phiRate)) << Show(x);
    }
    EXPECT_EQ(o.hPsi[9], 0.0L);
    EXPECT_EQ(o.hPsi[10], 0.0L);
}

TEST_P(CatalogueOrbitTest, LSeriesIntegrateTheTime) {
    // nKep dt = nKep rho^2 dtau + nKep c^2 eta^2 dtau. The phi side is the Kepler
    // form d(E - eKep sin E) plus the phi-series, the psi side is the psi-series.
    const EulerOrbit& o = built.orbit;
    const extended c2 = o.c * o.c;
    for (int j = 0; j < samples; ++j) {
        const extended x = SampleAngle(j), cx = std::cos(x);
        extended dPsi = o.lPsiMean, dPhi = o.lPhiMean;
        for (int k = 1; k <= 10; ++k) {
            dPsi += o.lPsi[k] * k * std::cos(k * x);
            dPhi += o.lPhi[k] * k * std::cos(k * x);
        }
        const extended eta = Eta(x), rho = Rho(x);
        const extended dEdPhi = std::sqrt(1 - o.eAnom * o.eAnom) / (1 + o.eAnom * cx);
        const extended keplerForm = (1 - o.eKep * CosE(x)) * dEdPhi;
        const extended phiTime = o.nKep * rho * rho * TauPerPhi(x) - keplerForm;
        const extended wantPhi = phiTime - o.lPsiMean * o.kPsi * (1 - (2 * pi / tRho) * TauPerPhi(x)) -
                                 10 * o.lPsiMean * o.gPhi[5] * std::cos(10 * x);
        EXPECT_EXT_NEAR(dPhi, wantPhi, 1e-17L * keplerForm) << Show(x);
        const extended psiTime = o.nKep * c2 * eta * eta * TauPerPsi(x);
        const extended wantPsi = psiTime + o.lPsiMean * (1 - (2 * pi / tPsi) * TauPerPsi(x)) -
                                 10 * o.lPsiMean * o.gPsi[5] * std::cos(10 * x);
        EXPECT_EXT_NEAR(dPsi, wantPsi, 1e-17L * keplerForm) << Show(x);
    }
}

TEST_P(CatalogueOrbitTest, FrequenciesAgreeWithDirectQuadrature) {
    const EulerOrbit& o = built.orbit;
    const extended c2 = o.c * o.c;
    // One turn of phi takes tRho in tau; time runs as rho^2 + c^2 eta^2 per tau,
    // with eta^2 averaged over the psi-motion.
    const extended period = rho2Rho + c2 * tRho * (eta2Psi / tPsi);
    EXPECT_EXT_REL(o.kPsi, tRho / tPsi, 1e-17L);
    EXPECT_EXT_REL(o.nL, 2 * pi / period, 1e-17L);
    EXPECT_EXT_REL(o.nG, o.nL * (o.kPsi - 1), 1e-17L);
    // The node: the longitude's mean rate minus that of W (one turn per turn of
    // psi, against the motion when retrograde), per turn of phi.
    const extended sense = built.in.area >= 0 ? 1 : -1;
    const extended psiPart = (areaPsi - sense * 2 * pi) / tPsi;
    const extended kH = (psiPart - areaRho / tRho) * (tRho / (2 * pi));
    // kH is what is left of two nearly equal rates: the tolerance is relative to them.
    EXPECT_EXT_NEAR(o.kH, kH, 1e-17L * std::fabs(areaPsi / tPsi) * (tRho / (2 * pi)));
    EXPECT_EXT_REL(o.nH, o.nL * o.kH, 1e-17L);
}

TEST_P(CatalogueOrbitTest, SecularRatesMatchTheJ2Theory) {
    // dOmega/dt = -1.5 n J2 (re/p)^2 cos i, domega/dt = 0.75 n J2 (re/p)^2 (5 cos^2 i - 1).
    // Second-order terms and the difference between the two-centre and the
    // osculating elements stay far below 1% of the rate scale; a lost term or a
    // wrong sign does not.
    const CatalogueOrbit& k = catalogue[GetParam()];
    const extended a = k.aOverRe * earthRe, p = a * (1 - k.e * k.e);
    const extended rate = std::sqrt(earthMu / (a * a * a)) * earthJ2 * (earthRe / p) * (earthRe / p);
    const extended ci = std::cos(k.inclDeg * degree);
    const extended node = -1.5L * rate * ci, pericentre = 0.75L * rate * (5 * ci * ci - 1);
    EXPECT_EXT_NEAR(built.orbit.nH, node, 0.01L * 1.5L * rate);
    EXPECT_EXT_NEAR(built.orbit.nG, pericentre, 0.01L * 3 * rate);
}

INSTANTIATE_TEST_SUITE_P(Variants, CatalogueOrbitTest, ::testing::Range(0, 6),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "variant" + std::to_string(info.param + 1);
                         });

TEST(CatalogueOrbits, LowOrbitDriftsAsTheSecondHarmonicPredicts) {
    // a = 1.1 re, e = 0.001, i = 51.2 degrees: the pericentre advances by about 3.5
    // and the node regresses by about 4.5 degrees per day.
    const TwoCentre tc = EarthTwoCentre();
    const Built b = BuildFromCatalogue(tc.c, tc.sigma, 0);
    EXPECT_EXT_NEAR(b.orbit.nG * radPerSecToDegPerDay, 3.5L, 0.1L);
    EXPECT_EXT_NEAR(b.orbit.nH * radPerSecToDegPerDay, -4.5L, 0.1L);
}

TEST(CatalogueOrbits, NoFloatingPointFaultUnderTraps) {
    // The batch program runs with invalid, divide-by-zero and overflow trapping:
    // a fault here kills the test process.
    const TwoCentre tc = EarthTwoCentre();
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    for (const CatalogueOrbit& k : catalogue) {
        const Built twoCentre = BuildFromKepler(tc.c, tc.sigma, k.aOverRe, k.e, k.inclDeg);
        const Built kepler = BuildFromKepler(0, 0, k.aOverRe, k.e, k.inclDeg);
        const Built symmetric = BuildFromKepler(tc.c, 0, k.aOverRe, k.e, k.inclDeg);
        EXPECT_TRUE(std::isfinite(twoCentre.orbit.nH + kepler.orbit.nL + symmetric.orbit.nG));
    }
    const Built circular = BuildFromKepler(tc.c, tc.sigma, 1.2L, 0, 30);
    // A circular osculating state: the intermediate orbit's eccentricity is of
    // first order in J2 (re/a)^2 (7.5e-4 here; 2.3e-4 found), neither 0 nor more.
    const extended firstOrder = earthJ2 * (earthRe / circular.orbit.a) * (earthRe / circular.orbit.a);
    EXPECT_GT(circular.orbit.e, 0.1L * firstOrder);
    EXPECT_LT(circular.orbit.e, firstOrder);
    fedisableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
}

} // namespace pramutik
