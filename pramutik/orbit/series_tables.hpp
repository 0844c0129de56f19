#pragma once
// Coefficient tables and series arithmetic of the orbit construction: every
// integrand is a truncated power series in x = cos(angle); its mean value over
// one period and the sine series of its integral follow from the moments of
// cos^n (binomHalf) and the Fourier coefficients of cos^n (cosPow).
#include <cstdint>

#include "pramutik/base/extended.hpp"
#include "pramutik/orbit/work_area.hpp"

namespace pramutik {

// Given: n (0..255). Returned: the central binomial coefficient C(2m, m),
// m = n div 2 (1 for n < 2); exact for the small n of the tables, finite for all n.
extended CentralBinomial(std::uint8_t n);

// Fills binomHalf[1..6], recip[1..10] and cosPow[1..10][1..10] of the work
// area. All entries are exact: ratios of small integers to powers of two.
void BuildSeriesTables(OrbitWorkArea& work);

// Zeroes the fourteen power series of the eta and rho substitutions and the
// four h- and l-sine series of the work area.
void ClearSeriesArrays(OrbitWorkArea& work);

// Given: power series X, Y (read before Z is written, so Z may be X or Y), nx, ny (terms of X and
// Y used), nz (terms of the product kept). Returned: Z, the truncated Cauchy
// product, zero above entry nz. Notes: counts above 11 act as 11.
void SeriesProduct(const PowerSeries& X, const PowerSeries& Y, PowerSeries& Z, std::uint8_t nx,
                   std::uint8_t ny, std::uint8_t nz);

// Given: a power series S in x = cos(angle), n terms of the mean (n <= 6).
// Returned: sum over i = 1..n of binomHalf[i] S[2i-1], for n = 6 the mean of S
// over one period of the angle. Notes: n above 6 acts as 6.
extended SeriesMean(const OrbitWorkArea& work, const PowerSeries& S, int n);

// Given: a power series S in x = cos(angle), harmonic k (1..10), highest power
// jmax (<= 10). Returned: sum over j = k, k+2, ... <= jmax of cosPow[k][j] S[j+1],
// the coefficient of cos(k angle) in S. Notes: k outside 1..10 gives 0; jmax
// above 10 acts as 10.
extended HarmonicSum(const OrbitWorkArea& work, const PowerSeries& S, int k, int jmax);

} // namespace pramutik
