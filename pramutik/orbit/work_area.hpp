#pragma once
// The scratch record of one orbit construction: the roots of the two quartics,
// the constants of the two quadratures, the coefficient tables, the series of
// the integrands and every intermediate value that passes from one step of the
// construction to the next. BuildIntermediateOrbit keeps one as a local
// variable, so constructions never share it; every construction overwrites it
// completely, and nothing in it is read outside the construction.
#include <array>

#include "pramutik/base/extended.hpp"

namespace pramutik {

// A power series in x (x = cos psi or cos phi): element j, 1..11, is the
// coefficient of x^(j-1); element 0 is unused.
using PowerSeries = std::array<extended, 12>;
// A Fourier sine series: element k, 1..10, is the coefficient of sin(k*angle).
using SineSeries = std::array<extended, 11>;
// The g-series: element k, 1..5, is the coefficient of sin(2k*angle).
using DoubleAngleSeries = std::array<extended, 6>;

constexpr int PowerTerms = 11; // x^0 .. x^10
constexpr int SineTerms = 10;  // sin(angle) .. sin(10 angle)
constexpr int GTerms = 5;      // sin(2 angle) .. sin(10 angle)

struct OrbitWorkArea {
    // Model constants and their combinations.
    extended mu = 0;     // km^3/s^2
    extended c = 0;      // km
    extended sigma = 0;
    extended invMu = 0;  // s^2/km^3
    extended c2 = 0;     // km^2
    extended cSigma = 0; // km, shift of the coordinate centre along the polar axis

    // Real roots of the two quartics (parameter iteration).
    extended a0 = 0;     // km, -mu/energyInt
    extended a = 0;      // km
    extended nKep = 0;   // rad/s
    extended e = 0;
    extended eKep = 0;
    extended rho1 = 0;   // km, (1 - e) a
    extended rho2 = 0;   // km, (1 + e) a
    extended eta1 = 0;   // eta1 < eta2
    extended eta2 = 0;
    extended s2 = 0;     // eta2^2 as 1 - cos2i
    extended eta1sq = 0; // square of the eta1 of the last pass
    int passes = 0;      // passes of the fixed-point iteration
    extended lastChange = 0; // |change of eta2| in the last pass

    // Quadrature constants (moduli and root factors).
    extended da = 0;     // km, a0 - a
    extended d0 = 0;     // km^2 (km^0 after it is scaled by 1/a^2 for the l-series)
    extended gRho = 0;   // km^2/s
    extended eAnom = 0;
    extended k2Rho = 0;
    extended gEta = 0;   // km^2/s
    extended k2Eta = 0;
    extended s = 0;
    extended etaEcc = 0;
    extended etaMid = 0;

    // Coefficient tables; element 0 unused.
    extended binomHalf[7] = {};   // [1..6] C(2i-2, i-1)/4^(i-1)
    extended recip[11] = {};      // [1..10] 1/k
    extended cosPow[11][11] = {}; // [r][c], Fourier coefficients of cos^r

    // Series of the integrands.
    PowerSeries divWork{}, nPoly{}, dPoly{}, kEtaSeries{}, invD2Series{}, etaNum{}, invDSeries{};
    PowerSeries yRho{}, xRho{}, hWork{}, kRhoSeries{}, etaNum2{}, yRho2{}, xRho2{};
    PowerSeries prodWork{}, prodWork2{}, prodWork3{}, powWork{}, powWork2{}, rhoC2Sum{};
    PowerSeries xyRho{}, xRho3{}, lRhoSeries{}, lPsiSeries{}, lPhiSeries{}, yNum{}, yDen{};
    SineSeries hPsiWork{}, hPhiWork{}, lPsiWork{}, lPhiWork{};
    DoubleAngleSeries gPsiWork{}, gPhiWork{};

    // Intermediate values of the construction.
    extended ikp = 0;      // 1/sqrt(1 - k2Rho)
    extended SE = 0;       // complete eta quadrature / (pi/2)
    extended SR = 0;       // complete rho quadrature / (pi/2), without the factor ikp
    extended invSE = 0;
    extended fG = 0;
    extended kPsi = 0;
    extended kG = 0;
    extended fH = 0;       // areaInt/gEta
    extended hPsiMean = 0;
    extended alpha = 0;
    extended beta = 0;
    extended iome = 0;     // 1/(1 - e eAnom)
    extended ia2 = 0;      // 1/a^2, km^-2
    extended hPhiMean = 0;
    extended lPsiMean = 0;
    extended lPhiMean = 0;
    extended kH = 0;
    extended kL = 0;
    extended lScale = 0;
    extended nL = 0;       // rad/s
    extended nG = 0;       // rad/s
    extended nH = 0;       // rad/s
};

} // namespace pramutik
