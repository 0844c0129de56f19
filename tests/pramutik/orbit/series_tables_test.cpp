// The coefficient tables and the series arithmetic: closed forms of the tables,
// the Fourier expansion of cos^r they encode, and the product's copy semantics
// and truncation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "pramutik/orbit/series_tables.hpp"
#include "tests/pramutik/orbit/orbit_fixtures.hpp"
#include "tests/support/extended_compare.hpp"

namespace pramutik {

using orbit_test::pi;

namespace {

extended Binomial(int n, int k) {
    extended b = 1;
    for (int j = 1; j <= k; ++j) b = b * (n - k + j) / j;
    return b;
}

OrbitWorkArea Tables() {
    OrbitWorkArea work;
    BuildSeriesTables(work);
    return work;
}

// S evaluated at x.
extended Evaluate(const PowerSeries& S, extended x) {
    extended sum = 0;
    for (int j = PowerTerms; j >= 1; --j) sum = sum * x + S[j];
    return sum;
}

// A series with every power present, so that no table entry goes unused.
PowerSeries MixedSeries() {
    PowerSeries S{};
    for (int j = 1; j <= PowerTerms; ++j) S[j] = (j % 3 == 0 ? -1 : 1) * (1 + 0.37L * j) / j;
    return S;
}

} // namespace

TEST(CentralBinomial, GivesC2mmForHalfTheArgument) {
    const struct { std::uint8_t n; extended want; } cases[] = {
        {0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 6}, {5, 6}, {6, 20}, {8, 70}, {20, 184756},
    };
    for (const auto& t : cases) EXPECT_EXT_ULPS(CentralBinomial(t.n), t.want, 0) << int(t.n);
}

TEST(CentralBinomial, StaysFiniteForTheLargestCount) {
    // C(254, 127) is about 1.8e75; the two running products must not overflow.
    const extended big = CentralBinomial(255);
    EXPECT_TRUE(std::isfinite(big));
    const extended previous = CentralBinomial(253); // C(252, 126)
    EXPECT_EXT_REL(big / previous, (2.0L * 253) / 127, 1e-17L);
}

TEST(SeriesTables, BinomHalfIsTheMeanOfEvenCosinePowers) {
    const OrbitWorkArea w = Tables();
    const extended want[7] = {0, 1, 0.5L, 0.375L, 0.3125L, 35.0L / 128, 63.0L / 256};
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EXT_ULPS(w.binomHalf[i], want[i], 0) << i;
        // Mean of cos^(2i-2) by the trapezoidal rule, exact for these degrees.
        extended mean = 0;
        for (int j = 0; j < 32; ++j) mean += std::pow(std::cos(2 * pi * j / 32), 2 * i - 2);
        EXPECT_EXT_NEAR(mean / 32, w.binomHalf[i], 1e-18L) << i;
    }
    for (int k = 1; k <= 10; ++k) EXPECT_EXT_ULPS(w.recip[k], 1.0L / k, 0) << k;
}

TEST(SeriesTables, CosPowHasTheClosedFormAndIsSymmetric) {
    const OrbitWorkArea w = Tables();
    for (int r = 1; r <= 10; ++r) {
        for (int c = 1; c <= r; ++c) {
            const extended want =
                (r - c) % 2 == 0 ? Binomial(r, (r - c) / 2) / std::ldexp(1.0L, r - 1) : 0;
            EXPECT_EXT_ULPS(w.cosPow[r][c], want, 0) << r << "," << c;
            EXPECT_EXT_ULPS(w.cosPow[c][r], w.cosPow[r][c], 0) << r << "," << c;
        }
    }
    EXPECT_EXT_ULPS(w.cosPow[10][2], 105.0L / 256, 0);
    EXPECT_EXT_ULPS(w.cosPow[10][10], 1.0L / 512, 0);
    EXPECT_EXT_ULPS(w.cosPow[3][1], 0.75L, 0);
}

TEST(SeriesTables, CosPowRowsAreTheFourierExpansionOfCosinePowers) {
    const OrbitWorkArea w = Tables();
    for (int r = 1; r <= 10; ++r) {
        for (extended x = 0.1L; x < 6.3L; x += 0.7L) {
            extended sum = (r % 2 == 0) ? w.binomHalf[r / 2 + 1] : 0;
            for (int c = 1; c <= r; ++c) sum += w.cosPow[r][c] * std::cos(c * x);
            EXPECT_EXT_NEAR(sum, std::pow(std::cos(x), r), 1e-18L) << "r " << r << " x " << Show(x);
        }
    }
}

TEST(SeriesProduct, TruncatesToTheRequestedTerms) {
    PowerSeries onePlusX{};
    onePlusX[1] = 1;
    onePlusX[2] = 1;
    const struct { std::uint8_t nz; extended want[4]; } cases[] = {
        {3, {0, 1, 2, 1}}, {2, {0, 1, 2, 0}}, {1, {0, 1, 0, 0}}, {0, {0, 0, 0, 0}},
    };
    for (const auto& t : cases) {
        PowerSeries Z;
        Z.fill(99); // stale values must not survive
        SeriesProduct(onePlusX, onePlusX, Z, 2, 2, t.nz);
        for (int k = 1; k <= 3; ++k) EXPECT_EXT_ULPS(Z[k], t.want[k], 0) << "nz " << int(t.nz) << " k " << k;
        for (int k = 4; k <= PowerTerms; ++k) EXPECT_EXT_ULPS(Z[k], 0.0L, 0) << k;
    }
}

TEST(SeriesProduct, ResultMayOverwriteAnOperand) {
    const PowerSeries X = MixedSeries();
    PowerSeries Y{};
    Y[1] = 2;
    Y[2] = -3;
    Y[3] = 0.5L;
    PowerSeries want;
    SeriesProduct(X, Y, want, 11, 3, 11);
    PowerSeries aliasX = X;
    SeriesProduct(aliasX, Y, aliasX, 11, 3, 11);
    PowerSeries aliasY = Y;
    SeriesProduct(X, aliasY, aliasY, 11, 3, 11);
    PowerSeries square = X;
    SeriesProduct(square, square, square, 11, 11, 11);
    PowerSeries wantSquare;
    SeriesProduct(X, X, wantSquare, 11, 11, 11);
    for (int k = 1; k <= PowerTerms; ++k) {
        EXPECT_EXT_ULPS(aliasX[k], want[k], 0) << k;
        EXPECT_EXT_ULPS(aliasY[k], want[k], 0) << k;
        EXPECT_EXT_ULPS(square[k], wantSquare[k], 0) << k;
    }
    // The untruncated product of a polynomial of degree 10 and one of degree 2,
    // kept to x^10, agrees with the product of the values where x^11, x^12 are tiny.
    const extended x = 1e-3L;
    EXPECT_EXT_REL(Evaluate(want, x), Evaluate(X, x) * Evaluate(Y, x), 1e-18L);
}

// Every coefficient is the sum of X[j] Y[k - j + 1] in the order j = 1, 2, ...
// over the terms within the counts, to the last bit, for every combination of
// counts: the order of the sums is part of every printed result.
TEST(SeriesProduct, SumsEachCoefficientInTheOrderOfItsTerms) {
    const PowerSeries X = MixedSeries();
    PowerSeries Y;
    for (int i = 0; i <= PowerTerms; ++i) Y[i] = 1.0L / (3 + i) - 0.1L * (i % 3);
    int differing = 0; // coefficients whose 80 bits differ
    for (int nx = 0; nx <= 12; ++nx)
        for (int ny = 0; ny <= 12; ++ny)
            for (int nz = 0; nz <= 12; ++nz) {
                PowerSeries Z;
                SeriesProduct(X, Y, Z, nx, ny, nz);
                for (int k = 1; k <= PowerTerms; ++k) {
                    extended want = 0;
                    for (int j = 1; k <= std::min(nz, PowerTerms) && j <= std::min({k, nx, PowerTerms}); ++j)
                        if (k - j + 1 <= std::min(ny, PowerTerms)) want = want + X[j] * Y[k - j + 1];
                    if (std::memcmp(&Z[k], &want, 10) != 0 && ++differing == 1)
                        ADD_FAILURE() << "first difference: nx " << nx << " ny " << ny << " nz " << nz << " k " << k;
                }
            }
    EXPECT_EQ(differing, 0);
}

TEST(SeriesProduct, CountsBeyondElevenActAsEleven) {
    const PowerSeries X = MixedSeries();
    PowerSeries Z11, Zbig;
    SeriesProduct(X, X, Z11, 11, 11, 11);
    SeriesProduct(X, X, Zbig, 255, 200, 255);
    for (int k = 0; k <= PowerTerms; ++k) EXPECT_EXT_ULPS(Zbig[k], Z11[k], 0) << k;
}

TEST(SeriesSums, MeanAndHarmonicsOfCosSquared) {
    const OrbitWorkArea w = Tables();
    PowerSeries cos2{};
    cos2[3] = 1;
    EXPECT_EXT_ULPS(SeriesMean(w, cos2, 6), 0.5L, 0);
    EXPECT_EXT_ULPS(HarmonicSum(w, cos2, 2, 10), 0.5L, 0);
    EXPECT_EXT_ULPS(HarmonicSum(w, cos2, 1, 10), 0.0L, 0);
}

TEST(SeriesSums, MeanAndHarmonicsMatchTheFourierIntegrals) {
    // For S(cos x), the mean over a period and (1/pi) times the integral of
    // S(cos x) cos(kx): the trapezoidal rule is exact for trigonometric
    // polynomials of degree below the number of points.
    const OrbitWorkArea w = Tables();
    const PowerSeries S = MixedSeries();
    const int N = 64;
    extended mean = 0;
    extended harmonic[11] = {};
    for (int j = 0; j < N; ++j) {
        const extended x = 2 * pi * j / N;
        const extended f = Evaluate(S, std::cos(x));
        mean += f;
        for (int k = 1; k <= 10; ++k) harmonic[k] += f * std::cos(k * x);
    }
    EXPECT_EXT_NEAR(SeriesMean(w, S, 6), mean / N, 1e-17L);
    for (int k = 1; k <= 10; ++k)
        EXPECT_EXT_NEAR(HarmonicSum(w, S, k, 10), 2 * harmonic[k] / N, 1e-17L) << k;
}

TEST(SeriesSums, OutOfRangeArgumentsStayInsideTheTables) {
    const OrbitWorkArea w = Tables();
    const PowerSeries S = MixedSeries();
    EXPECT_EXT_ULPS(SeriesMean(w, S, 50), SeriesMean(w, S, 6), 0);
    EXPECT_EXT_ULPS(HarmonicSum(w, S, 3, 40), HarmonicSum(w, S, 3, 10), 0);
    EXPECT_EXT_ULPS(HarmonicSum(w, S, 0, 10), 0.0L, 0);
    EXPECT_EXT_ULPS(HarmonicSum(w, S, 11, 10), 0.0L, 0);
    EXPECT_EXT_ULPS(HarmonicSum(w, S, -2, 10), 0.0L, 0);
}

} // namespace pramutik
