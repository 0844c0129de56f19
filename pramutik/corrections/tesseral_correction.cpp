// The tesseral correction: sampling of the order-m accelerations on the start
// ellipse, Gauss rates through the inverse Kepler Jacobian, FFT in L, closed-form
// integration of every term, and the evaluation as a sum over the kept terms.
#include "pramutik/corrections/tesseral_correction.hpp"

#include <fftw3.h>

#include "pramutik/base/error.hpp"
#include "pramutik/base/threads.hpp"
#include "pramutik/convert/conversion.hpp"
#include "pramutik/convert/kepler_nonsingular.hpp"
#include "pramutik/model/harmonic_field.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <numbers>
#include <thread>

namespace pramutik {

namespace {

using cplx = std::complex<double>;
using kepler::Dual;
using kepler::KeplerState;
constexpr double Pi = std::numbers::pi;
constexpr double TwoPi = 2 * std::numbers::pi;

// Position of E + dE and its time derivative along dEdt (forward mode).
void KeplerPositionAndRate(double mu, const double E[6], const double dEdt[6], double r[3],
                           double rdot[3]) {
    Dual D[6], R[3], V[3];
    for (int q = 0; q < 6; ++q) D[q] = Dual(E[q], dEdt[q]);
    KeplerState(mu, D, R, V);
    for (int c = 0; c < 3; ++c) {
        r[c] = R[c].v;
        rdot[c] = R[c].d;
    }
}

// dE/dv: the velocity columns of the inverse of the 6 x 6 Kepler Jacobian
// d(r, v)/dE, by Gaussian elimination with partial pivoting. Row q of the
// result gives dE_q/dt = sum_c G[q][c] a_c for a perturbing acceleration a.
void ElementRatesPerAcceleration(double mu, const double E[6], double G[6][3]) {
    double J[6][9]; // [d(r,v)/dE | identity's velocity columns]
    for (int q = 0; q < 6; ++q) {
        Dual D[6], R[3], V[3];
        for (int p = 0; p < 6; ++p) D[p] = Dual(E[p], p == q ? 1.0 : 0.0);
        KeplerState(mu, D, R, V);
        for (int c = 0; c < 3; ++c) {
            J[c][q] = R[c].d;
            J[c + 3][q] = V[c].d;
        }
    }
    for (int row = 0; row < 6; ++row)
        for (int c = 0; c < 3; ++c) J[row][6 + c] = (row == 3 + c) ? 1.0 : 0.0;
    for (int col = 0; col < 6; ++col) {
        int pivot = col;
        for (int row = col + 1; row < 6; ++row)
            if (std::fabs(J[row][col]) > std::fabs(J[pivot][col])) pivot = row;
        if (pivot != col)
            for (int k = 0; k < 9; ++k) std::swap(J[col][k], J[pivot][k]);
        for (int row = 0; row < 6; ++row) {
            if (row == col) continue;
            const double f = J[row][col] / J[col][col];
            if (f == 0) continue;
            for (int k = col; k < 9; ++k) J[row][k] -= f * J[col][k];
        }
    }
    for (int q = 0; q < 6; ++q)
        for (int c = 0; c < 3; ++c) G[q][c] = J[q][6 + c] / J[q][q];
}

// The tesseral coefficients in double: C[n][m], S[n][m] for 1 <= m <= n.
struct TesseralField {
    double mu = 0, re = 0;
    int degree = 0, order = 0;
    std::vector<double> C, S; // index n * (MaxDegree + 2) + m
    bool any = false;
};
constexpr int Rows = MaxDegree + 2;
inline int Index(int n, int m) { return n * Rows + m; }

TesseralField MakeTesseralField(const GravityModel& model, int degree, int order) {
    TesseralField f;
    f.mu = static_cast<double>(model.mu);
    f.re = static_cast<double>(model.re);
    f.degree = degree;
    f.order = order;
    f.C.assign(Rows * Rows, 0.0);
    f.S.assign(Rows * Rows, 0.0);
    for (std::size_t k = 1; k < model.tesseral.size(); ++k) {
        const TesseralTerm& t = model.tesseral[k];
        if (t.m >= 1 && t.m <= t.n && t.n <= degree && t.m <= order) {
            f.C[Index(t.n, t.m)] = static_cast<double>(t.C);
            f.S[Index(t.n, t.m)] = static_cast<double>(t.S);
            if (t.C != 0 || t.S != 0) f.any = true;
        }
    }
    return f;
}

// The complex order-m accelerations A_m (km/s^2), m = 1..order, at the position
// x (km) of the frame in which the Earth stands at angle 0: Cunningham's V_kj,
// W_kj from the model layer's harmonic table, and per order the gradient
// formulas of Montenbruck and Gill (eq. 3.33), the real part with (C, S), the
// imaginary part with (-S, C).
void OrderAccelerations(const TesseralField& f, const HarmonicField& harmonics, const double x[3],
                        HarmonicTable& table, std::array<cplx, 3>* A) {
    FillHarmonicTable(harmonics, x, table);
    auto V = [&](int k, int j) { return table.V[k][j / 4][j % 4]; };
    auto W = [&](int k, int j) { return table.W[k][j / 4][j % 4]; };
    const double k = f.mu / (f.re * f.re);
    for (int m = 1; m <= f.order; ++m) {
        double s[2][3] = {};
        for (int n = f.degree; n >= m; --n) {
            const double fac = 0.5 * double((n - m + 1) * (n - m + 2));
            const double Vp = V(n + 1, m + 1), Wp = W(n + 1, m + 1);
            const double Vm = V(n + 1, m - 1), Wm = W(n + 1, m - 1);
            const double V0 = V(n + 1, m), W0 = W(n + 1, m);
            const double Cs[2] = {f.C[Index(n, m)], -f.S[Index(n, m)]};
            const double Ss[2] = {f.S[Index(n, m)], f.C[Index(n, m)]};
            for (int p = 0; p < 2; ++p) {
                const double C = Cs[p], S = Ss[p];
                s[p][0] += 0.5 * (-C * Vp - S * Wp) + fac * (C * Vm + S * Wm);
                s[p][1] += 0.5 * (-C * Wp + S * Vp) + fac * (-C * Wm + S * Vm);
                s[p][2] += double(n - m + 1) * (-C * V0 - S * W0);
            }
        }
        for (int c = 0; c < 3; ++c) A[m][c] = cplx(k * s[0][c], k * s[1][c]);
    }
}

// The rates G_qm(L_p) = (dE_q/dv) A_m on the points p of [begin, end):
// rates[(q * (order + 1) + m) * samples + p].
void SampleRates(const TesseralField& f, const HarmonicField& harmonics, const NonsingularElements& start,
                 int samples, int begin, int end, std::vector<cplx>& rates) {
    const auto table = std::make_unique<HarmonicTable>();
    std::vector<std::array<cplx, 3>> A(f.order + 1);
    const int M1 = f.order + 1;
    for (int p = begin; p < end; ++p) {
        // The frame turned by Omega, where the node lies on x and the Earth at 0.
        const double E[6] = {start.a, start.ex, start.ey, start.i, 0.0, TwoPi * p / samples};
        double r[3], v[3], G[6][3];
        KeplerState(f.mu, E, r, v);
        ElementRatesPerAcceleration(f.mu, E, G);
        OrderAccelerations(f, harmonics, r, *table, A.data());
        for (int q = 0; q < 6; ++q)
            for (int m = 1; m <= f.order; ++m)
                rates[(std::size_t(q) * M1 + m) * samples + p] =
                    G[q][0] * A[m][0] + G[q][1] * A[m][1] + G[q][2] * A[m][2];
    }
}

// The secular J2 rates of the node, the pericentre and L - n t (Kozai 1959):
//     Omegadot = -3/2 n J2 (R/p)^2 cos i,  wdot = 3/4 n J2 (R/p)^2 (5 cos^2 i - 1),
//     Mdot - n = 3/4 n J2 (R/p)^2 sqrt(1 - e^2) (3 cos^2 i - 1),   Ldot - n = Mdot - n + wdot.
void J2Rates(double mu, double R, double J2, const double E[6], double rates[3]) {
    const double a = E[0], e2 = E[1] * E[1] + E[2] * E[2], c = std::cos(E[3]);
    const double n = std::sqrt(mu / (a * a * a));
    const double p = a * (1 - e2);
    const double k = n * J2 * (R / p) * (R / p);
    const double wdot = 0.75 * k * (5 * c * c - 1);
    rates[0] = -1.5 * k * c;
    rates[1] = wdot;
    rates[2] = 0.75 * k * std::sqrt(1 - e2) * (3 * c * c - 1) + wdot;
}

// K_qp = d(rate of E_q)/dE_p of the reference motion at the start: the Kepler
// dn/da and the J2 sensitivities of Omegadot, wdot, Ldot in a, ex, ey, i (central
// differences of J2Rates; they enter at the order J2 times the correction), and
// the turning of the eccentricity vector at wdot (dexdot = -wdot dey, deydot = wdot dex).
void RateSensitivities(const TesseralCorrection& tc, double R, double J2, double K[6][6]) {
    const NonsingularElements& s = tc.start;
    const double E[6] = {s.a, s.ex, s.ey, s.i, s.node, s.L};
    const double h[4] = {1e-6 * s.a, 1e-7, 1e-7, 1e-7};
    for (int q = 0; q < 6; ++q)
        for (int p = 0; p < 6; ++p) K[q][p] = 0;
    for (int p = 0; p < 4; ++p) {
        double Ep[6], Em[6], rp[3], rm[3];
        for (int q = 0; q < 6; ++q) Ep[q] = Em[q] = E[q];
        Ep[p] += h[p];
        Em[p] -= h[p];
        J2Rates(tc.mu, R, J2, Ep, rp);
        J2Rates(tc.mu, R, J2, Em, rm);
        const double dNode = (rp[0] - rm[0]) / (2 * h[p]);
        const double dPeri = (rp[1] - rm[1]) / (2 * h[p]);
        const double dL = (rp[2] - rm[2]) / (2 * h[p]);
        K[4][p] = dNode;
        K[5][p] = dL;
        K[1][p] = -s.ey * dPeri;
        K[2][p] = s.ex * dPeri;
    }
    K[5][0] += -1.5 * std::sqrt(tc.mu / (s.a * s.a * s.a)) / s.a;
    K[1][2] += -tc.ratePeri;
    K[2][1] += tc.ratePeri;
}

// A harmonic field of the tesseral bounds (its sums are not used: only its
// recursion, through FillHarmonicTable).
std::shared_ptr<const HarmonicField> TableField(const GravityModel& model, const TesseralField& f) {
    static const extended C[MaxDegree + 1][MaxDegree + 1] = {}, S[MaxDegree + 1][MaxDegree + 1] = {};
    return MakeHarmonicField(model.mu, model.re, f.degree, f.order, C, S);
}

bool PowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Two doubles that the compiler keeps in one vector register (GCC and Clang
// vector extension; elementwise IEEE arithmetic, no contraction).
typedef double Lanes __attribute__((vector_size(16)));

// Elements 2p and 2p + 1 of a coefficient array.
inline Lanes LanesAt(const double* c, int p) {
    Lanes v;
    std::memcpy(&v, c + 2 * p, sizeof v);
    return v;
}

extended ReducedAngle(extended x) {
    const extended twoPi = 2.0L * std::numbers::pi_v<extended>;
    extended y = std::fmod(x, twoPi);
    if (y < 0) y += twoPi;
    return y;
}

} // namespace

// The mean Kepler ellipse of the intermediate orbit at the start: the osculating
// elements of its states over one revolution of L, taken back to t = 0 along the
// reference rates and averaged (the J2 short-period motion of a, e, i, about
// 1e-3 relative, averages out over the revolution).
NonsingularElements MeanReferenceElements(const TesseralCorrection& tc, const EulerOrbit& orbit,
                                          const EulerAngles& angles) {
    constexpr int K = 64;
    const extended period = 2.0L * std::numbers::pi_v<extended> / static_cast<extended>(orbit.nL + orbit.nG);
    NonsingularElements mean;
    mean.a = 0;
    double ex = 0, ey = 0, inc = 0, node = 0, L = 0;
    double node0 = 0, L0 = 0;
    for (int k = 0; k < K; ++k) {
        const extended t = period * k / K;
        const EulerAngles at = AdvanceAngles(orbit, angles, t);
        Vector3 r, v;
        ElementsToState(orbit, at.l, at.g, at.h, r, v);
        const NonsingularElements E = OsculatingNonsingular(tc.mu, r, v);
        const double td = static_cast<double>(t);
        const double dw = -tc.ratePeri * td;
        if (k == 0) {
            node0 = E.node;
            L0 = E.L;
        }
        // Angles unwrapped next to those of the first point, then taken back to t = 0.
        const double nodeK = node0 + std::remainder(E.node - tc.rateNode * td - node0, TwoPi);
        const double LK = L0 + std::remainder(E.L - tc.rateL * td - L0, TwoPi);
        mean.a += E.a / K;
        ex += (E.ex * std::cos(dw) - E.ey * std::sin(dw)) / K;
        ey += (E.ex * std::sin(dw) + E.ey * std::cos(dw)) / K;
        inc += E.i / K;
        node += nodeK / K;
        L += LK / K;
    }
    mean.ex = ex;
    mean.ey = ey;
    mean.i = inc;
    mean.node = node;
    mean.L = L;
    return mean;
}

TesseralCorrection MakeTesseralCorrection(const GravityModel& model, const EulerOrbit& orbit,
                                          const EulerAngles& angles, const Vector3& position,
                                          const Vector3& velocity, const TesseralSettings& settings) {
    const auto clockStart = std::chrono::steady_clock::now();
    if (settings.degree < 1 || settings.degree > MaxDegree || settings.order < 1 ||
        settings.order > settings.degree)
        throw Error(ErrorCode::InvalidArgument, "tesseral correction: degree and order must satisfy 1 <= order <= degree <= 70");
    if (!(settings.tolerance > 0))
        throw Error(ErrorCode::InvalidArgument, "tesseral correction: the tolerance must be positive");
    if (settings.samples != 0 &&
        (!PowerOfTwo(settings.samples) || settings.samples < 64 || settings.samples > 65536))
        throw Error(ErrorCode::InvalidArgument, "tesseral correction: the samples must be a power of two from 64 to 65536");

    TesseralCorrection tc;
    tc.mu = static_cast<double>(model.mu);
    tc.startTime = settings.startTime;
    tc.rateL = static_cast<double>(orbit.nL + orbit.nG);
    tc.rateNode = static_cast<double>(orbit.nH);
    tc.ratePeri = static_cast<double>(orbit.nG);
    auto checkEllipse = [&](const NonsingularElements& E) {
        const double e = std::hypot(E.ex, E.ey);
        if (!(e < 0.95) || !(E.a * (1 - e) > static_cast<double>(model.re)))
            throw Error(ErrorCode::Collision, "tesseral correction: the start ellipse has e = " +
                                                  ShowReal(e) + " >= 0.95 or its pericentre inside the Earth");
    };
    tc.start = OsculatingNonsingular(tc.mu, position, velocity);
    checkEllipse(tc.start);
    if (settings.meanEllipse) tc.start = MeanReferenceElements(tc, orbit, angles);
    checkEllipse(tc.start);
    const NonsingularElements& s = tc.start;
    tc.e = std::hypot(s.ex, s.ey);
    tc.w0 = std::atan2(s.ey, s.ex);
    tc.rateLambda = static_cast<double>(settings.earthRate - orbit.nH);
    tc.lambda0 = static_cast<double>(ReducedAngle(settings.greenwich0 - static_cast<extended>(s.node)));

    const int samples = settings.samples ? settings.samples : (tc.e < 0.3 ? 512 : 4096);
    tc.samples = samples;
    const TesseralField field = MakeTesseralField(model, settings.degree, settings.order);
    const int M1 = field.order + 1;
    int threads = settings.threads > 0 ? settings.threads : int(std::clamp(AvailableCores(), 1u, 8u));
    threads = std::min(threads, samples);
    tc.threads = threads;
    double K[6][6];
    RateSensitivities(tc, static_cast<double>(model.re), static_cast<double>(model.J[2]), K);
    if (!field.any) {
        tc.setupSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - clockStart).count();
        return tc;
    }

    // 1. Rates on the L grid, the points shared out among the threads. The
    // table of harmonics needs the orders up to order + 1 and the degrees up
    // to degree + 1, which a field of these bounds provides.
    const auto harmonics = TableField(model, field);
    std::vector<cplx> rates(std::size_t(6) * M1 * samples);
    {
        std::vector<std::thread> pool;
        for (int k = 0; k < threads; ++k) {
            const int begin = int(std::int64_t(samples) * k / threads);
            const int end = int(std::int64_t(samples) * (k + 1) / threads);
            pool.emplace_back([&, begin, end] { SampleRates(field, *harmonics, s, samples, begin, end, rates); });
        }
        for (auto& t : pool) t.join();
    }
    // 2. Fourier analysis in L: g_qmj = (1/N) sum_p G_qm(L_p) e^(-i j L_p).
    {
        fftw_complex* data = reinterpret_cast<fftw_complex*>(rates.data());
        const int howMany = 6 * M1;
        fftw_plan plan = fftw_plan_many_dft(1, &samples, howMany, data, nullptr, 1, samples, data,
                                            nullptr, 1, samples, FFTW_FORWARD, FFTW_ESTIMATE);
        fftw_execute(plan);
        fftw_destroy_plan(plan);
        for (auto& z : rates) z /= double(samples);
    }
    // 3. Closed-form integration of every term from the start, and the cut.
    const double n = std::sqrt(tc.mu / (s.a * s.a * s.a));
    const double kappa = -1.5 * n / s.a; // dn/da
    const double Lx[6] = {1, s.a, s.a, s.a, s.a, s.a}; // km per unit of each element
    constexpr double resonant = 1e-13; // rad/s
    for (int m = 1; m <= field.order; ++m) {
        for (int jj = 0; jj < samples; ++jj) {
            const int j = jj < samples / 2 ? jj : jj - samples;
            if (jj == samples / 2) continue; // the Nyquist harmonic is not resolved
            ++tc.candidates;
            cplx g[6];
            for (int q = 0; q < 6; ++q) g[q] = rates[(std::size_t(q) * M1 + m) * samples + jj];
            const double nu = j * tc.rateL - m * tc.rateLambda;
            const double phi0 = j * s.L - m * tc.lambda0;
            const cplx z0 = std::polar(1.0, phi0);
            if (std::fabs(nu) < resonant) {
                // Polynomial in t: dE_q = Re[g_q z0] t + sum_p K_qp Re[g_p z0] t^2/2.
                for (int q = 0; q < 6; ++q) {
                    tc.secular[q] += std::real(g[q] * z0);
                    for (int p = 0; p < 6; ++p) tc.quadratic[q] += 0.5 * K[q][p] * std::real(g[p] * z0);
                }
                continue;
            }
            const cplx inu(0, nu);
            double size = std::abs(g[0]) / std::fabs(nu) * (1 + std::fabs(kappa) * s.a / std::fabs(nu));
            for (int q = 1; q < 6; ++q) size = std::max(size, Lx[q] * std::abs(g[q]) / std::fabs(nu));
            if (size < settings.tolerance) continue;
            TesseralSeriesTerm term;
            term.j = j;
            term.m = m;
            term.nu = nu;
            cplx A[6], Adot[6];
            for (int q = 0; q < 6; ++q) {
                A[q] = g[q] / inu;
                Adot[q] = g[q];
            }
            // The reference rates follow the perturbed a, e, i: dE_q gets
            // sum_p K_qp int_0^t dE_p dt, int_0^t dE_p dt = Re[A_p (z - z0)/(i nu) - A_p z0 t].
            cplx B[6], Bdot[6];
            for (int q = 0; q < 6; ++q) {
                B[q] = A[q];
                Bdot[q] = Adot[q];
                for (int p = 0; p < 6; ++p) {
                    if (K[q][p] == 0) continue;
                    B[q] += K[q][p] * A[p] / inu;
                    Bdot[q] += K[q][p] * A[p];
                    tc.secular[q] -= K[q][p] * std::real(A[p] * z0);
                }
            }
            for (int q = 0; q < 6; ++q) {
                A[q] = B[q];
                Adot[q] = Bdot[q];
            }
            for (int q = 0; q < 6; ++q) {
                tc.constant[q] -= std::real(A[q] * z0);
                term.re[q] = A[q].real();
                term.im[q] = A[q].imag();
                term.rateRe[q] = Adot[q].real();
                term.rateIm[q] = Adot[q].imag();
            }
            tc.maxJ = std::max(tc.maxJ, std::abs(j));
            tc.maxM = std::max(tc.maxM, m);
            tc.terms.push_back(term);
        }
    }
    tc.setupSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - clockStart).count();
    return tc;
}

void TesseralElementCorrections(const TesseralCorrection& tc, extended t, double dE[6], double dEdot[6]) {
    const extended tau = t - tc.startTime;
    const double td = static_cast<double>(tau);
    for (int q = 0; q < 6; ++q) {
        dE[q] = tc.constant[q] + (tc.secular[q] + tc.quadratic[q] * td) * td;
        dEdot[q] = tc.secular[q] + 2 * tc.quadratic[q] * td;
    }
    if (tc.terms.empty()) return;
    // e^(i j L(t)) and e^(-i m lambda(t)) by powers of the unit numbers of the phases.
    const double L = static_cast<double>(ReducedAngle(tc.start.L + tc.rateL * tau));
    const double lam = static_cast<double>(ReducedAngle(tc.lambda0 + tc.rateLambda * tau));
    thread_local std::vector<cplx> powL, powM;
    powL.resize(2 * tc.maxJ + 1);
    powM.resize(tc.maxM + 1);
    const cplx uL = std::polar(1.0, L), uM = std::polar(1.0, -lam);
    cplx* pL = powL.data() + tc.maxJ;
    pL[0] = 1;
    for (int j = 1; j <= tc.maxJ; ++j) {
        pL[j] = pL[j - 1] * uL;
        pL[-j] = std::conj(pL[j]);
    }
    powM[0] = 1;
    for (int m = 1; m <= tc.maxM; ++m) powM[m] = powM[m - 1] * uM;
    // The twelve sums in pairs of lanes (a, ex | ey, i | Omega, L, for the
    // corrections and their rates): each lane does the scalar sum's operations
    // in the scalar sum's order, so the result is the same to the bit; the
    // pairs only halve the instructions.
    // The six accumulators are named, not an array, so that they stay in
    // registers: each sum then waits one addition per term, not a store and a
    // load as well.
    Lanes s0 = {}, s1 = {}, s2 = {}, d0 = {}, d1 = {}, d2 = {};
    for (const TesseralSeriesTerm& k : tc.terms) {
        // z = e^(i (j L - m lambda)): the product as std::complex forms it for
        // finite factors, without its test for infinities.
        const cplx u = pL[k.j], w = powM[k.m];
        const double re = u.real() * w.real() - u.imag() * w.imag();
        const double im = u.real() * w.imag() + u.imag() * w.real();
        const Lanes zr = {re, re}, zi = {im, im};
        s0 += LanesAt(k.re, 0) * zr - LanesAt(k.im, 0) * zi;
        s1 += LanesAt(k.re, 1) * zr - LanesAt(k.im, 1) * zi;
        s2 += LanesAt(k.re, 2) * zr - LanesAt(k.im, 2) * zi;
        d0 += LanesAt(k.rateRe, 0) * zr - LanesAt(k.rateIm, 0) * zi;
        d1 += LanesAt(k.rateRe, 1) * zr - LanesAt(k.rateIm, 1) * zi;
        d2 += LanesAt(k.rateRe, 2) * zr - LanesAt(k.rateIm, 2) * zi;
    }
    const Lanes s[3] = {s0, s1, s2}, sd[3] = {d0, d1, d2};
    for (int p = 0; p < 3; ++p)
        for (int lane = 0; lane < 2; ++lane) {
            dE[2 * p + lane] += s[p][lane];
            dEdot[2 * p + lane] += sd[p][lane];
        }
}

void TesseralCorrectionAt(const TesseralCorrection& tc, extended t, Vector3& dr, Vector3& dv) {
    bool none = tc.terms.empty();
    for (int q = 0; q < 6; ++q)
        none = none && tc.constant[q] == 0 && tc.secular[q] == 0 && tc.quadratic[q] == 0;
    if (none) { // no tesseral term at all: exactly zero, not a difference of equal states
        dr = {0, 0, 0};
        dv = {0, 0, 0};
        return;
    }
    double dE[6], dEdot[6];
    TesseralElementCorrections(tc, t, dE, dEdot);
    const extended tau = t - tc.startTime;
    const double w = static_cast<double>(ReducedAngle(tc.w0 + tc.ratePeri * tau));
    const double node = static_cast<double>(ReducedAngle(tc.start.node + tc.rateNode * tau));
    const double L = static_cast<double>(ReducedAngle(tc.start.L + tc.rateL * tau));
    const double ref[6] = {tc.start.a, tc.e * std::cos(w), tc.e * std::sin(w), tc.start.i, node, L};
    const double refRate[6] = {0, -tc.e * std::sin(w) * tc.ratePeri, tc.e * std::cos(w) * tc.ratePeri, 0,
                               tc.rateNode, tc.rateL};
    double cor[6], corRate[6];
    for (int q = 0; q < 6; ++q) {
        cor[q] = ref[q] + dE[q];
        corRate[q] = refRate[q] + dEdot[q];
    }
    double r1[3], v1[3], r0[3], v0[3];
    KeplerPositionAndRate(tc.mu, cor, corRate, r1, v1);
    KeplerPositionAndRate(tc.mu, ref, refRate, r0, v0);
    for (int c = 0; c < 3; ++c) {
        dr[c] = static_cast<extended>(r1[c] - r0[c]);
        dv[c] = static_cast<extended>(v1[c] - v0[c]);
    }
}

} // namespace pramutik
