// Series arithmetic for the quadratures of the two-centre problem.
//
// An integrand f(x), x = cos(angle), is held as a power series to x^10. Its
// mean over one period uses the moments of cos^n: the mean of cos^(2i-2) is
// C(2i-2, i-1)/4^(i-1) = binomHalf[i], the odd powers have mean zero. Its
// integral over the angle uses the Fourier expansion
//   cos^r x = sum over c of cosPow[r][c] cos(c x)   (+ binomHalf[r/2+1], r even),
//   cosPow[r][c] = C(r, (r-c)/2)/2^(r-1) for r - c even, 0 otherwise,
// so the coefficient of cos(k x) in f is sum over j of cosPow[k][j] f[j+1]
// (the table is symmetric), and recip[k] times it is the coefficient of
// sin(k x) in the integral. The binomials of cosPow come from Pascal's rule,
// starting each diagonal C(r, k/2) at the central binomial C(k, k/2).
#include "pramutik/orbit/series_tables.hpp"

#include <algorithm>
#include <iterator>
#include <memory>

namespace pramutik {

extended CentralBinomial(std::uint8_t n) {
    const int m = n / 2;
    extended P = 1;
    extended Q = 1;
    for (int k = 1; k <= m; ++k) {
        P = P * k;
        Q = Q * (m + k);
    }
    return Q / P;
}

static void BuildBinomHalf(OrbitWorkArea& work) {
    work.binomHalf[1] = 1;
    for (int i = 2; i <= 6; ++i)
        work.binomHalf[i] = ((static_cast<extended>(2 * i - 3) / 2) * work.binomHalf[i - 1]) / (i - 1);
}

static void BuildRecip(OrbitWorkArea& work) {
    for (int k = 1; k <= SineTerms; ++k) work.recip[k] = 1 / static_cast<extended>(k);
}

static void BuildCosPow(OrbitWorkArea& work) {
    auto& cosPow = work.cosPow;
    for (int r = 1; r <= 10; ++r)
        for (int c = 1; c <= 10; ++c) cosPow[r][c] = (r == c) ? 1 : 0;
    // Diagonal r - c = k holds C(r, k/2): start from C(k, k/2), add C(r-1, k/2 - 1).
    for (int k = 2; k <= 8; k += 2) {
        extended t = CentralBinomial(static_cast<std::uint8_t>(k));
        for (int r = k + 1; r <= 10; ++r) {
            const int c = r - k;
            t = t + cosPow[r - 1][c + 1];
            cosPow[r][c] = t;
        }
    }
    extended scale = 1;
    for (int r = 1; r <= 10; ++r) {
        for (int c = 1; c <= r; ++c) cosPow[r][c] = cosPow[r][c] * scale;
        scale = scale / 2;
    }
    for (int r = 2; r <= 10; ++r)
        for (int c = 1; c <= r - 1; ++c) cosPow[c][r] = cosPow[r][c];
}

// The tables depend on nothing: made once, in a work area of their own, and
// copied into every construction's work area.
struct SeriesTables {
    extended binomHalf[7];
    extended recip[11];
    extended cosPow[11][11];
};

static const SeriesTables& ConstantTables() {
    static const SeriesTables tables = [] {
        const auto work = std::make_unique<OrbitWorkArea>();
        BuildBinomHalf(*work);
        BuildRecip(*work);
        BuildCosPow(*work);
        SeriesTables t{};
        std::copy(std::begin(work->binomHalf), std::end(work->binomHalf), std::begin(t.binomHalf));
        std::copy(std::begin(work->recip), std::end(work->recip), std::begin(t.recip));
        std::copy(&work->cosPow[0][0], &work->cosPow[0][0] + 11 * 11, &t.cosPow[0][0]);
        return t;
    }();
    return tables;
}

void BuildSeriesTables(OrbitWorkArea& work) {
    const SeriesTables& t = ConstantTables();
    std::copy(std::begin(t.binomHalf), std::end(t.binomHalf), std::begin(work.binomHalf));
    std::copy(std::begin(t.recip), std::end(t.recip), std::begin(work.recip));
    std::copy(&t.cosPow[0][0], &t.cosPow[0][0] + 11 * 11, &work.cosPow[0][0]);
}

void ClearSeriesArrays(OrbitWorkArea& work) {
    PowerSeries* power[] = {&work.divWork,     &work.nPoly,      &work.dPoly, &work.kEtaSeries,
                            &work.invD2Series, &work.etaNum,     &work.invDSeries,
                            &work.yRho,        &work.xRho,       &work.hWork, &work.kRhoSeries,
                            &work.etaNum2,     &work.yRho2,      &work.xRho2};
    for (PowerSeries* series : power) series->fill(0);
    SineSeries* sine[] = {&work.hPsiWork, &work.hPhiWork, &work.lPsiWork, &work.lPhiWork};
    for (SineSeries* series : sine) series->fill(0);
}

void SeriesProduct(const PowerSeries& X, const PowerSeries& Y, PowerSeries& Z, std::uint8_t nx,
                   std::uint8_t ny, std::uint8_t nz) {
    const int mx = std::min<int>(nx, PowerTerms);
    const int my = std::min<int>(ny, PowerTerms);
    const int mz = std::min<int>(nz, PowerTerms);
    // Z[k] sums X[j] Y[k - j + 1] from j = 1 upwards over the terms with
    // Y's index <= my, j in [first(k), last(k)]. Each coefficient is summed in a
    // local in exactly that order, so every bit is that of the definition; two
    // neighbouring coefficients run side by side, as two independent chains of
    // additions. Their ranges differ by at most a first term of Z[k] and a last
    // term of Z[k + 1]. The product goes into Z once X and Y have been read.
    auto first = [my](int k) { return std::max(1, k + 1 - my); };
    auto last = [mx](int k) { return std::min(k, mx); };
    PowerSeries product{};
    for (int k = 1; k <= mz; k += 2) {
        const int a0 = first(k), b0 = last(k);
        extended s0 = 0;
        if (k == mz) {
            for (int j = a0; j <= b0; ++j) s0 = s0 + X[j] * Y[k - j + 1];
            product[k] = s0;
            break;
        }
        const int a1 = first(k + 1), b1 = last(k + 1);
        extended s1 = 0;
        if (a0 < a1 && a0 <= b0) s0 = s0 + X[a0] * Y[k - a0 + 1];
        for (int j = a1; j <= b0; ++j) {
            s0 = s0 + X[j] * Y[k - j + 1];
            s1 = s1 + X[j] * Y[k - j + 2];
        }
        if (b1 > b0 && b1 >= a1) s1 = s1 + X[b1] * Y[k - b1 + 2];
        product[k] = s0;
        product[k + 1] = s1;
    }
    Z = product;
}

extended SeriesMean(const OrbitWorkArea& work, const PowerSeries& S, int n) {
    const int m = std::min(n, 6);
    extended t = 0;
    for (int i = 1; i <= m; ++i) t = work.binomHalf[i] * S[2 * i - 1] + t;
    return t;
}

extended HarmonicSum(const OrbitWorkArea& work, const PowerSeries& S, int k, int jmax) {
    if (k < 1 || k > 10) return 0;
    const int last = std::min(jmax, 10);
    extended t = 0;
    for (int j = k; j <= last; j += 2) t = work.cosPow[k][j] * S[j + 1] + t;
    return t;
}

} // namespace pramutik
