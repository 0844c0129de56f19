// The intermediate orbit from the three integrals of motion.
//
// In the regularising time tau, dt = (rho^2 + c^2 eta^2) dtau, the two-centre
// problem separates into the rho-motion and the eta-motion, and with the
// substitutions of the moduli step the angles move as
//   dphi/dtau = gRho sqrt(1 - k2Rho sin^2 phi),  dpsi/dtau = gEta sqrt(1 - k2Eta cos^2 psi).
// Every quantity of the orbit is a quadrature over tau. Each integrand is written
// as a truncated power series in x = cos psi (eta side) or x = cos phi (rho side);
// its mean gives a frequency and recip[k] times its cos(k angle) coefficient the
// sine series of the integral:
//   g: psi - phi against the complete elliptic quadratures (ratio kPsi of the
//      mean rates of psi and phi), series in sin(2k angle);
//   h: the longitude, d lambda/dtau = areaInt/(1 - eta^2) - areaInt c^2/(rho^2 + c^2).
//      On the eta side, with 1 - eta^2 = nPoly(x)/(1 - etaEcc x)^2, the polynomial
//      division by nPoly leaves a remainder that integrates in closed form to the
//      node angle W, cos W : sin W = (alpha cos psi - beta) : sin psi; the quotient
//      is a series. On the rho side a^2/(rho^2 + c^2) is a geometric series in
//      (c/a)^2 (a/rho)^2, with a/rho from rho = a (1 - e cos E) and the E-phi relation;
//   l: the time, rho^2 dtau gives the Kepler terms E - eKep sin E of the energy's
//      mean motion nKep plus a correction from the complex-root factor of the
//      rho-quartic, rho^2 - 2 da rho + d0 = rho^2 (1 - X Y), Y = a/rho,
//      X = 2 da/a - (d0/a^2) Y, expanded in (1 - X Y)^(-1/2); c^2 eta^2 dtau gives
//      the psi-series.
// The g-series are then coupled into the h- and l-series (the first four terms),
// the frequencies follow from the means, and the record is written at the very
// end, so a caller sees either the old orbit or the complete new one.
//
// Every formula keeps its order of evaluation (left to right, parentheses first):
// results are compared near the rounding level.
#include "pramutik/orbit/construction.hpp"

#include <cmath>

#include "pramutik/orbit/moduli.hpp"
#include "pramutik/orbit/parameter_iteration.hpp"
#include "pramutik/orbit/series_tables.hpp"

namespace pramutik {

namespace {

// 1 - eta^2 = nPoly(x)/(1 - etaEcc x)^2 and eta^2 = etaNum2(x)/(1 - etaEcc x)^2,
// with the expansions of 1/(1 - etaEcc x) and 1/(1 - etaEcc x)^2 to x^5.
void BuildEtaPolynomials(OrbitWorkArea& w) {
    const extended s2e = w.s * w.s;
    const extended m2 = w.etaMid * w.etaMid;
    const extended tsm = (w.s * 2) * w.etaMid;
    ClearSeriesArrays(w);
    w.dPoly[1] = 1;
    w.dPoly[2] = w.etaEcc * (-2);
    w.dPoly[3] = w.etaEcc * w.etaEcc;
    w.divWork[1] = 1;
    w.divWork[2] = w.dPoly[2];
    w.nPoly[1] = 1 - m2;
    w.nPoly[2] = w.dPoly[2] + tsm;
    w.nPoly[3] = w.dPoly[3] - s2e;
    w.etaNum2[1] = m2;
    w.etaNum2[2] = -tsm;
    w.etaNum2[3] = s2e;
    w.etaNum[1] = w.etaMid;
    w.etaNum[2] = -w.s;
    w.invDSeries[1] = 1;
    w.invD2Series[1] = 1;
    extended p = 1;
    for (int i = 2; i <= 6; ++i) {
        p = w.etaEcc * p;
        w.invDSeries[i] = p;
        w.invD2Series[i] = i * p;
    }
}

// The inverse square roots of the two normal forms as series,
// (1 - k2Eta x^2)^(-1/2) and, since 1 - k2Rho sin^2 phi = (1 - k2Rho)(1 - mRho cos^2 phi),
// (1 - mRho x^2)^(-1/2); their means are the complete elliptic integrals of the
// first kind over pi/2 (truncated at the tenth power of the modulus).
void BuildEllipticSeries(OrbitWorkArea& w) {
    const extended ik2 = 1 / (1 - w.k2Rho);
    w.ikp = std::sqrt(ik2);
    const extended mRho = (-w.k2Rho) * ik2;
    extended pe = 1;
    extended pr = 1;
    w.SE = 0;
    w.SR = 0;
    for (int i = 1; i <= 6; ++i) {
        const int j = 2 * i - 1;
        w.kEtaSeries[j] = w.binomHalf[i] * pe;
        w.kRhoSeries[j] = w.binomHalf[i] * pr;
        pe = w.k2Eta * pe;
        pr = mRho * pr;
        w.SE = w.binomHalf[i] * w.kEtaSeries[j] + w.SE;
        w.SR = w.binomHalf[i] * w.kRhoSeries[j] + w.SR;
    }
    w.invSE = 1 / w.SE;
    w.fG = ((w.ikp * w.invSE) * w.gEta) / w.gRho;
    w.kPsi = w.fG * w.SR;
    w.kG = w.kPsi - 1;
}

// The periodic parts of phi and psi against their mean rates, in sin(2k angle).
void BuildGSeries(OrbitWorkArea& w) {
    for (int i = 1; i <= GTerms; ++i) {
        const int k = 2 * i;
        const extended tR = HarmonicSum(w, w.kRhoSeries, k, 10);
        const extended tE = HarmonicSum(w, w.kEtaSeries, k, 10);
        w.gPhiWork[i] = (w.recip[k] * w.fG) * tR;
        w.gPsiWork[i] = ((-w.recip[k]) * w.invSE) * tE;
    }
}

// (1 - etaEcc x)^2 kEtaSeries(x) divided by nPoly(x), from the highest power
// down. The quotient goes to hWork[1..9]; the remainder r0 + r1 x stays in
// divWork[1], divWork[2] (its integral is the node angle W, never expanded).
void DivideEtaSide(OrbitWorkArea& w) {
    for (int j = 3; j <= PowerTerms; ++j)
        w.divWork[j] = ((w.dPoly[1] * w.kEtaSeries[j]) + (w.dPoly[2] * w.kEtaSeries[j - 1])) +
                       (w.dPoly[3] * w.kEtaSeries[j - 2]);
    for (int i = PowerTerms; i >= 3; --i) {
        const extended qv = w.divWork[i] / w.nPoly[3];
        w.hWork[i - 2] = qv;
        w.divWork[i] = w.divWork[i] - w.nPoly[3] * qv;
        w.divWork[i - 1] = w.divWork[i - 1] - w.nPoly[2] * qv;
        w.divWork[i - 2] = w.divWork[i - 2] - w.nPoly[1] * qv;
    }
}

// The psi-part of h from the quotient (powers x^0 .. x^8).
void BuildHPsiSeries(OrbitWorkArea& w, extended areaInt) {
    w.fH = areaInt / w.gEta;
    w.hPsiMean = w.fH * SeriesMean(w, w.hWork, 5);
    for (int k = 1; k <= 8; ++k) w.hPsiWork[k] = (w.recip[k] * w.fH) * HarmonicSum(w, w.hWork, k, 8);
}

// alpha and beta of the node relation from nPoly at psi = pi and psi = 0,
// normalised so that the remainder is exactly the derivative of W; the sign of
// the area integral tells prograde from retrograde.
void BuildNodeRelation(OrbitWorkArea& w, extended areaInt) {
    const extended nm = std::sqrt((w.nPoly[1] - w.nPoly[2]) + w.nPoly[3]);
    const extended np = std::sqrt((w.nPoly[1] + w.nPoly[2]) + w.nPoly[3]);
    const extended sumN = nm + np;
    const extended difN = nm - np;
    const extended wNorm = std::sqrt(4 / ((sumN * sumN) - (w.nPoly[3] * 4)));
    const extended sg = (areaInt >= 0) ? 0.5L : -0.5L;
    w.alpha = (sg * wNorm) * sumN;
    w.beta = (sg * wNorm) * difN;
}

// a/rho = (1 + eAnom x)/((1 - e eAnom)(1 - qRho x)) in x = cos phi, to x^6,
// and its square to x^7.
void BuildRhoSeries(OrbitWorkArea& w) {
    const extended ome = 1 - w.e * w.eAnom;
    w.iome = 1 / ome;
    const extended qRho = (-(w.eAnom - w.e)) * w.iome;
    w.yNum.fill(0);
    w.yDen.fill(0);
    w.yNum[1] = w.iome;
    w.yNum[2] = w.eAnom * w.iome;
    extended p = 1;
    for (int i = 1; i <= 6; ++i) {
        w.yDen[i] = p;
        p = qRho * p;
    }
    SeriesProduct(w.yNum, w.yDen, w.yRho, 2, 6, 7);
    SeriesProduct(w.yRho, w.yRho, w.yRho2, 7, 7, 8);
}

// The phi-part of h, -areaInt c^2/(rho^2 + c^2) per unit of dphi/dtau, with
// a^2/(rho^2 + c^2) = (a/rho)^2/(1 + (c/a)^2 (a/rho)^2) as five geometric terms.
void BuildHPhiSeries(OrbitWorkArea& w, extended areaInt) {
    w.ia2 = 1 / (w.a * w.a);
    const extended mc = (-w.c2) * w.ia2;
    extended pw = 1;
    const extended fHphi = ((((-areaInt) * w.c2) * w.ia2) * w.ikp) / w.gRho;
    w.powWork2 = w.yRho2;
    w.rhoC2Sum = w.yRho2;
    for (int m = 1; m <= 4; ++m) {
        pw = pw * mc;
        SeriesProduct(w.yRho2, w.powWork2, w.prodWork3, 8, 11, 11);
        for (int i = 1; i <= PowerTerms; ++i) {
            w.rhoC2Sum[i] = (pw * w.prodWork3[i]) + w.rhoC2Sum[i];
            w.powWork2[i] = w.prodWork3[i];
        }
    }
    for (int i = 1; i <= PowerTerms; ++i) w.hWork[i] = fHphi * w.rhoC2Sum[i];
    // ikp kRhoSeries(cos phi) = 1/sqrt(1 - k2Rho sin^2 phi).
    SeriesProduct(w.hWork, w.kRhoSeries, w.prodWork, 11, 11, 11);
    w.hPhiMean = SeriesMean(w, w.prodWork, 6);
    for (int k = 1; k <= SineTerms; ++k) w.hPhiWork[k] = w.recip[k] * HarmonicSum(w, w.prodWork, k, 10);
}

// X = 2 da/a - (d0/a^2) Y of the complex-root factor; d0 becomes d0/a^2.
void BuildXSeries(OrbitWorkArea& w) {
    w.xRho[1] = (w.da * 2) / w.a;
    w.d0 = w.d0 * w.ia2;
    for (int i = 1; i <= PowerTerms; ++i) w.xRho[i] = w.xRho[i] - (w.d0 * w.yRho[i]);
}

// ((1 - X Y)^(-1/2) - 1 - (da/a) Y)/Y^2 through the fifth power of X:
// (3/8) X^2 + (5/16) Y X^3 + (35/128) Y^2 X^4 + (63/256) Y^3 X^5 - d0/(2 a^2).
void BuildLRhoSeries(OrbitWorkArea& w) {
    SeriesProduct(w.xRho, w.xRho, w.xRho2, 7, 7, 8);
    for (int i = 1; i <= PowerTerms; ++i) w.lRhoSeries[i] = w.xRho2[i] * 0.375L;
    SeriesProduct(w.yRho, w.xRho, w.xyRho, 7, 7, 11);
    SeriesProduct(w.xRho, w.xRho2, w.xRho3, 7, 8, 9);
    SeriesProduct(w.yRho, w.xRho3, w.powWork, 7, 9, 11);
    for (int i = 1; i <= PowerTerms; ++i) w.lRhoSeries[i] = (w.powWork[i] * 0.3125L) + w.lRhoSeries[i];
    for (int k = 5; k <= 6; ++k) {
        SeriesProduct(w.xyRho, w.powWork, w.prodWork2, 11, 11, 11);
        for (int i = 1; i <= PowerTerms; ++i) {
            w.powWork[i] = w.prodWork2[i];
            w.lRhoSeries[i] = (w.binomHalf[k] * w.prodWork2[i]) + w.lRhoSeries[i];
        }
    }
    w.lRhoSeries[1] = (w.d0 * (-0.5L)) + w.lRhoSeries[1];
}

// The time integrands in units of the mean motion: the rho correction
// on the phi side, c^2 eta^2 on the psi side; their means and sine series.
void BuildLSeries(OrbitWorkArea& w, extended energyInt) {
    const extended sqE = std::sqrt(1 - w.eAnom * w.eAnom);
    const extended fLphi = ((((-energyInt) * w.invMu) * w.a) * sqE) * w.iome;
    const extended fLpsi = (w.c2 * w.nKep) / w.gEta;
    SeriesProduct(w.yDen, w.lRhoSeries, w.lPhiSeries, 6, 11, 11);
    SeriesProduct(w.etaNum2, w.invD2Series, w.prodWork, 3, 6, 8); // eta^2 to x^7
    SeriesProduct(w.prodWork, w.kEtaSeries, w.lPsiSeries, 8, 11, 11);
    for (int i = 1; i <= PowerTerms; ++i) {
        w.lPsiSeries[i] = fLpsi * w.lPsiSeries[i];
        w.lPhiSeries[i] = fLphi * w.lPhiSeries[i];
    }
    w.lPhiMean = SeriesMean(w, w.lPhiSeries, 6);
    w.lPsiMean = SeriesMean(w, w.lPsiSeries, 6);
    for (int k = 1; k <= SineTerms; ++k) {
        w.lPhiWork[k] = w.recip[k] * HarmonicSum(w, w.lPhiSeries, k, 10);
        w.lPsiWork[k] = w.recip[k] * HarmonicSum(w, w.lPsiSeries, k, 10);
    }
}

// The g-series enter h and l through the mean psi-rates; only the first
// four terms are coupled, the fifth is left out.
void CoupleGSeries(OrbitWorkArea& w) {
    for (int i = 1; i <= 4; ++i) {
        const int k = 2 * i;
        w.hPsiWork[k] = (w.hPsiMean * w.gPsiWork[i]) + w.hPsiWork[k];
        w.hPhiWork[k] = (w.hPsiMean * w.gPhiWork[i]) + w.hPhiWork[k];
        w.lPsiWork[k] = (w.lPsiMean * w.gPsiWork[i]) + w.lPsiWork[k];
        w.lPhiWork[k] = (w.lPsiMean * w.gPhiWork[i]) + w.lPhiWork[k];
    }
}

// The three frequencies (rad/s).
void ComputeFrequencies(OrbitWorkArea& w) {
    w.kH = (w.kPsi * w.hPsiMean) + w.hPhiMean;
    w.kL = (-w.lPhiMean) - (w.kPsi * w.lPsiMean);
    w.lScale = 1 / (1 - w.kL);
    w.nL = w.nKep * w.lScale;
    w.nG = w.nL * w.kG;
    w.nH = w.nL * w.kH;
}

template <typename Series>
void CopySeries(extended* target, const Series& source, int n) {
    for (int k = 1; k <= n; ++k) target[k] = source[k];
}

// The record: everything but the four model constants, in one go, after all
// computation.
void WriteOrbitRecord(EulerOrbit& orbit, const OrbitWorkArea& w, extended energyInt,
                      extended thirdInt, extended areaInt) {
    orbit.energyInt = energyInt;
    orbit.thirdInt = thirdInt;
    orbit.areaInt = areaInt;
    orbit.a = w.a;
    orbit.e = w.e;
    orbit.s = w.s;
    orbit.alpha = w.alpha;
    orbit.eAnom = w.eAnom;
    orbit.etaMid = w.etaMid;
    orbit.etaEcc = w.etaEcc;
    orbit.beta = w.beta;
    orbit.gEta = w.gEta;
    orbit.gRho = w.gRho;
    orbit.k2Eta = w.k2Eta;
    orbit.k2Rho = w.k2Rho;
    orbit.eKep = w.eKep;
    orbit.kPsi = w.kPsi;
    orbit.kH = w.kH;
    orbit.kL = w.kL;
    orbit.nL = w.nL;
    orbit.nG = w.nG;
    orbit.nH = w.nH;
    orbit.nKep = w.nKep;
    orbit.kG = w.kG;
    orbit.hPsiMean = w.hPsiMean;
    orbit.lPsiMean = w.lPsiMean;
    orbit.hPhiMean = w.hPhiMean;
    orbit.lPhiMean = w.lPhiMean;
    orbit.lScale = w.lScale;
    CopySeries(orbit.gPsi, w.gPsiWork, GTerms);
    CopySeries(orbit.gPhi, w.gPhiWork, GTerms);
    CopySeries(orbit.hPsi, w.hPsiWork, SineTerms);
    CopySeries(orbit.hPhi, w.hPhiWork, SineTerms);
    CopySeries(orbit.lPsi, w.lPsiWork, SineTerms);
    CopySeries(orbit.lPhi, w.lPhiWork, SineTerms);
}

} // namespace

void BuildIntermediateOrbit(EulerOrbit& orbit, extended energyInt, extended thirdInt,
                            extended areaInt, OrbitWorkArea& work) {
    BuildSeriesTables(work);
    IterateOrbitParameters(work, orbit, energyInt, thirdInt, areaInt);
    ComputeModuli(work, energyInt, thirdInt, areaInt);
    BuildEtaPolynomials(work);
    BuildEllipticSeries(work);
    BuildGSeries(work);
    DivideEtaSide(work);
    BuildHPsiSeries(work, areaInt);
    BuildNodeRelation(work, areaInt);
    BuildRhoSeries(work);
    BuildHPhiSeries(work, areaInt);
    BuildXSeries(work);
    BuildLRhoSeries(work);
    BuildLSeries(work, energyInt);
    CoupleGSeries(work);
    ComputeFrequencies(work);
    WriteOrbitRecord(orbit, work, energyInt, thirdInt, areaInt);
}

} // namespace pramutik
