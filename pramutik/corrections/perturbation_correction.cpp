// The first-order correction by the variation of the orbit's constants.
//
// With x(t) = Psi(t; c) the corrected orbit through the constants c (its start
// state), the perturbed motion x'' = F(x) + a is written x(t) = Psi(t; c(t)):
// the osculating condition dPsi/dc c' = [0; a] gives
//     c'(s) = Phi(s)^-1 [0; a(s, Psi(s; c))],  Phi = dPsi/dc,
// and to first order in a, with c(t0) = x0,
//     delta x(t) = Psi(t; c(t)) - Psi(t; x0) = Phi(t) I(t),
//     I(t) = integral_{t0}^{t} Phi(s)^-1 [0; a(s)] ds,
// along the unperturbed orbit. The velocity part is delta v itself (the
// derivative of the position part is delta v as dI/dt has no position part
// in the image of Phi: Phi(t) dI/dt = [0; a]).
//
// Phi: central differences of the orbit through x0 +- h_j e_j, h_j chosen as
// the fit's central Jacobian chooses it (start_fit.cpp): the truncation
// h^2 |Psi'''|/6, |Psi'''| ~ a (1.5 n T/q)^3, against the rounding
// kappa u a n T / h, least at h/q = (3 kappa u phase)^(1/3)/(1.5 phase),
// phase = n T: some 1e-8 of |r0| and |v0| over a week of a low orbit, an
// error of Phi some 1e-10 of itself and a rounding noise of kappa u phase/(h/q)
// (1e-8 of it over 27 days of a GNSS orbit). The orbit of the differences is
// the corrected one with its zonal correction; the tesseral displacement's
// columns are added from its own series set up at starts moved by a wider
// step (TesseralStep): 1e-3/(1.5 n T) of |r0| and |v0|, at most 1e-4, so
// that the moved starts drift apart by 1e-3 rad in phase over the span. The
// kept terms of a series change with its start by their threshold, 1e-5 km,
// a jump that the wider step makes 1e-5 km/(2 h) of Phi (8e-6 at GEO over 7
// days, 8e-4 for 9 days of a low orbit; it would be 0.07 in the zonal
// step); the truncation, (1.5 n T h/q)^2/6 = 2e-7 of the tesseral
// displacement. A step of 1e-4 for 9 days of an 800 km orbit (a drift of
// 0.12 rad) put its fit's rms from 0.028 to 0.34 km.
// The tesseral columns make Phi that of the orbit along which the
// accelerations are taken. Without them, Phi of the zonal orbit met the
// accelerations along the orbit with its tesseral displacement, which
// drifts along the track (the tesseral potential at the start shifts the
// mean motion: 2.5 km a day for Lageos-2): Phi^-1 of one orbit against the
// acceleration at the place of the other projects the radial tide onto the
// along-track constants, an error growing as t^2 to t^3 (0.09 km over 7 days
// of Lageos-2's twin, 0.33 km over 5 days of Sentinel-3A's), and the
// coupling of the forces with the resonant terms was missing (a displacement
// of 75 km along a geostationary track moves it by 0.1 deg under the terms
// of order 2). The twins of the real orbits (70 x 70 field, 7 days;
// docs/real-orbits.md): Lageos-2 0.0985 -> 0.010 km, the BeiDou GEO C01
// 0.148 -> 0.026 km, the IGSO C06 0.099 -> 0.016 km.
//
// Phi^-1: the flow of a Hamiltonian field is symplectic, Phi^T J Phi = J, so
// Phi^-1 = -J Phi^T J and
//     Phi^-1 [0; a] = [-Phi_rv^T a; Phi_rr^T a]:
// only the position rows of Phi enter, and no inversion amplifies the
// differences' rounding (a Gaussian elimination would, by the condition of
// Phi, some (3 n T)^2: in a first version its noise alone split every panel
// to the shortest). The zonal-corrected map is symplectic to some 4e-4 in
// units of a and 1/n after 3 days of a low orbit (its drift); the exact
// two-centre flow was measured as the other choice, against numerical twins
// (tests/pramutik/corrections): 9.5e-5 against 1.2e-5 km over a day at 7000
// km (effect 0.135 km), equal at GPS (the first-order floor), 8.5e-5 against
// 1.6e-4 km for e = 0.5; a Newton step on the symplectic inverse brings the
// eccentric case to its floor (9.7e-5 km) but its rounding noise splits the
// panels to the shortest: the zonal map with the plain symplectic inverse is
// kept.
//
// Quadrature: on each panel [a, b] the integrand g = Phi^-1 [0; a] at the
// N + 1 Chebyshev extrema x_j = cos(pi j/N) is turned into its Chebyshev
// series (the discrete cosine transform of the first kind,
//     c_k = (2/N) sum'' g_j cos(pi j k/N), the end terms halved, c_0, c_N too),
// integrated term by term (int T_k = T_{k+1}/(2(k+1)) - T_{k-1}/(2(k-1)),
// int T_0 = T_1, int T_1 = T_2/4) to the indefinite integral from the panel's
// start, which is exact for the interpolant (Clenshaw-Curtis). The error is
// that of the interpolant, estimated by its tail |c_{N-2}| + |c_{N-1}| +
// |c_N| per component, less ten times Phi's rounding noise times the
// integrand's size (noise is no truncation), taken from the integrand with
// the zonal columns of Phi alone: the tesseral columns carry the roughness of
// the tesseral sums (some 1e-5 km between states 2 s apart at GEO, their
// threshold) divided by their step, which no panel resolves, and a tail
// taken with them split a 4-day geostationary correction in the 70 x 70 field
// into 1,877 panels (one in a 4 x 4 field into 65,000), for a displacement
// within 6e-7 km of that of the 33 panels taken now. The displacement's own
// tail (below) is likewise that of Phi's zonal columns: its roughness from
// the tesseral ones, 1e-5 km/(2 h) times the constants' change, some 2e-4 km
// over 8 days of a GPS orbit, split such panels to the shortest. An error dI of the constants shows at time T as
// |Phi(T) dI| <= (|dI_r| + |dI_v|/n)(1 + 3 n T): the along-track growth of a
// change of the semi-major axis. A panel is accepted when that bound of its
// integral's error is at most its share L/T of the tolerance, and when the
// tail of its displacement's series is below the tolerance; otherwise it is
// halved (down to the shortest panel), and the next panel may grow again by
// a factor of 2 up to the longest. A panel at the shortest length is
// accepted as it is: a jump of the acceleration (a hard-edged shadow) costs
// its size times that length; the conical shadow's penumbra and the
// atmosphere's table are continuous and converge by halving.
//
// Dense output: delta x at the nodes, Phi(t_j) (I(a) + F(t_j)), turned into
// its Chebyshev series on the panel; an evaluation is one binary search and
// 6 (1 + P) Clenshaw sums of N + 1 terms.
#include "pramutik/corrections/perturbation_correction.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <string>

#include "pramutik/base/error.hpp"
#include "pramutik/base/threads.hpp"
#include "pramutik/base/vector3.hpp"
#include "pramutik/convert/conversion.hpp"

namespace pramutik {

namespace {

using Matrix6 = std::array<std::array<extended, 6>, 6>;

// Phi of the orbit of the differences (its zonal correction).
Matrix6 ZonalColumnsAt(const StateJacobian& j, extended t) {
    Matrix6 phi{};
    for (int c = 0; c < 6; ++c) {
        const StateVector p = StateAt(j.sides[static_cast<std::size_t>(c)], t);
        const StateVector m = StateAt(j.sides[static_cast<std::size_t>(c + 6)], t);
        for (int i = 0; i < 3; ++i) {
            phi[i][c] = (p.position[i] - m.position[i]) / j.width[c];
            phi[i + 3][c] = (p.velocity[i] - m.velocity[i]) / j.width[c];
        }
    }
    return phi;
}

// The tesseral displacement's columns added to phi (none without them).
void AddTesseralColumns(const StateJacobian& j, extended t, Matrix6& phi) {
    if (j.tesseralSides.empty()) return;
    for (int c = 0; c < 6; ++c) {
        Vector3 rp, vp, rm, vm;
        TesseralCorrectionAt(*j.tesseralSides[static_cast<std::size_t>(c)], t, rp, vp);
        TesseralCorrectionAt(*j.tesseralSides[static_cast<std::size_t>(c + 6)], t, rm, vm);
        for (int i = 0; i < 3; ++i) {
            phi[i][c] += (rp[i] - rm[i]) / j.tesseralWidth[c];
            phi[i + 3][c] += (vp[i] - vm[i]) / j.tesseralWidth[c];
        }
    }
}

using Vector6 = std::array<extended, 6>;

Vector6 Times(const Matrix6& a, const Vector6& x) {
    Vector6 y{};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) y[i] += a[i][j] * x[j];
    return y;
}

// The Chebyshev series a_0 .. a_N (f = sum a_k T_k) of the values f_j at the
// extrema x_j = cos(pi j/N), j = 0..N; cosines[j*k mod 2N] = cos(pi j k/N).
void ChebyshevSeries(const extended* f, int stride, int N, const std::vector<extended>& cosines, extended* a) {
    for (int k = 0; k <= N; ++k) {
        extended s = 0;
        for (int j = 0; j <= N; ++j) {
            const extended w = (j == 0 || j == N) ? 0.5L : 1.0L;
            s += w * f[j * stride] * cosines[static_cast<std::size_t>((j * k) % (2 * N))];
        }
        a[k] = s * 2 / N * ((k == 0 || k == N) ? 0.5L : 1.0L);
    }
}

// Clenshaw's sum of a_0 .. a_N at x in [-1, 1].
extended Clenshaw(const extended* a, int N, extended x) {
    extended b1 = 0, b2 = 0;
    for (int k = N; k >= 1; --k) {
        const extended b = 2 * x * b1 - b2 + a[k];
        b2 = b1;
        b1 = b;
    }
    return x * b1 - b2 + a[0];
}

extended Tail(const extended* a, int N) { return std::fabs(a[N - 2]) + std::fabs(a[N - 1]) + std::fabs(a[N]); }

void CheckSettings(const PerturbationSettings& s, const Perturbation& f) {
    if (!(s.degree >= 4 && s.degree <= 64))
        throw Error(ErrorCode::InvalidArgument, "the panels' Chebyshev degree " + std::to_string(s.degree) +
                                                    " is outside 4..64");
    if (!(s.panelRevolutions > 0 && s.panelRevolutions <= 1) || !(s.tolerance > 0) || !(s.shortestPanel > 0) ||
        !std::isfinite(s.tolerance) || !std::isfinite(s.shortestPanel))
        throw Error(ErrorCode::InvalidArgument, "the panels' length, tolerance or shortest length is out of range "
                                                "(panel (0, 1] revolutions, the others positive and finite)");
    if (!f.typical.empty() && f.typical.size() != f.perUnit.size())
        throw Error(ErrorCode::InvalidArgument, std::to_string(f.perUnit.size()) + " parameters and " +
                                                    std::to_string(f.typical.size()) + " typical sizes given");
}

// One panel accepted: its ends and its series.
struct Panel {
    extended a = 0, b = 0;
    std::vector<extended> coefficients; // parts x 6 x (N + 1)
};

// The construction along one side of t0 (towards `end`).
struct Side {
    const StateJacobian& jacobian;
    const CorrectedOrbit& orbit;
    const std::vector<const AccelerationFunction*>& parts;
    const std::vector<extended>& weights; // of each part
    int N;
    extended n;      // rad/s, mean motion
    extended bound;  // the integrand's tail allowed, km/s (position part + velocity part / n)
    extended dxTolerance;
    extended phiNoise; // relative rounding noise of Phi's difference quotients, with a margin of 10
    unsigned threads;  // of the orbit's and Phi's evaluations at a panel's nodes
    std::vector<extended> cosines;
    long evaluations = 0;
    long splits = 0;

    // Tries the panel from `from` to `to` with the constants' variation I at
    // `from` (per part, 6). True and the panel and I at `to` when accepted.
    bool Try(extended from, extended to, std::vector<Vector6>& I, Panel& panel, bool mayFail) {
        const std::size_t P = parts.size();
        const int M = N + 1;
        const extended mid = (from + to) / 2, half = (to - from) / 2; // half < 0 going backwards
        // Node j at x_j = cos(pi j/N): t_j = mid + half x_j (x_0 = 1 is `to`).
        std::vector<Matrix6> phi(static_cast<std::size_t>(M)), phiZ(static_cast<std::size_t>(M));
        std::vector<extended> g(P * 6 * static_cast<std::size_t>(M)); // [part][component][node]
        // With the tesseral columns, the integrand with Phi's zonal columns
        // alone, whose tails judge the panel (see the top).
        const bool zonalTails = !jacobian.tesseralSides.empty();
        std::vector<extended> gz(zonalTails ? g.size() : 0);
        std::vector<extended> size(P, 0);                              // largest |g_r| + |g_v|/n
        std::vector<extended> at(static_cast<std::size_t>(M));
        std::vector<StateVector> states(at.size());
        for (int j = 0; j < M; ++j)
            at[static_cast<std::size_t>(j)] = j == 0 ? to : (j == N ? from : mid + half * cosines[static_cast<std::size_t>(j)]);
        // The orbit and Phi at the nodes, on `threads` (each node on its own:
        // the same bits on any number); the accelerations on this thread.
        ParallelFor(at.size(), threads, [&](std::size_t begin, std::size_t end) {
            for (std::size_t j = begin; j < end; ++j) {
                states[j] = StateAt(orbit, at[j]);
                phiZ[j] = ZonalColumnsAt(jacobian, at[j]);
                phi[j] = phiZ[j];
                AddTesseralColumns(jacobian, at[j], phi[j]);
            }
        }, 1);
        for (int j = 0; j < M; ++j) {
            const extended t = at[static_cast<std::size_t>(j)];
            const StateVector& s = states[static_cast<std::size_t>(j)];
            const Matrix6& z = phiZ[static_cast<std::size_t>(j)];
            const Matrix6& f = phi[static_cast<std::size_t>(j)];
            for (std::size_t p = 0; p < P; ++p) {
                const Vector3 acc = (*parts[p])(t, s.position, s.velocity);
                ++evaluations;
                if (!std::isfinite(acc[0]) || !std::isfinite(acc[1]) || !std::isfinite(acc[2]))
                    throw Error(ErrorCode::InvalidArgument, "a perturbing acceleration is not finite at t = " +
                                                                ShowReal(t) + " s");
                // Phi^-1 [0; a] = [-Phi_rv^T a; Phi_rr^T a] (Phi symplectic).
                for (int c = 0; c < 3; ++c) {
                    const extended gr = -(f[0][c + 3] * acc[0] + f[1][c + 3] * acc[1] + f[2][c + 3] * acc[2]);
                    const extended gv = f[0][c] * acc[0] + f[1][c] * acc[1] + f[2][c] * acc[2];
                    g[(p * 6 + static_cast<std::size_t>(c)) * M + j] = gr;
                    g[(p * 6 + static_cast<std::size_t>(c + 3)) * M + j] = gv;
                    if (zonalTails) {
                        gz[(p * 6 + static_cast<std::size_t>(c)) * M + j] =
                            -(z[0][c + 3] * acc[0] + z[1][c + 3] * acc[1] + z[2][c + 3] * acc[2]);
                        gz[(p * 6 + static_cast<std::size_t>(c + 3)) * M + j] =
                            z[0][c] * acc[0] + z[1][c] * acc[1] + z[2][c] * acc[2];
                    }
                    size[p] = std::max(size[p], std::fabs(gr) + std::fabs(gv) / n);
                }
            }
        }
        // Series of g, their tails, and the indefinite integrals from `from`.
        std::vector<extended> series(static_cast<std::size_t>(M)), F(static_cast<std::size_t>(M + 1));
        std::vector<extended> integral(P * 6 * static_cast<std::size_t>(M)); // at the nodes, from `from`
        extended error = 0;
        for (std::size_t p = 0; p < P; ++p) {
            extended tail[6];
            for (int c = 0; c < 6; ++c) {
                const std::size_t row = (p * 6 + static_cast<std::size_t>(c)) * M;
                if (zonalTails) {
                    ChebyshevSeries(&gz[row], 1, N, cosines, series.data());
                    tail[c] = Tail(series.data(), N);
                }
                ChebyshevSeries(&g[row], 1, N, cosines, series.data());
                if (!zonalTails) tail[c] = Tail(series.data(), N);
                // b_k = (a_{k-1} - a_{k+1})/(2k), b_1 = (2 a_0 - a_2)/2, up to degree N + 1.
                for (int k = 1; k <= N + 1; ++k) {
                    const extended prev = k == 1 ? 2 * series[0] : series[static_cast<std::size_t>(k - 1)];
                    const extended next = k + 1 <= N ? series[static_cast<std::size_t>(k + 1)] : 0;
                    F[static_cast<std::size_t>(k)] = (prev - next) / (2 * k);
                }
                // The value at x = -1 (the node N, `from`) is zero.
                extended atFrom = 0;
                for (int k = 1; k <= N + 1; ++k) atFrom += (k % 2 ? -1 : 1) * F[static_cast<std::size_t>(k)];
                F[0] = -atFrom;
                for (int j = 0; j < M; ++j) {
                    extended v = 0;
                    for (int k = 0; k <= N + 1; ++k)
                        v += F[static_cast<std::size_t>(k)] * cosines[static_cast<std::size_t>((j * k) % (2 * N))];
                    integral[row + static_cast<std::size_t>(j)] = half * v;
                }
            }
            // The tail beyond the rounding of Phi's differences (noise).
            const extended t = Norm({tail[0], tail[1], tail[2]}) + Norm({tail[3], tail[4], tail[5]}) / n;
            error += weights[p] * std::fabs(half) * 2 * std::max(t - phiNoise * size[p], 0.0L);
        }
        // The share of the panel: |2 half| bound.
        if (mayFail && error > std::fabs(2 * half) * bound) return false;
        // The displacement at the nodes and its series.
        panel.a = std::min(from, to);
        panel.b = std::max(from, to);
        panel.coefficients.assign(P * 6 * static_cast<std::size_t>(M), 0);
        // The displacement's tail, like the integrand's, with the zonal
        // columns of Phi alone.
        std::vector<extended> dx(6 * static_cast<std::size_t>(M)), dxZ(zonalTails ? 3 * static_cast<std::size_t>(M) : 0);
        extended dxTail = 0;
        for (std::size_t p = 0; p < P; ++p) {
            for (int j = 0; j < M; ++j) {
                Vector6 c;
                for (int k = 0; k < 6; ++k)
                    c[k] = I[p][k] + integral[(p * 6 + static_cast<std::size_t>(k)) * M + j];
                const Vector6 y = Times(phi[static_cast<std::size_t>(j)], c);
                for (int k = 0; k < 6; ++k) dx[static_cast<std::size_t>(k * M + j)] = y[k];
                if (zonalTails) {
                    const Vector6 yZ = Times(phiZ[static_cast<std::size_t>(j)], c);
                    for (int k = 0; k < 3; ++k) dxZ[static_cast<std::size_t>(k * M + j)] = yZ[k];
                }
            }
            for (int k = 0; k < 6; ++k) {
                extended* a = &panel.coefficients[(p * 6 + static_cast<std::size_t>(k)) * M];
                ChebyshevSeries(&dx[static_cast<std::size_t>(k * M)], 1, N, cosines, a);
                // Series in the panel's own variable, increasing from a to b:
                // going backwards x runs the other way, T_k(-x) = (-1)^k T_k(x).
                if (half < 0)
                    for (int q = 1; q <= N; q += 2) a[q] = -a[q];
                if (k < 3 && zonalTails) {
                    ChebyshevSeries(&dxZ[static_cast<std::size_t>(k * M)], 1, N, cosines, series.data());
                    dxTail = std::max(dxTail, weights[p] * Tail(series.data(), N));
                } else if (k < 3) {
                    dxTail = std::max(dxTail, weights[p] * Tail(a, N));
                }
            }
        }
        if (mayFail && dxTail > dxTolerance) return false;
        for (std::size_t p = 0; p < P; ++p)
            for (int k = 0; k < 6; ++k) I[p][k] += integral[(p * 6 + static_cast<std::size_t>(k)) * M];
        return true;
    }

    // The panels from t0 to end (either side), in the order made.
    std::vector<Panel> Run(extended t0, extended end, extended longest, extended shortest) {
        std::vector<Panel> panels;
        std::vector<Vector6> I(parts.size(), Vector6{});
        const extended sign = end >= t0 ? 1 : -1;
        extended at = t0, length = longest;
        while (sign * (end - at) > 0) {
            const extended left = sign * (end - at);
            // The last panel takes the rest when it is hardly longer.
            const extended L = left <= 1.001L * length ? left : length;
            const extended to = left <= 1.001L * length ? end : at + sign * L;
            Panel p;
            if (!Try(at, to, I, p, L / 2 >= shortest)) {
                ++splits;
                length = L / 2;
                continue;
            }
            panels.push_back(std::move(p));
            at = to;
            length = std::min(2 * L, longest);
        }
        return panels;
    }
};

// The orbit of Phi's differences: the corrected one with its zonal
// correction, without the tesseral one, on the extended path.
CorrectionSettings JacobianSettings(const CorrectionSettings& settings) {
    CorrectionSettings s = settings;
    if (s.corrections == Corrections::zonalTesseral) s.corrections = Corrections::zonal;
    s.precision = Precision::extended;
    return s;
}

} // namespace

StateJacobian MakeStateJacobian(const GravityModel& model, const StartState& start, const CorrectionSettings& settings,
                                extended span) {
    const CorrectionSettings s = JacobianSettings(settings);
    const extended r = Norm(start.r);
    const extended v = Norm(start.v);
    const extended rate = Norm(Cross(start.r, start.v)) / (r * r);
    const extended phase = std::max(rate * std::fabs(span), 1.0L);
    constexpr extended kappa = 10;
    constexpr extended u = LDBL_EPSILON / 2;
    const extended relative = std::cbrt(3 * kappa * u * phase) / (1.5L * phase);
    StateJacobian j;
    j.noise = kappa * u * phase / relative;
    j.sides.reserve(12);
    for (int side = 0; side < 2; ++side)
        for (int c = 0; c < 6; ++c) {
            StartState q = start;
            const extended h = relative * (c < 3 ? r : v);
            extended& x = c < 3 ? q.r[c] : q.v[c - 3];
            x = side == 0 ? x + h : x - h;
            j.sides.push_back(MakeCorrectedOrbit(model, q, s));
            if (side == 0)
                j.width[c] = x;
            else
                j.width[c] -= x;
        }
    if (settings.corrections != Corrections::zonalTesseral) return j;
    // The tesseral displacement's own columns, from its series set up at
    // starts moved by a wider step (its kept terms change with the start by
    // their threshold, which the wide step makes small against the step).
    CorrectionSettings t = settings;
    t.precision = Precision::extended;
    t.dense = DenseOutput::none;
    // A start at the edge of the tesseral series' domain (e near 0.95, the
    // pericentre near the Earth) may have a moved start outside it: Phi is
    // then that of the zonal orbit alone, as the correction says.
    j.tesseralSides.resize(12);
    try {
        for (int side = 0; side < 2; ++side)
            for (int c = 0; c < 6; ++c) {
                StartState q = start;
                const extended h = TesseralStep(phase) * (c < 3 ? r : v);
                extended& x = c < 3 ? q.r[c] : q.v[c - 3];
                x = side == 0 ? x + h : x - h;
                j.tesseralSides[static_cast<std::size_t>(6 * side + c)] = MakeCorrectedOrbit(model, q, t).tesseral;
                if (side == 0)
                    j.tesseralWidth[c] = x;
                else
                    j.tesseralWidth[c] -= x;
            }
    } catch (const Error&) {
        j.tesseralSides.clear();
    }
    return j;
}

std::array<std::array<extended, 6>, 6> StateJacobianAt(const StateJacobian& j, extended t) {
    Matrix6 phi = ZonalColumnsAt(j, t);
    AddTesseralColumns(j, t, phi);
    return phi;
}

PerturbationCorrection MakePerturbationCorrection(const GravityModel& model, const StartState& start,
                                                  const CorrectionSettings& settings, const CorrectedOrbit& orbit,
                                                  const Perturbation& forces, extended tBegin, extended tEnd,
                                                  const PerturbationSettings& s) {
    CheckSettings(s, forces);
    if (!std::isfinite(tBegin) || !std::isfinite(tEnd) || !std::isfinite(start.t0) || !(tBegin <= start.t0) ||
        !(start.t0 <= tEnd))
        throw Error(ErrorCode::InvalidArgument, "the correction's span " + ShowReal(tBegin) + " to " + ShowReal(tEnd) +
                                                    " s does not hold its start " + ShowReal(start.t0) + " s");
    const AccelerationFunction none = [](extended, const Vector3&, const Vector3&) { return Vector3{}; };
    std::vector<const AccelerationFunction*> parts{forces.fixed ? &forces.fixed : &none};
    std::vector<extended> weights{1};
    for (std::size_t k = 0; k < forces.perUnit.size(); ++k) {
        if (!forces.perUnit[k])
            throw Error(ErrorCode::InvalidArgument, "parameter " + std::to_string(k) + " has no acceleration");
        parts.push_back(&forces.perUnit[k]);
        weights.push_back(forces.typical.empty() ? 1.0L : std::fabs(forces.typical[k]));
    }
    const extended T = std::max(tEnd - start.t0, start.t0 - tBegin);
    const StateJacobian jacobian = MakeStateJacobian(model, start, settings, T);
    const extended n = orbit.zonal.orbit.nL;
    const extended period = 2 * std::numbers::pi_v<extended> / n;
    const int N = s.degree;
    Side side{jacobian, orbit, parts, weights, N, n,
              s.tolerance / (std::max(T, 1.0L) * (1 + 3 * n * T)), s.tolerance / 10, 10 * jacobian.noise, s.threads, {}};
    side.cosines.resize(static_cast<std::size_t>(2 * N));
    for (int q = 0; q < 2 * N; ++q)
        side.cosines[static_cast<std::size_t>(q)] = std::cos(std::numbers::pi_v<extended> * q / N);
    const extended longest = s.panelRevolutions * period;
    std::vector<Panel> before = side.Run(start.t0, tBegin, longest, s.shortestPanel);
    std::vector<Panel> after = side.Run(start.t0, tEnd, longest, s.shortestPanel);
    PerturbationCorrection c;
    c.t0 = start.t0;
    c.degree = N;
    c.parts = static_cast<int>(parts.size());
    c.evaluations = side.evaluations;
    c.tesseralColumns = !jacobian.tesseralSides.empty();
    c.splits = side.splits;
    std::reverse(before.begin(), before.end());
    before.insert(before.end(), std::make_move_iterator(after.begin()), std::make_move_iterator(after.end()));
    if (before.empty()) {
        // A span of one instant: one panel of zero displacement.
        Panel p;
        p.a = p.b = start.t0;
        p.coefficients.assign(parts.size() * 6 * static_cast<std::size_t>(N + 1), 0);
        before.push_back(std::move(p));
    }
    c.edges.push_back(before.front().a);
    for (const Panel& p : before) {
        c.edges.push_back(p.b);
        c.coefficients.insert(c.coefficients.end(), p.coefficients.begin(), p.coefficients.end());
    }
    return c;
}

void PerturbationPartAt(const PerturbationCorrection& c, int part, extended t, Vector3& dr, Vector3& dv) {
    if (part < 0 || part >= c.parts)
        throw Error(ErrorCode::InvalidArgument, "the correction has no part " + std::to_string(part));
    if (!(t >= c.edges.front() && t <= c.edges.back()))
        throw Error(ErrorCode::InvalidArgument, "t = " + ShowReal(t) + " s is outside the correction's span " +
                                                    ShowReal(c.edges.front()) + " to " + ShowReal(c.edges.back()) +
                                                    " s");
    const std::size_t panels = c.edges.size() - 1;
    std::size_t i = static_cast<std::size_t>(std::upper_bound(c.edges.begin(), c.edges.end(), t) - c.edges.begin());
    i = std::min(std::max<std::size_t>(i, 1), panels) - 1;
    const extended a = c.edges[i], b = c.edges[i + 1];
    const extended x = b > a ? std::clamp((2 * t - a - b) / (b - a), -1.0L, 1.0L) : 0;
    const std::size_t M = static_cast<std::size_t>(c.degree + 1);
    const extended* base = &c.coefficients[((i * static_cast<std::size_t>(c.parts) + static_cast<std::size_t>(part)) * 6) * M];
    for (int k = 0; k < 3; ++k) {
        dr[k] = Clenshaw(base + static_cast<std::size_t>(k) * M, c.degree, x);
        dv[k] = Clenshaw(base + static_cast<std::size_t>(k + 3) * M, c.degree, x);
    }
}

void PerturbationCorrectionAt(const PerturbationCorrection& c, std::span<const extended> p, extended t, Vector3& dr,
                              Vector3& dv) {
    if (static_cast<int>(p.size()) != c.parts - 1)
        throw Error(ErrorCode::InvalidArgument, "the correction has " + std::to_string(c.parts - 1) +
                                                    " parameters; " + std::to_string(p.size()) + " given");
    PerturbationPartAt(c, 0, t, dr, dv);
    for (int k = 1; k < c.parts; ++k) {
        Vector3 r, v;
        PerturbationPartAt(c, k, t, r, v);
        for (int q = 0; q < 3; ++q) {
            dr[q] += p[static_cast<std::size_t>(k - 1)] * r[q];
            dv[q] += p[static_cast<std::size_t>(k - 1)] * v[q];
        }
    }
}

} // namespace pramutik
