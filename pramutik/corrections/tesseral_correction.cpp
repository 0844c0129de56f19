// The tesseral correction: sampling of the order-m accelerations on the mean
// ellipse, Gauss rates through the inverse Kepler Jacobian, FFT, closed-form
// integration of every term along the moving phases, and the evaluation as a
// sum over the kept terms.
//
// Derivation.
// The disturbing potential is that of the terms of order m >= 1 only,
//     U_T = (mu/R) sum_{m>=1} sum_{n>=m} (C_nm V_nm + S_nm W_nm)
// (unnormalised coefficients, Cunningham's V_nm, W_nm), in the frame that
// rotates with the Earth. The state is described by the nonsingular osculating
// elements E = (a, ex = e cos w, ey = e sin w, i, Omega, L = M + w) of the
// Kepler ellipse. To first order dE(t) = E(t) - E_ref(t) obeys Gauss's form of
// Lagrange's equations, dE/dt = (dE/dv) a_T(r), dE/dv the velocity columns of
// the inverse of the Kepler Jacobian d(r, v)/dE, computed to rounding by
// forward-mode differentiation (no hand-written Gauss equations).
//
// 1. Kaula's phases. Rotating the Earth by phi multiplies the order-m part of
//    V_nm + i W_nm by e^(-i m phi), so in the inertial frame
//        a_T(L, w, lambda) = sum_m Re[A_m(L, w) e^(-i m lambda)],
//        A_m = a[C_nm, S_nm] + i a[-S_nm, C_nm]   (both at lambda = 0),
//    lambda = theta - Omega; the dependence on lambda is exact. A_m is sampled
//    in the frame whose x axis is the node, on N_L equally spaced L (512 below
//    e = 0.3, 4096 above) and N_w directions of the pericentre (1: the
//    reference's own, frozen). The trapezoidal rule is exact for every harmonic
//    below N/2; a four times finer L grid changes the catalogue's 7-day
//    figures by less than 0.1 m. In Kaula's terms the phase
//    (n - 2p) w + (n - 2p + q) M + m (Omega - theta) is j L - q w - m lambda:
//    with N_w = 1 the e^|q| terms keep the frequency of q = 0.
//    The reference ellipse is the intermediate orbit's mean Kepler ellipse at
//    the start (the osculating elements of its states over one revolution,
//    taken back to t = 0 along its rates and averaged): the start's
//    osculating ellipse differs from it by the J2 short-period terms (up to
//    10 km in a), which change a term of degree n by (n + 1) da/a.
// 2. The rates G_qm = (dE_q/dv) A_m are Fourier-analysed (FFTW):
//        dE_q/dt = sum_{m,j,k} Re[g_qmjk e^(i (j L + k w - m lambda))].
// 3. Along the reference motion L = L0 + Ldot t, w = w0 + wdot t,
//    lambda = lambda0 + lambdadot t (Ldot = nL + nG, wdot = nG,
//    lambdadot = omegaE - nH; in the Kepler limit l, g, h are M, w + pi/2 and
//    Omega - pi/2), each term integrates in closed form from the start:
//        dE_q(t) = sum Re[g_q (e^(i phi(t)) - e^(i phi(0)))/(i nu)],
//        phi = j L + k w - m lambda,  nu = j Ldot + k wdot - m lambdadot.
//    The reference rates follow the perturbed elements: with K_qp the
//    derivative of the rate of E_q with respect to E_p (the Kepler
//    dn/da = -3n/(2a) in L; the J2 secular rates of Omega, w and L in a, e, i),
//    dE_q gets sum_p K_qp int_0^t dE_p dt, to first order in K/nu: terms in
//    1/nu^2 and a part linear in t (the start's osculating a is not the mean
//    one: for a low orbit this coupling is worth up to 20 km in 7 days).
//    The eccentricity vector turns at wdot: z_e = dex + i dey obeys
//        dz_e/dt = i wdot z_e + F(t),   F = sum (P z + Q conj(z)),
//    which is solved exactly: each term divides by i (nu - wdot) and
//    -i (nu + wdot), and the free part, fixed by dE(0) = 0, turns as
//    e^(i wdot t) from its start value (with the steady offset
//    (-s_y, s_x)/wdot of a constant forcing s). Carried as a line in t, as
//    the first order in K would have it, this part leaves the chord of a turn
//    of 1 to 2 rad in 7 days for low orbits: 1.1 to 2.3 km at 400 km below
//    i = 10 degrees before, 0.16 to 0.7 km after.
//    The start offset of a, -Re[A_a z0] summed over the terms, sets the
//    secular rate of L through dn/da. The start lies off the mean ellipse by
//    the J2 short-period motion, and a term of degree n changes by
//    (n + 1) da/a there; for the terms faster than the orbit
//    (|nu| > nL + nG) this offset is taken from a second sampling on the
//    start's own osculating ellipse, at its own L and node (for slower terms
//    the J2 short-period motion averages over the term's period, and the
//    mean ellipse is the right geometry: taking them too made Molniya and
//    GSO orbits worse by km). At 400 km, i = 2 degrees, this takes the
//    7-day error from 0.34 to 0.066 km.
//    A term with |nu| < 1e-13 rad/s is carried as the polynomial itself, so
//    near a resonance each term stays bounded by |g| t (and |g| K t^2/2).
// 4. The corrected position is the Kepler position of E_ref(t) + dE(t) minus
//    that of E_ref(t), E_ref(t) = (a, e cos w(t), e sin w(t), i, Omega(t), L(t));
//    the difference (not the linearised J dE) keeps an along-track shift of
//    many km on the orbit's curve. The velocity correction is the exact time
//    derivative (forward mode along dE_ref/dt + d(dE)/dt).
//
// Terms. A term is kept when its largest position effect,
//     max(|g_a|/|nu| (1 + 3n/(2|nu|)), a |g_q|/|nu| for q = ex, ey, i, Omega, L) (km),
// reaches the tolerance; exactly resonant terms are always kept.
//
// Rounding of the sum. Each complex product of unit numbers errs by at most
// 2 sqrt(2) u and each unit number by u, so a term's phase factor (powers of
// e^(iL), e^(iw), e^(-i lambda) by repeated multiplication, two products)
// is within 4 (|j| + |k| + m + 2) u of its value.
#include "pramutik/corrections/tesseral_correction.hpp"

#include <fftw3.h>

#include "pramutik/base/error.hpp"
#include "pramutik/base/angles.hpp"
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
#include <mutex>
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

// The angle in [0, 2 pi).
extended ReducedAngle(extended x) { return AngleInTurn(x, 2.0L * std::numbers::pi_v<extended>); }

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

namespace {

// The grid of the sampled reference ellipses: N_L points in L times N_w
// directions of the eccentricity vector.
struct SampleGrid {
    int samples = 0;     // N_L
    int pericentres = 1; // N_w
    std::size_t points() const { return std::size_t(samples) * pericentres; }
};

void CheckSettings(const TesseralSettings& settings) {
    if (settings.degree < 1 || settings.degree > MaxDegree || settings.order < 1 ||
        settings.order > settings.degree)
        throw Error(ErrorCode::InvalidArgument, "tesseral correction: degree and order must satisfy 1 <= order <= degree <= 70");
    if (!(settings.tolerance > 0))
        throw Error(ErrorCode::InvalidArgument, "tesseral correction: the tolerance must be positive");
    if (settings.samples != 0 &&
        (!PowerOfTwo(settings.samples) || settings.samples < 64 || settings.samples > 65536))
        throw Error(ErrorCode::InvalidArgument, "tesseral correction: the samples must be a power of two from 64 to 65536");
    if (!PowerOfTwo(settings.pericentres) || settings.pericentres > 64)
        throw Error(ErrorCode::InvalidArgument, "tesseral correction: the pericentre directions must be a power of two from 1 to 64");
}

void CheckEllipse(const NonsingularElements& E, const GravityModel& model) {
    const double e = std::hypot(E.ex, E.ey);
    if (!(e < 0.95) || !(E.a * (1 - e) > static_cast<double>(model.re)))
        throw Error(ErrorCode::Collision, "tesseral correction: the start ellipse has e = " + ShowReal(e) +
                                              " >= 0.95 or its pericentre inside the Earth");
}

// The reference motion: the ellipse and the secular rates of L, the node, the
// pericentre and lambda of the intermediate orbit.
void SetReferenceMotion(TesseralCorrection& tc, const GravityModel& model, const EulerOrbit& orbit,
                        const EulerAngles& angles, const Vector3& position, const Vector3& velocity,
                        const TesseralSettings& settings) {
    tc.mu = static_cast<double>(model.mu);
    tc.startTime = settings.startTime;
    tc.rateL = static_cast<double>(orbit.nL + orbit.nG);
    tc.rateNode = static_cast<double>(orbit.nH);
    tc.ratePeri = static_cast<double>(orbit.nG);
    tc.start = OsculatingNonsingular(tc.mu, position, velocity);
    CheckEllipse(tc.start, model);
    if (settings.meanEllipse) tc.start = MeanReferenceElements(tc, orbit, angles);
    CheckEllipse(tc.start, model);
    tc.e = std::hypot(tc.start.ex, tc.start.ey);
    tc.w0 = std::atan2(tc.start.ey, tc.start.ex);
    tc.rateLambda = static_cast<double>(settings.earthRate - orbit.nH);
    tc.lambda0 = static_cast<double>(ReducedAngle(settings.greenwich0 - static_cast<extended>(tc.start.node)));
}

// The grid: N_L by the eccentricity unless set, N_w as set.
SampleGrid ChooseGrid(const TesseralSettings& settings, double e) {
    SampleGrid grid;
    grid.samples = settings.samples ? settings.samples : (e < 0.3 ? 512 : 4096);
    grid.pericentres = settings.pericentres;
    return grid;
}

// The rates G_qm = (dE_q/dv) A_m on the grid points [begin, end) (see
// SampleRatesOnGrid for the layout), in the frame turned by Omega, where the
// node lies on x and the Earth at 0.
void SampleRates(const TesseralField& f, const HarmonicField& harmonics, const TesseralCorrection& tc,
                 const SampleGrid& grid, std::size_t begin, std::size_t end, std::vector<cplx>& rates) {
    const auto table = std::make_unique<HarmonicTable>();
    std::vector<std::array<cplx, 3>> A(f.order + 1);
    const int M1 = f.order + 1;
    const NonsingularElements& s = tc.start;
    for (std::size_t point = begin; point < end; ++point) {
        const std::size_t k = point / grid.samples, p = point % grid.samples;
        double ex = s.ex, ey = s.ey;
        if (grid.pericentres > 1) {
            const double w = TwoPi * double(k) / grid.pericentres;
            ex = tc.e * std::cos(w);
            ey = tc.e * std::sin(w);
        }
        const double E[6] = {s.a, ex, ey, s.i, 0.0, TwoPi * double(p) / grid.samples};
        double r[3], v[3], G[6][3];
        KeplerState(f.mu, E, r, v);
        ElementRatesPerAcceleration(f.mu, E, G);
        OrderAccelerations(f, harmonics, r, *table, A.data());
        for (int q = 0; q < 6; ++q)
            for (int m = 1; m <= f.order; ++m)
                rates[(std::size_t(q) * M1 + m) * grid.points() + point] =
                    G[q][0] * A[m][0] + G[q][1] * A[m][1] + G[q][2] * A[m][2];
    }
}

// The rates G_qm(L, w) on the grid, the points shared out among the threads:
// rates[(q * (order + 1) + m) * points + k * samples + p] at L_p = 2 pi p / N_L
// and w_k = 2 pi k / N_w (for N_w = 1 the reference's own pericentre).
std::vector<cplx> SampleRatesOnGrid(const TesseralField& field, const HarmonicField& harmonics,
                                    const TesseralCorrection& tc, const SampleGrid& grid, int threads) {
    const int M1 = field.order + 1;
    std::vector<cplx> rates(std::size_t(6) * M1 * grid.points());
    ParallelFor(grid.points(), static_cast<unsigned>(threads),
                [&](std::size_t begin, std::size_t end) { SampleRates(field, harmonics, tc, grid, begin, end, rates); },
                1);
    return rates;
}

// FFTW's planner keeps global state and is not thread-safe (fftw_execute is):
// planning and destroying plans are serialised over every correction built at
// once, as study builds them.
std::mutex& PlannerMutex() {
    static std::mutex m;
    return m;
}

// g_qmjk = (1/N) sum_{p,k} G_qm(L_p, w_k) e^(-i (j L_p + k w_k)), in place.
void FourierAnalyse(std::vector<cplx>& rates, const SampleGrid& grid, int howMany) {
    fftw_complex* data = reinterpret_cast<fftw_complex*>(rates.data());
    const int dims[2] = {grid.pericentres, grid.samples};
    const int dist = int(grid.points());
    fftw_plan plan;
    {
        const std::lock_guard<std::mutex> lock(PlannerMutex());
        plan = fftw_plan_many_dft(2, dims, howMany, data, nullptr, 1, dist, data, nullptr, 1, dist,
                                  FFTW_FORWARD, FFTW_ESTIMATE);
    }
    fftw_execute(plan);
    {
        const std::lock_guard<std::mutex> lock(PlannerMutex());
        fftw_destroy_plan(plan);
    }
    for (auto& z : rates) z /= double(grid.points());
}

// Harmonic index of FFT bin b of n.
inline int Harmonic(int b, int n) { return b < n / 2 ? b : b - n; }

// The start's own geometry: L and lambda of the osculating start minus those
// of the mean reference (the J2 short-period offsets, up to some 1e-3 rad),
// and, per term, the rate coefficient of a on the start's osculating ellipse
// (null: none).
struct StartShift {
    double L = 0, lambda = 0;
};
struct StartGeometry {
    const cplx* ga = nullptr;
    double shiftL = 0, shiftLambda = 0;
};

// The turning of the eccentricity vector at the pericentre rate, the part of
// K_qp (q, p = ex, ey) that the constant part of dE follows exactly as a
// rotation (TesseralElementCorrections) rather than as a secular term.
inline double Turning(const TesseralCorrection& tc, int q, int p) {
    if (q == 1 && p == 2) return -tc.ratePeri;
    if (q == 2 && p == 1) return tc.ratePeri;
    return 0;
}

// One term (j, k, m) integrated in closed form from the start, with the
// reference rates following the perturbed elements (the K_qp terms); false
// when it falls below the tolerance. Exactly resonant terms go to the
// polynomial part.
bool IntegrateTerm(TesseralCorrection& tc, const cplx g[6], const StartGeometry& own, int j, int k, int m,
                   const double K[6][6], double tolerance, TesseralSeriesTerm& term) {
    const NonsingularElements& s = tc.start;
    constexpr double resonant = 1e-13; // rad/s
    const double nu = j * tc.rateL + k * tc.ratePeri - m * tc.rateLambda;
    const double phi0 = j * s.L + k * tc.w0 - m * tc.lambda0;
    const cplx z0 = std::polar(1.0, phi0);
    if (std::fabs(nu) < resonant) {
        // Polynomial in t: dE_q = Re[g_q z0] t + sum_p K_qp Re[g_p z0] t^2/2.
        for (int q = 0; q < 6; ++q) {
            tc.secular[q] += std::real(g[q] * z0);
            for (int p = 0; p < 6; ++p) tc.quadratic[q] += 0.5 * (K[q][p] - Turning(tc, q, p)) * std::real(g[p] * z0);
        }
        return false;
    }
    const double n = std::sqrt(tc.mu / (s.a * s.a * s.a));
    const double kappa = -1.5 * n / s.a; // dn/da
    const double Lx[6] = {1, s.a, s.a, s.a, s.a, s.a}; // km per unit of each element
    double size = std::abs(g[0]) / std::fabs(nu) * (1 + std::fabs(kappa) * s.a / std::fabs(nu));
    for (int q = 1; q < 6; ++q) size = std::max(size, Lx[q] * std::abs(g[q]) / std::fabs(nu));
    if (size < tolerance) return false;
    const cplx inu(0, nu);
    cplx A[6], Adot[6];
    for (int q = 0; q < 6; ++q) {
        A[q] = g[q] / inu;
        Adot[q] = g[q];
    }
    // dE_q gets sum_p K_qp int_0^t dE_p dt, int_0^t dE_p dt = Re[A_p (z - z0)/(i nu) - A_p z0 t].
    for (int q = 0; q < 6; ++q)
        for (int p = 0; p < 6; ++p) {
            const double Kqp = K[q][p] - Turning(tc, q, p);
            if (Kqp == 0) continue;
            A[q] += Kqp * (g[p] / inu) / inu;
            Adot[q] += Kqp * (g[p] / inu);
            // The start offset of a of a term faster than the orbit, on the
            // start's own osculating ellipse at its own phase.
            if (p == 0 && own.ga && std::fabs(nu) > tc.rateL) {
                const cplx zs = std::polar(1.0, phi0 + j * own.shiftL - m * own.shiftLambda);
                tc.secular[q] -= Kqp * std::real((*own.ga / inu) * zs);
            } else {
                tc.secular[q] -= Kqp * std::real((g[p] / inu) * z0);
            }
        }
    const double w = tc.ratePeri;
    if (std::fabs(nu - w) > resonant && std::fabs(nu + w) > resonant) {
        // The eccentricity vector turning at w under the forcing Re[F z]:
        // z_e = dex + i dey = P z + Q conj(z) is divided exactly by i (nu - w)
        // and -i (nu + w).
        const cplx I(0, 1);
        const cplx P = (Adot[1] + I * Adot[2]) / 2.0, Q = (std::conj(Adot[1]) + I * std::conj(Adot[2])) / 2.0;
        const cplx Pp = P / cplx(0, nu - w), Qp = Q / cplx(0, -(nu + w));
        const cplx Rp = inu * Pp, Rq = -inu * Qp;
        A[1] = Pp + std::conj(Qp);
        A[2] = -I * (Pp - std::conj(Qp));
        Adot[1] = Rp + std::conj(Rq);
        Adot[2] = -I * (Rp - std::conj(Rq));
    }
    term.j = j;
    term.k = k;
    term.m = m;
    term.nu = nu;
    for (int q = 0; q < 6; ++q) {
        tc.constant[q] -= std::real(A[q] * z0);
        term.re[q] = A[q].real();
        term.im[q] = A[q].imag();
        term.rateRe[q] = Adot[q].real();
        term.rateIm[q] = Adot[q].imag();
    }
    return true;
}

// Every candidate term of the Fourier coefficients, integrated and cut.
void IntegrateTerms(TesseralCorrection& tc, const std::vector<cplx>& rates, const std::vector<cplx>& startRates,
                    const StartShift& shift, const SampleGrid& grid, int order, const double K[6][6],
                    double tolerance) {
    const int M1 = order + 1;
    for (int m = 1; m <= order; ++m)
        for (int kk = 0; kk < grid.pericentres; ++kk) {
            if (grid.pericentres > 1 && kk == grid.pericentres / 2) continue; // Nyquist in w
            const int k = grid.pericentres > 1 ? Harmonic(kk, grid.pericentres) : 0;
            for (int jj = 0; jj < grid.samples; ++jj) {
                if (jj == grid.samples / 2) continue; // the Nyquist harmonic in L is not resolved
                const int j = Harmonic(jj, grid.samples);
                ++tc.candidates;
                cplx g[6];
                const std::size_t bin = std::size_t(kk) * grid.samples + jj;
                for (int q = 0; q < 6; ++q) g[q] = rates[(std::size_t(q) * M1 + m) * grid.points() + bin];
                TesseralSeriesTerm term;
                StartGeometry own{nullptr, shift.L, shift.lambda};
                if (!startRates.empty()) own.ga = &startRates[std::size_t(m) * grid.points() + bin];
                if (!IntegrateTerm(tc, g, own, j, k, m, K, tolerance, term)) continue;
                tc.maxJ = std::max(tc.maxJ, std::abs(j));
                tc.maxK = std::max(tc.maxK, std::abs(k));
                tc.maxM = std::max(tc.maxM, m);
                tc.terms.push_back(term);
            }
        }
    // A constant forcing s of the turning eccentricity vector gives the steady
    // offset (-s_y, s_x)/w, from which the free part turns back.
    const double w = tc.ratePeri;
    if (std::fabs(w) > 1e-15) {
        tc.steady[0] = -tc.secular[2] / w;
        tc.steady[1] = tc.secular[1] / w;
        tc.constant[1] -= tc.steady[0];
        tc.constant[2] -= tc.steady[1];
        tc.secular[1] = tc.secular[2] = 0;
    }
}

} // namespace

TesseralCorrection MakeTesseralCorrection(const GravityModel& model, const EulerOrbit& orbit,
                                          const EulerAngles& angles, const Vector3& position,
                                          const Vector3& velocity, const TesseralSettings& settings) {
    const auto clockStart = std::chrono::steady_clock::now();
    CheckSettings(settings);
    TesseralCorrection tc;
    SetReferenceMotion(tc, model, orbit, angles, position, velocity, settings);
    const SampleGrid grid = ChooseGrid(settings, tc.e);
    tc.samples = grid.samples;
    tc.pericentres = grid.pericentres;
    const TesseralField field = MakeTesseralField(model, settings.degree, settings.order);
    int threads = settings.threads > 0 ? settings.threads : int(std::clamp(AvailableCores(), 1u, 8u));
    tc.threads = int(std::min<std::size_t>(threads, grid.points()));
    double K[6][6];
    RateSensitivities(tc, static_cast<double>(model.re), static_cast<double>(model.J[2]), K);
    if (field.any) {
        // The table of harmonics needs the orders up to order + 1 and the
        // degrees up to degree + 1, which a field of these bounds provides.
        const auto harmonics = TableField(model, field);
        std::vector<cplx> rates = SampleRatesOnGrid(field, *harmonics, tc, grid, tc.threads);
        FourierAnalyse(rates, grid, 6 * (field.order + 1));
        std::vector<cplx> startRates;
        StartShift shift;
        if (settings.meanEllipse) {
            // The start's own osculating ellipse, for the start offset of a.
            TesseralCorrection own = tc;
            own.start = OsculatingNonsingular(tc.mu, position, velocity);
            own.e = std::hypot(own.start.ex, own.start.ey);
            startRates = SampleRatesOnGrid(field, *harmonics, own, grid, tc.threads);
            FourierAnalyse(startRates, grid, 6 * (field.order + 1));
            shift.L = std::remainder(own.start.L - tc.start.L, TwoPi);
            shift.lambda = -std::remainder(own.start.node - tc.start.node, TwoPi);
        }
        IntegrateTerms(tc, rates, startRates, shift, grid, field.order, K, settings.tolerance);
    }
    tc.setupSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - clockStart).count();
    return tc;
}

namespace {

// The polynomial part of dE and of its rate at tau, with the turning of the
// eccentricity vector's start offset.
void PolynomialPart(const TesseralCorrection& tc, extended tau, double dE[6], double dEdot[6]) {
    const double td = static_cast<double>(tau);
    for (int q = 0; q < 6; ++q) {
        dE[q] = tc.constant[q] + (tc.secular[q] + tc.quadratic[q] * td) * td;
        if (dEdot) dEdot[q] = tc.secular[q] + 2 * tc.quadratic[q] * td;
    }
    const double turn = static_cast<double>(ReducedAngle(tc.ratePeri * tau));
    const double c = std::cos(turn), sn = std::sin(turn);
    const double cx = tc.constant[1], cy = tc.constant[2];
    dE[1] += cx * c - cy * sn - cx + tc.steady[0];
    dE[2] += cx * sn + cy * c - cy + tc.steady[1];
    if (dEdot) {
        dEdot[1] += -tc.ratePeri * (cx * sn + cy * c);
        dEdot[2] += tc.ratePeri * (cx * c - cy * sn);
    }
}

// e^(i j L), e^(i k w), e^(-i m lambda) at tau by powers of the unit numbers
// of the phases, in thread-local arrays: pL[-maxJ..maxJ], pW[-maxK..maxK],
// pM[0..maxM].
struct PhasePowers {
    const cplx* pL;
    const cplx* pW;
    const cplx* pM;
};
PhasePowers PowersAt(const TesseralCorrection& tc, extended tau) {
    const double L = static_cast<double>(ReducedAngle(tc.start.L + tc.rateL * tau));
    const double lam = static_cast<double>(ReducedAngle(tc.lambda0 + tc.rateLambda * tau));
    const double w = static_cast<double>(ReducedAngle(tc.w0 + tc.ratePeri * tau));
    thread_local std::vector<cplx> powL, powW, powM;
    powL.resize(2 * tc.maxJ + 1);
    powW.resize(2 * tc.maxK + 1);
    powM.resize(tc.maxM + 1);
    const cplx uL = std::polar(1.0, L), uW = std::polar(1.0, w), uM = std::polar(1.0, -lam);
    cplx* pL = powL.data() + tc.maxJ;
    cplx* pW = powW.data() + tc.maxK;
    pL[0] = 1;
    for (int j = 1; j <= tc.maxJ; ++j) {
        pL[j] = pL[j - 1] * uL;
        pL[-j] = std::conj(pL[j]);
    }
    pW[0] = 1;
    for (int k = 1; k <= tc.maxK; ++k) {
        pW[k] = pW[k - 1] * uW;
        pW[-k] = std::conj(pW[k]);
    }
    powM[0] = 1;
    for (int m = 1; m <= tc.maxM; ++m) powM[m] = powM[m - 1] * uM;
    return {pL, pW, powM.data()};
}

// The sum over the kept terms, added to dE (and to dEdot when Rates), in
// vectors of W lanes over the twelve coefficients (re then rateRe, im then
// rateIm: six without Rates): each lane does the scalar sum's operations in
// the scalar sum's order (a product of the coefficient of Re z, one of Im z,
// their difference, added to the lane), so the result is the same to the bit
// in every width; the widths only cut the instructions. -ffp-contract=off
// keeps the products and the differences apart also where the target has
// fused multiply-adds (AVX-512F: its code for this loop holds no vfmadd or
// vfmsub). The accumulators are named, not an array, so that they stay in
// registers. Pericentre: the terms carry a power of e^(i w) (a second complex
// product); without it the factor is 1 and is left out, which changes no bit.
typedef double Lanes4 __attribute__((vector_size(32)));
typedef double Lanes8 __attribute__((vector_size(64)));

// Always inlined into the functions of their width, and no vector passed or
// returned by value, so that none wider than SSE2's crosses a call.
template <typename V>
[[gnu::always_inline]] inline void Load(V& v, const double* c) {
    std::memcpy(&v, c, sizeof v);
}

template <typename V>
[[gnu::always_inline]] inline void Splat(V& v, double x) {
    for (std::size_t i = 0; i < sizeof v / sizeof x; ++i) v[i] = x;
}

// s += c_re zr - c_im zi over the lanes of V from the coefficients at re, im.
template <typename V>
[[gnu::always_inline]] inline void AddTerm(V& s, const double* re, const double* im, const V& zr, const V& zi) {
    V a, b;
    Load(a, re);
    Load(b, im);
    s += a * zr - b * zi;
}

template <typename V>
[[gnu::always_inline]] inline void Spill(const V& v, double* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = v[i];
}

// z of a term: the products as std::complex forms them for finite factors,
// without its test for infinities.
template <bool Pericentre>
[[gnu::always_inline]] inline void PhaseOf(const TesseralSeriesTerm& k, const PhasePowers& P, double& re, double& im) {
    cplx x = P.pL[k.j];
    if constexpr (Pericentre) {
        const cplx y = P.pW[k.k];
        x = cplx(x.real() * y.real() - x.imag() * y.imag(), x.real() * y.imag() + x.imag() * y.real());
    }
    const cplx w = P.pM[k.m];
    re = x.real() * w.real() - x.imag() * w.imag();
    im = x.real() * w.imag() + x.imag() * w.real();
}

// Two lanes: SSE2, every x86-64 processor.
template <bool Rates, bool Pericentre>
void SumTerms2(const TesseralCorrection& tc, const PhasePowers& P, double out[12]) {
    Lanes s0 = {}, s1 = {}, s2 = {}, d0 = {}, d1 = {}, d2 = {};
    for (const TesseralSeriesTerm& k : tc.terms) {
        double re, im;
        PhaseOf<Pericentre>(k, P, re, im);
        const Lanes zr = {re, re}, zi = {im, im};
        AddTerm(s0, k.re, k.im, zr, zi);
        AddTerm(s1, k.re + 2, k.im + 2, zr, zi);
        AddTerm(s2, k.re + 4, k.im + 4, zr, zi);
        if constexpr (Rates) {
            AddTerm(d0, k.rateRe, k.rateIm, zr, zi);
            AddTerm(d1, k.rateRe + 2, k.rateIm + 2, zr, zi);
            AddTerm(d2, k.rateRe + 4, k.rateIm + 4, zr, zi);
        }
    }
    Spill(s0, out, 2), Spill(s1, out + 2, 2), Spill(s2, out + 4, 2);
    if constexpr (Rates) Spill(d0, out + 6, 2), Spill(d1, out + 8, 2), Spill(d2, out + 10, 2);
}

// Four lanes: AVX (the positions in one and a half registers, with the rates
// in three).
template <bool Rates, bool Pericentre>
__attribute__((target("avx"))) void SumTerms4(const TesseralCorrection& tc, const PhasePowers& P,
                                              double out[12]) {
    Lanes4 a0 = {}, a1 = {}, a2 = {};
    Lanes s2 = {};
    for (const TesseralSeriesTerm& k : tc.terms) {
        double re, im;
        PhaseOf<Pericentre>(k, P, re, im);
        Lanes4 zr, zi;
        Splat(zr, re);
        Splat(zi, im);
        AddTerm(a0, k.re, k.im, zr, zi);
        if constexpr (Rates) {
            AddTerm(a1, k.re + 4, k.im + 4, zr, zi);
            AddTerm(a2, k.re + 8, k.im + 8, zr, zi);
        } else {
            const Lanes zr2 = {re, re}, zi2 = {im, im};
            AddTerm(s2, k.re + 4, k.im + 4, zr2, zi2);
        }
    }
    Spill(a0, out, 4);
    if constexpr (Rates) Spill(a1, out + 4, 4), Spill(a2, out + 8, 4);
    else Spill(s2, out + 4, 2);
}

// Eight lanes: AVX-512F (the rates' twelve lanes in one and a half
// registers; the positions alone as with four).
template <bool Pericentre>
__attribute__((target("avx512f"))) void SumTerms8(const TesseralCorrection& tc, const PhasePowers& P,
                                                  double out[12]) {
    Lanes8 a0 = {};
    Lanes4 a1 = {};
    for (const TesseralSeriesTerm& k : tc.terms) {
        double re, im;
        PhaseOf<Pericentre>(k, P, re, im);
        Lanes8 zr, zi;
        Lanes4 zr4, zi4;
        Splat(zr, re);
        Splat(zi, im);
        Splat(zr4, re);
        Splat(zi4, im);
        AddTerm(a0, k.re, k.im, zr, zi);
        AddTerm(a1, k.re + 8, k.im + 8, zr4, zi4);
    }
    Spill(a0, out, 8);
    Spill(a1, out + 8, 4);
}

bool HasAvx() { return __builtin_cpu_supports("avx"); }
bool HasAvx512() { return __builtin_cpu_supports("avx512f"); }

SumLanes Chosen(SumLanes lanes) {
    if (lanes == SumLanes::Widest) return HasAvx512() ? SumLanes::Eight : HasAvx() ? SumLanes::Four : SumLanes::Two;
    if (!ProcessorHasLanes(lanes)) throw Error(ErrorCode::InvalidArgument, "tesseral correction: this processor has no "
                                                                         "registers of that width for the sum");
    return lanes;
}

template <bool Rates, bool Pericentre>
void SumTerms(const TesseralCorrection& tc, const PhasePowers& P, SumLanes lanes, double out[12]) {
    switch (Chosen(lanes)) {
    case SumLanes::Eight:
        if constexpr (Rates) {
            SumTerms8<Pericentre>(tc, P, out);
            return;
        }
        [[fallthrough]];
    case SumLanes::Four: SumTerms4<Rates, Pericentre>(tc, P, out); return;
    default: SumTerms2<Rates, Pericentre>(tc, P, out); return;
    }
}

template <bool Rates>
void AddTerms(const TesseralCorrection& tc, extended tau, double dE[6], double dEdot[6],
              SumLanes lanes = SumLanes::Widest) {
    if (tc.terms.empty()) return;
    const PhasePowers P = PowersAt(tc, tau);
    double sum[12] = {};
    if (tc.maxK > 0)
        SumTerms<Rates, true>(tc, P, lanes, sum);
    else
        SumTerms<Rates, false>(tc, P, lanes, sum);
    for (int q = 0; q < 6; ++q) {
        dE[q] += sum[q];
        if constexpr (Rates) dEdot[q] += sum[6 + q];
    }
}

bool IsZero(const TesseralCorrection& tc) {
    bool none = tc.terms.empty();
    for (int q = 0; q < 6; ++q)
        none = none && tc.constant[q] == 0 && tc.secular[q] == 0 && tc.quadratic[q] == 0;
    return none;
}

// The reference elements E_ref(t) and their rates.
void ReferenceAt(const TesseralCorrection& tc, extended tau, double ref[6], double refRate[6]) {
    const double w = static_cast<double>(ReducedAngle(tc.w0 + tc.ratePeri * tau));
    const double node = static_cast<double>(ReducedAngle(tc.start.node + tc.rateNode * tau));
    const double L = static_cast<double>(ReducedAngle(tc.start.L + tc.rateL * tau));
    const double E[6] = {tc.start.a, tc.e * std::cos(w), tc.e * std::sin(w), tc.start.i, node, L};
    const double R[6] = {0, -tc.e * std::sin(w) * tc.ratePeri, tc.e * std::cos(w) * tc.ratePeri, 0,
                         tc.rateNode, tc.rateL};
    std::copy(E, E + 6, ref);
    std::copy(R, R + 6, refRate);
}

} // namespace

bool ProcessorHasLanes(SumLanes lanes) {
    switch (lanes) {
    case SumLanes::Four: return HasAvx();
    case SumLanes::Eight: return HasAvx512();
    default: return true;
    }
}

void TesseralElementCorrections(const TesseralCorrection& tc, extended t, double dE[6], double dEdot[6],
                                SumLanes lanes) {
    const extended tau = t - tc.startTime;
    PolynomialPart(tc, tau, dE, dEdot);
    if (dEdot)
        AddTerms<true>(tc, tau, dE, dEdot, lanes);
    else
        AddTerms<false>(tc, tau, dE, nullptr, lanes);
}

void TesseralPositionCorrectionAt(const TesseralCorrection& tc, extended t, Vector3& dr) {
    if (IsZero(tc)) { // no tesseral term at all: exactly zero, not a difference of equal states
        dr = {0, 0, 0};
        return;
    }
    const extended tau = t - tc.startTime;
    double dE[6];
    PolynomialPart(tc, tau, dE, nullptr);
    AddTerms<false>(tc, tau, dE, nullptr);
    double ref[6], refRate[6], cor[6];
    ReferenceAt(tc, tau, ref, refRate);
    for (int q = 0; q < 6; ++q) cor[q] = ref[q] + dE[q];
    double r1[3], v1[3], r0[3], v0[3];
    kepler::KeplerState(tc.mu, cor, r1, v1);
    kepler::KeplerState(tc.mu, ref, r0, v0);
    for (int c = 0; c < 3; ++c) dr[c] = static_cast<extended>(r1[c] - r0[c]);
}

void TesseralCorrectionAt(const TesseralCorrection& tc, extended t, Vector3& dr, Vector3& dv) {
    if (IsZero(tc)) { // no tesseral term at all: exactly zero, not a difference of equal states
        dr = {0, 0, 0};
        dv = {0, 0, 0};
        return;
    }
    double dE[6], dEdot[6];
    TesseralElementCorrections(tc, t, dE, dEdot);
    double ref[6], refRate[6], cor[6], corRate[6];
    ReferenceAt(tc, t - tc.startTime, ref, refRate);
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
