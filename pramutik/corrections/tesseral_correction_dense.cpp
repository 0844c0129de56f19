// Dense output of the tesseral correction by Chebyshev pieces.
//
// Hermite interpolation (dv the derivative of dr): on a piece, the
// polynomial p(x) = sum_k c_k T_k(x) of degree N = 2M + 1 with p(x_j) = dr_j
// and p'(x_j) = h dv_j at the M + 1 Lobatto points x_j = cos(pi j / M) solves
// the square system of the T_k(x_j) and T_k'(x_j) (T'_(k+1) = 2 T_k +
// 2 x T'_k - T'_(k-1)), LU-factored once for each M; dv is then the
// derivative p'(x) / h, whose Chebyshev coefficients d follow from c by
// d_(k-1) = d_(k+1) + 2 k c_k (d_0 halved). Its error, as that of the
// interpolation from values below, is bounded by the coefficients left out.
// Interpolation of the values (dv not the derivative of dr):
// on a piece [t_a, t_a + H], x = (t - t_a - h) / h, h = H / 2, the values
// f_j = f(t_a + h + h x_j) at the Chebyshev-Lobatto points x_j = cos(pi j / N),
// j = 0..N, give the interpolant p(x) = sum_k c_k T_k(x) with
//     c_k = (2 / N) sum''_j f_j cos(pi j k / N),   c_0 and c_N halved,
// (sum'': the terms j = 0 and j = N halved), which equals f at the nodes. Its
// error is bounded by twice the sum of the Chebyshev coefficients of f beyond
// N (aliasing folds them onto the kept ones); for f = A e^(i omega t) those
// are 2 A J_k(omega h) with |J_k(z)| <= (z / 2)^k / k!, which falls faster
// than any geometric sequence once k > z: the last kept coefficients bound
// what is left out. Clenshaw's recurrence evaluates p:
//     b_k = (c_k - b_(k+2)) + 2 x b_(k+1) (k = N..1),  p = (c_0 - b_2) + x b_1.
// The six components run in three pairs of lanes (dr x y, dr z dv x, dv y z),
// so the positions alone (the first two pairs) have the same bits.
#include "pramutik/corrections/tesseral_correction_dense.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "pramutik/base/error.hpp"

namespace pramutik {

namespace {

typedef double Pair __attribute__((vector_size(16)));

// The direct sum at t as six doubles: dr, dv.
void DirectAt(const TesseralCorrection& tc, extended t, double f[6]) {
    Vector3 dr, dv;
    TesseralCorrectionAt(tc, t, dr, dv);
    for (int c = 0; c < 3; ++c) {
        f[c] = static_cast<double>(dr[c]);
        f[3 + c] = static_cast<double>(dv[c]);
    }
}

// The degree from the series: the smallest N at which the terms' Bessel tails
// on a piece of half-length h fall below a quarter of the tolerances.
int DegreeFromSeries(const TesseralCorrection& tc, double h, const TesseralDenseSettings& s) {
    const double a = tc.start.a, n = std::fabs(tc.rateL);
    std::vector<double> z, amplitude;
    for (const TesseralSeriesTerm& k : tc.terms) {
        double A = std::hypot(k.re[0], k.im[0]);
        for (int q = 1; q < 6; ++q) A += 2 * a * std::hypot(k.re[q], k.im[q]);
        z.push_back((std::fabs(k.nu) + n) * h);
        amplitude.push_back(A);
    }
    // tail_k(N) = 2 (z/2)^(N+1) / (N+1)!, built up over N
    std::vector<double> tail(z.size());
    for (std::size_t i = 0; i < z.size(); ++i) tail[i] = 2 * z[i] / 2;
    for (int N = 4; N < MaxDenseDegree; ++N) {
        double position = 0, velocity = 0;
        for (std::size_t i = 0; i < z.size(); ++i) {
            if (N == 4)
                for (int k = 2; k <= N + 1; ++k) tail[i] *= z[i] / 2 / k;
            else
                tail[i] *= z[i] / 2 / (N + 1);
            position += amplitude[i] * tail[i];
            velocity += amplitude[i] * tail[i] * z[i] / h;
        }
        if (position <= s.positionTolerance / 4 && velocity <= s.velocityTolerance / 4) return N;
    }
    return MaxDenseDegree;
}

// Clenshaw's recurrence over the coefficients c[(N + 1) x 6] at x, in Pairs
// lanes pairs.
template <int Pairs>
void Clenshaw(const double* c, int N, double x, double out[6]) {
    Pair b1[3] = {}, b2[3] = {};
    const Pair twoX = {2 * x, 2 * x}, xx = {x, x};
    for (int k = N; k >= 1; --k)
        for (int p = 0; p < Pairs; ++p) {
            Pair ck;
            std::memcpy(&ck, c + 6 * k + 2 * p, sizeof ck);
            // ck - b2 is ready a step ahead: one product and one sum on the
            // chain of b1
            const Pair b = (ck - b2[p]) + twoX * b1[p];
            b2[p] = b1[p];
            b1[p] = b;
        }
    for (int p = 0; p < Pairs; ++p) {
        Pair c0;
        std::memcpy(&c0, c + 2 * p, sizeof c0);
        const Pair v = (c0 - b2[p]) + xx * b1[p];
        out[2 * p] = v[0];
        out[2 * p + 1] = v[1];
    }
}

// The piece of t and x on it; false outside the span or for a piece left to
// the direct sum.
bool Locate(const TesseralDenseOutput& d, extended t, const double*& c, int& N, double& x) {
    if (d.pieces == 0 || !(t >= d.tBegin && t <= d.tEnd)) return false;
    const extended u = t - d.tBegin;
    long long p = static_cast<long long>(std::floor(u / d.pieceLength));
    p = std::clamp<long long>(p, 0, d.pieces - 1);
    N = d.degree[static_cast<std::size_t>(p)];
    if (N == 0) return false;
    const extended h = d.pieceLength / 2;
    x = static_cast<double>((u - static_cast<extended>(p) * d.pieceLength - h) / h);
    c = d.coefficients.data() + d.offset[static_cast<std::size_t>(p)];
    return true;
}

// The Hermite interpolation matrix of degree N = 2M + 1 at the Lobatto points
// x_j = cos(pi j / M): rows j, T_k(x_j); rows M + 1 + j, T_k'(x_j) (k = 0..N),
// LU-factored with partial pivoting.
struct HermiteMatrix {
    int size = 0;
    std::vector<double> lu; // size x size, row-major
    std::vector<int> pivot;
};

HermiteMatrix FactorHermite(int M) {
    HermiteMatrix A;
    const int n = 2 * M + 2;
    A.size = n;
    A.lu.assign(static_cast<std::size_t>(n) * n, 0);
    A.pivot.resize(static_cast<std::size_t>(n));
    auto at = [&](int i, int k) -> double& { return A.lu[static_cast<std::size_t>(i) * n + k]; };
    for (int j = 0; j <= M; ++j) {
        const double x = j == 0 ? 1.0 : j == M ? -1.0 : std::cos(std::numbers::pi * j / M);
        double t0 = 1, t1 = x, d0 = 0, d1 = 1; // T_k, T_(k+1) and their derivatives
        for (int k = 0; k < n; ++k) {
            at(j, k) = t0;
            at(M + 1 + j, k) = d0;
            const double t2 = 2 * x * t1 - t0, d2 = 2 * t1 + 2 * x * d1 - d0;
            t0 = t1, t1 = t2, d0 = d1, d1 = d2;
        }
    }
    for (int k = 0; k < n; ++k) {
        int best = k;
        for (int i = k + 1; i < n; ++i)
            if (std::fabs(at(i, k)) > std::fabs(at(best, k))) best = i;
        A.pivot[static_cast<std::size_t>(k)] = best;
        if (best != k)
            for (int m = 0; m < n; ++m) std::swap(at(k, m), at(best, m));
        for (int i = k + 1; i < n; ++i) {
            const double l = at(i, k) / at(k, k);
            at(i, k) = l;
            for (int m = k + 1; m < n; ++m) at(i, m) -= l * at(k, m);
        }
    }
    return A;
}

// b <- A^-1 b.
void SolveHermite(const HermiteMatrix& A, std::vector<double>& b) {
    const int n = A.size;
    auto at = [&](int i, int k) { return A.lu[static_cast<std::size_t>(i) * n + k]; };
    for (int k = 0; k < n; ++k) std::swap(b[std::size_t(k)], b[std::size_t(A.pivot[std::size_t(k)])]);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < i; ++k) b[std::size_t(i)] -= at(i, k) * b[std::size_t(k)];
    for (int i = n - 1; i >= 0; --i) {
        for (int k = i + 1; k < n; ++k) b[std::size_t(i)] -= at(i, k) * b[std::size_t(k)];
        b[std::size_t(i)] /= at(i, i);
    }
}

} // namespace

TesseralDenseOutput MakeTesseralDenseOutput(const TesseralCorrection& tc, extended tBegin, extended tEnd,
                                            const TesseralDenseSettings& s) {
    return MakeDenseOutput(tc, [&tc](extended t, double f[6]) { DirectAt(tc, t, f); }, true, tBegin, tEnd, s);
}

TesseralDenseOutput MakeDenseOutput(const TesseralCorrection& tc, const DisplacementFunction& direct,
                                    bool derivative, extended tBegin, extended tEnd,
                                    const TesseralDenseSettings& s) {
    if (!std::isfinite(tBegin) || !std::isfinite(tEnd) || tEnd < tBegin)
        throw Error(ErrorCode::InvalidArgument, "tesseral dense output: the span " + ShowReal(tBegin) + " to " +
                                                    ShowReal(tEnd) + " s is not finite or reversed");
    if (!(s.positionTolerance > 0) || !(s.velocityTolerance > 0))
        throw Error(ErrorCode::InvalidArgument, "tesseral dense output: the tolerances must be positive");
    if (s.piecesPerRevolution < 1 || s.piecesPerRevolution > 64)
        throw Error(ErrorCode::InvalidArgument, "tesseral dense output: pieces per revolution " +
                                                    std::to_string(s.piecesPerRevolution) + " outside 1..64");
    TesseralDenseOutput d;
    d.tBegin = tBegin;
    d.tEnd = tEnd;
    if (tc.terms.empty() || tEnd == tBegin || tc.rateL == 0) return d;
    const extended period = 2 * std::numbers::pi_v<extended> / std::fabs(static_cast<extended>(tc.rateL));
    // Pieces of at most the given fraction of a revolution, halved while the
    // series asks for a degree above FirstDegreeLimit (eccentric orbits,
    // whose terms reach high multiples of the mean motion).
    constexpr int FirstDegreeLimit = 64;
    for (extended longest = period / s.piecesPerRevolution;; longest /= 2) {
        d.pieces = static_cast<int>(std::ceil((tEnd - tBegin) / longest));
        d.pieceLength = (tEnd - tBegin) / d.pieces;
        d.firstDegree = DegreeFromSeries(tc, static_cast<double>(d.pieceLength / 2), s);
        if (d.firstDegree <= FirstDegreeLimit || longest < period / 1024) break;
    }
    const extended h = d.pieceLength / 2;
    d.degree.assign(static_cast<std::size_t>(d.pieces), 0);
    d.offset.assign(static_cast<std::size_t>(d.pieces), 0);
    double startValues[6], endValues[6];
    std::vector<double> f, c;
    std::vector<HermiteMatrix> matrices(MaxDenseDegree / 2 + 1);
    extended ta = 0;
    // The values and rates f at the K + 1 Chebyshev nodes x_j = cos(pi j / K)
    // of the piece from ta: its ends' from the sums already made, the inner
    // ones by direct sums.
    const auto sampleNodes = [&](int K) {
        f.assign(static_cast<std::size_t>(K + 1) * 6, 0);
        std::copy(endValues, endValues + 6, f.begin());                          // x_0 = 1
        std::copy(startValues, startValues + 6, f.begin() + 6 * std::size_t(K)); // x_K = -1
        for (int j = 1; j < K; ++j) {
            const double xj = std::cos(std::numbers::pi * j / K);
            direct(ta + h + h * static_cast<extended>(xj), f.data() + 6 * j);
            ++d.directSums;
        }
    };
    // The coefficients c of degree N = 2M + 1 (N taken up to odd) on the
    // piece from ta, from the ends' values and rates and M - 1 direct sums;
    // true when the last two pass. N is set to the degree fitted.
    double tailR = 0;
    const auto fitHermite = [&](int& N) {
        const int M = std::max(2, N / 2);
        N = 2 * M + 1;
        HermiteMatrix& A = matrices[static_cast<std::size_t>(M)];
        if (A.size == 0) A = FactorHermite(M);
        sampleNodes(M);
        c.assign(static_cast<std::size_t>(N + 1) * 6, 0);
        const double hd = static_cast<double>(h);
        std::vector<double> b(static_cast<std::size_t>(A.size));
        for (int q = 0; q < 3; ++q) {
            // values at the nodes, then the rates in x (dv h)
            for (int j = 0; j <= M; ++j) {
                b[std::size_t(j)] = f[6 * std::size_t(j) + q];
                b[std::size_t(M + 1 + j)] = f[6 * std::size_t(j) + 3 + q] * hd;
            }
            SolveHermite(A, b);
            // the derivative's coefficients: d_(k-1) = d_(k+1) + 2 k c_k, d_0 halved
            double dk1 = 0, dk2 = 0; // d_(k), d_(k+1)
            for (int k = N; k >= 0; --k) {
                c[std::size_t(6 * k + q)] = b[std::size_t(k)];
                if (k >= 1) {
                    const double dkm1 = dk2 + 2 * k * b[std::size_t(k)];
                    c[std::size_t(6 * (k - 1) + 3 + q)] = (k == 1 ? dkm1 / 2 : dkm1) / hd;
                    dk2 = dk1;
                    dk1 = dkm1;
                }
            }
        }
        double tailV = 0;
        tailR = 0;
        for (int q = 0; q < 3; ++q) {
            tailR = std::max(tailR, std::fabs(c[std::size_t(6 * (N - 1) + q)]) + std::fabs(c[std::size_t(6 * N + q)]));
            tailV = std::max(tailV, std::fabs(c[std::size_t(6 * (N - 2) + 3 + q)]) +
                                        std::fabs(c[std::size_t(6 * (N - 1) + 3 + q)]));
        }
        return tailR <= s.positionTolerance / 4 && tailV <= s.velocityTolerance / 4;
    };
    // Interpolation of the values alone (dv not the derivative of dr): the
    // coefficients of degree N from N + 1 nodes.
    std::vector<double> cosine;
    const auto fitValues = [&](int& N) {
        sampleNodes(N);
        cosine.resize(2 * static_cast<std::size_t>(N));
        for (int i = 0; i < 2 * N; ++i) cosine[static_cast<std::size_t>(i)] = std::cos(std::numbers::pi * i / N);
        c.assign(static_cast<std::size_t>(N + 1) * 6, 0);
        for (int k = 0; k <= N; ++k)
            for (int q = 0; q < 6; ++q) {
                double sum = 0;
                for (int j = 0; j <= N; ++j) {
                    const double w = (j == 0 || j == N) ? 0.5 : 1.0;
                    sum += w * f[6 * std::size_t(j) + q] * cosine[std::size_t(j * k % (2 * N))];
                }
                c[std::size_t(6 * k + q)] = sum * 2 / N * ((k == 0 || k == N) ? 0.5 : 1.0);
            }
        double tailV = 0;
        tailR = 0;
        for (int q = 0; q < 3; ++q) {
            tailR = std::max(tailR, std::fabs(c[std::size_t(6 * (N - 1) + q)]) + std::fabs(c[std::size_t(6 * N + q)]));
            tailV = std::max(tailV,
                             std::fabs(c[std::size_t(6 * (N - 1) + 3 + q)]) + std::fabs(c[std::size_t(6 * N + 3 + q)]));
        }
        return tailR <= s.positionTolerance / 4 && tailV <= s.velocityTolerance / 4;
    };
    const auto fit = [&](int& N) { return derivative ? fitHermite(N) : fitValues(N); };
    int working = d.firstDegree;
    for (int p = 0; p < d.pieces; ++p) {
        ta = tBegin + static_cast<extended>(p) * d.pieceLength;
        const extended tb = p + 1 == d.pieces ? tEnd : tBegin + static_cast<extended>(p + 1) * d.pieceLength;
        if (p == 0) {
            direct(ta, startValues);
            ++d.directSums;
        }
        direct(tb, endValues);
        ++d.directSums;
        int N = working;
        bool passed = fit(N);
        if (passed && p == 0) {
            // The series' degree bounds every term by its Bessel tail, far
            // below what the sum of them shows: the lowest degree that the
            // first piece passes is the working one.
            std::vector<double> kept = c;
            double keptTail = tailR;
            for (int M = N - std::max(2, N / 8); M >= 5 && fit(M); M -= std::max(2, M / 8)) {
                N = M;
                kept = c;
                keptTail = tailR;
            }
            c = kept;
            tailR = keptTail;
        }
        while (!passed && N < MaxDenseDegree) {
            N = std::min(MaxDenseDegree, N + std::max(2, N / 4));
            passed = fit(N);
        }
        if (passed) {
            d.degree[std::size_t(p)] = N;
            d.offset[std::size_t(p)] = d.coefficients.size();
            d.coefficients.insert(d.coefficients.end(), c.begin(), c.end());
            d.highestDegree = std::max(d.highestDegree, N);
            d.largestTail = std::max(d.largestTail, tailR);
            working = N;
        } else {
            ++d.directPieces; // degree 0: the direct sum
        }
        std::copy(endValues, endValues + 6, startValues);
    }
    return d;
}

TesseralDenseOutput SumOfDenseOutputs(const TesseralDenseOutput& a, const TesseralDenseOutput& b) {
    if (a.pieces != b.pieces || a.tBegin != b.tBegin || a.tEnd != b.tEnd || a.pieceLength != b.pieceLength)
        throw Error(ErrorCode::InvalidArgument, "dense outputs of different pieces cannot be added");
    TesseralDenseOutput s = a;
    s.coefficients.clear();
    s.highestDegree = 0;
    s.directPieces = 0;
    s.directSums = a.directSums + b.directSums;
    s.largestTail = a.largestTail + b.largestTail;
    for (std::size_t p = 0; p < static_cast<std::size_t>(a.pieces); ++p) {
        const int na = a.degree[p], nb = b.degree[p];
        s.offset[p] = s.coefficients.size();
        if (na == 0 || nb == 0) {
            s.degree[p] = 0;
            ++s.directPieces;
            continue;
        }
        const int n = std::max(na, nb);
        s.degree[p] = n;
        s.highestDegree = std::max(s.highestDegree, n);
        s.coefficients.resize(s.offset[p] + static_cast<std::size_t>(n + 1) * 6, 0.0);
        double* c = s.coefficients.data() + s.offset[p];
        for (int k = 0; k <= na; ++k)
            for (int q = 0; q < 6; ++q) c[6 * k + q] += a.coefficients[a.offset[p] + std::size_t(6 * k + q)];
        for (int k = 0; k <= nb; ++k)
            for (int q = 0; q < 6; ++q) c[6 * k + q] += b.coefficients[b.offset[p] + std::size_t(6 * k + q)];
    }
    return s;
}

bool TesseralDenseAt(const TesseralDenseOutput& d, extended t, Vector3& dr, Vector3& dv) {
    const double* c;
    int N;
    double x;
    if (!Locate(d, t, c, N, x)) return false;
    double out[6];
    Clenshaw<3>(c, N, x, out);
    for (int k = 0; k < 3; ++k) {
        dr[k] = out[k];
        dv[k] = out[3 + k];
    }
    return true;
}

bool TesseralDensePositionAt(const TesseralDenseOutput& d, extended t, Vector3& dr) {
    const double* c;
    int N;
    double x;
    if (!Locate(d, t, c, N, x)) return false;
    double out[6];
    Clenshaw<2>(c, N, x, out);
    for (int k = 0; k < 3; ++k) dr[k] = out[k];
    return true;
}

} // namespace pramutik
