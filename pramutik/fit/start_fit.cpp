// The intermediate orbit's builder and the Levenberg-Marquardt fit of its start.
//
// Levenberg-Marquardt after More (1978): the columns of the Jacobian scaled to
// unit length (D, never shrinking), the damped step solved by a QR
// factorisation of [R; sqrt(lambda) I], lambda updated as Nielsen (1999).
//
// Convergence: at each Jacobian the Gauss-Newton step is computed. The fit
// has converged when
//  1. the step would move the fitted positions by less than 1e-11 km + 1e-6 rms
//     (root mean square of |dr| over the records) in the rms: the start is
//     then fixed to a millionth of the residual; or
//  2. the fit stands at the rounding level of the Jacobian: the sum of squares
//     fell by less than 1e-8 of itself over the last two iterations (two
//     accepted steps, or the last accepted one and one that found no lower
//     sum), or no step lowers it and the Gauss-Newton step could lower it by
//     at most (gn/rms)^2 <= 1e-8 of itself (a fit of residuals near the
//     positions' rounding: gn is a noise of some 1e-10 km); otherwise a fit
//     that finds no lower sum has not converged (NoDescent); and the
//     Gauss-Newton step is small against the
//     position noise, below 1e-3 rms. The forward-difference Jacobian carries
//     the rounding of the positions divided by the difference step (the
//     corrections computed in double bring some 1e-12 km), so the computed
//     step does not fall below a floor of about 1e-5 rms; a step of 1e-3 rms
//     could lower the sum by at most 1e-6 of itself, and one that realises less
//     than 1e-8 is that floor, not a descent still to come.
// In the full field the problem has large residuals, Gauss-Newton converges
// linearly (a factor of 50 to 100 per iteration); in the two-centre field,
// where the residuals are rounding, at once. A converged fit keeps its start.
// A real failure has a status (FitStatus) and a reason: a start parameter that
// does not move the positions, a rank-deficient Jacobian, no step that lowers
// the sum while the Gauss-Newton step is still large or the sum still
// falling, or maxIterations
// Jacobians without convergence.
//
// Jacobian by forward differences. Error analysis of the step h_j of unknown
// p_j: the computed position P(t) carries a rounding error eps ~ kappa u a n T
// at the end of a span of T seconds (u = 2^-64, a the semi-major axis, n the
// mean motion: the rounding of the frequencies grows linearly in the phase),
// and kappa ~ 10 measured for the construction and the conversions. The
// curvature comes from the phase, P ~ a cos(n t): d2P/dp^2 ~ a (1.5 n T/q_j)^2
// with q_j = |r0| for the position components and |v0| for the velocity ones.
// The forward difference errs by h |P''|/2 + 2 eps/h, least at
//   h_j = 2 sqrt(eps/|P''|) = (4/3) q_j sqrt(kappa u/(n T)),
// about 3e-7 km and 3e-10 km/s for a 7-day fit of a low orbit, with a relative
// error of the Jacobian of about sqrt(kappa u n T) ~ 1e-8: each iteration then
// gains some eight digits, and the solution itself does not depend on h.
// Positions on the fast path (fast_state.hpp) carry instead an error that does
// not grow with T, eps ~ 30 |r0| 2^-53; the same balance gives
//   h_j = (4/3) q_j sqrt(30 2^-53 |r0|/a)/(n T),
// about 8e-7 km for the same fit, and a Jacobian good to some 3e-8.
//
// Memory: the Jacobian (3 rows a record, 6 columns) is scaled and factored
// in its own storage, which is kept from one Jacobian to the next, and the
// trial steps' residuals are formed in that of the current residual: the fit
// holds 336 bytes a record (the factors 288, the residual 48; the records'
// phases are summed anew at each Jacobian from the node before them); the
// factorisation (FactorInPlace) and Q^T f (HeadOfQtF) take no copy of a
// column or of the residual. Both give the bits of Eigen's
// HouseholderQR and householderQ().adjoint() * f: compared bit for bit over
// every fit of the test suite and of compare on 10,081 and 100,801 records.
//
// The evaluations of one Jacobian (seven orbits at its nodes, or twelve on the
// Jacobian's own path) and of each
// trial step are spread over threads by records; every residual is computed
// the same way whatever the number of threads, so the result does not depend
// on it.
//
// The interpolated Jacobian (the error bound is in the header). The
// abscissa is the phase s, the angle swept by the records' positions: in it a
// column of an eccentric orbit has the compact spectrum of the true anomaly
// (the harmonics of 1/(1 + e cos f) fall as beta^k), where in time it would
// have that of the mean anomaly. The Lagrange weights of each record depend on
// the records alone and are formed anew at each Jacobian from the records'
// phases (nothing a record kept, where the weights took 256 bytes; some 60
// operations a record beside the interpolation's 300, and the phase's step,
// an arc tangent, summed anew from the node before the record in the order
// the nodes were chosen in, so that it has the same bits), as lambda_k prod_{q != k}
// (s - s_q) with lambda_k = 1/prod_{q != k} (s_k - s_q) once per window (the
// barycentric denominators); the columns at the nodes are the forward
// differences above, or central ones on the Jacobian's own path. The window
// is centred on the record's interval but for the 8 intervals at either end,
// where it holds the first or last 16 nodes. The interpolated column is
// sum_k w_k x_k, so an error of the columns at the nodes comes to the record
// at most multiplied by the Lebesgue constant sum_k |w_k|: 5.8 for evenly
// spaced nodes and the record in the middle interval, but it grows without
// bound when the window's nodes are unevenly spaced (16 records close
// together near an end beside wide interior spacings) or when the record is
// in an outer interval of an evenly spaced window (512). The node spacing
// therefore grows from Theta/4 at either end by a fifth of the phase to the
// nearer end up to Theta: computed for record spacings from Theta/2 to
// Theta/600 the Lebesgue constant stays below 13 and max |prod (s - s_k)|/16!
// below the middle-interval bound C16 Theta^16 of the header.
#include "pramutik/fit/start_fit.hpp"

#include <Eigen/Dense>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "pramutik/convert/conversion.hpp"
#include "pramutik/orbit/euler_orbit.hpp"
#include "pramutik/base/error.hpp"
#include "pramutik/base/threads.hpp"
#include "pramutik/convert/orbit_state.hpp"
#include "pramutik/base/vector3.hpp"

namespace pramutik {

namespace {

// A number in a reason for people: three significant digits (a threshold
// given in double, such as 0.3, then reads as it was written).
std::string ReasonNumber(extended x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3Lg", x);
    return text;
}

using Vec = Eigen::Matrix<extended, Eigen::Dynamic, 1>;
using Mat = Eigen::Matrix<extended, Eigen::Dynamic, Eigen::Dynamic>;
using Vec6 = Eigen::Matrix<extended, 6, 1>;

} // namespace

OrbitBuilder IntermediateOrbitBuilder(const OrbitConstants& k, Precision precision) {
    EulerOrbit constants;
    FillOrbitConstants(constants, k.mu, k.re, k.c, k.sigma);
    return [constants, precision](const StartState& start) -> PositionFunction {
        if (!std::isfinite(start.t0))
            throw Error(ErrorCode::InvalidArgument, "the start time " + ShowReal(start.t0) + " s is not finite");
        EulerAngles a0;
        auto orbit = std::make_shared<const EulerOrbit>(OrbitOfState(constants, {start.r, start.v}, a0));
        const extended t0 = start.t0;
        if (precision == Precision::fast) {
            auto fast = std::make_shared<const FastOrbit>(NarrowOrbit(*orbit));
            return [orbit, fast, t0, a0](extended t) {
                const EulerOrbit& o = *orbit;
                Vector3 r, v;
                FastElementsToState(*fast, (t - t0) * o.nL + a0.l, (t - t0) * o.nG + a0.g, (t - t0) * o.nH + a0.h,
                                    r, v);
                return r;
            };
        }
        return [orbit, t0, a0](extended t) {
            const EulerOrbit& o = *orbit;
            const extended l = (t - t0) * o.nL + a0.l;
            const extended g = (t - t0) * o.nG + a0.g;
            const extended h = (t - t0) * o.nH + a0.h;
            Vector3 r, v;
            ElementsToState(o, l, g, h, r, v);
            return r;
        };
    };
}

std::size_t RecordsWithinDays(std::span<const extended> t, extended days) {
    if (t.empty() || !(days > 0)) return t.size();
    // A microsecond of slack, so that a record at exactly D days is in.
    const extended end = t[0] + days * 86400.0L + 1e-6L;
    return static_cast<std::size_t>(std::upper_bound(t.begin(), t.end(), end) - t.begin());
}

namespace {

StartState StateOf(const Vec6& p, extended t0) {
    return {t0, {p(0), p(1), p(2)}, {p(3), p(4), p(5)}};
}

extended Rms(const Vec& f) { return std::sqrt(f.squaredNorm() / static_cast<extended>(f.size() / 3)); }


// Lagrange interpolation of the Jacobian's columns in the phase of the
// trajectory (see the derivation above): the records where the columns are
// evaluated and their phases; a record's phase, from which its window and
// weights are formed when the columns are interpolated, is summed anew from
// the node before it (the same sum, so the same bits: no memory a record,
// where the phases took 16 bytes and the weights 256).
struct JacobianNodes {
    static constexpr int window = 16;
    std::vector<std::size_t> nodes;   // records, increasing; all of them when not interpolated
    std::vector<extended> phase;      // per node: s (rad), when interpolated
    std::span<const Vector3> r;       // the records' positions, whose angles sum to the phase
    bool interpolated = false;
};

// The angle between consecutive positions a and b (rad), the phase's step.
extended PhaseStep(const Vector3& a, const Vector3& b) { return std::atan2(Norm(Cross(a, b)), Dot(a, b)); }

// The phase of every record: the sum of the angles between consecutive positions.
std::vector<extended> PhaseOfRecords(std::span<const Vector3> r) {
    std::vector<extended> s(r.size(), 0);
    for (std::size_t i = 1; i < r.size(); ++i) s[i] = s[i - 1] + PhaseStep(r[i - 1], r[i]);
    return s;
}

// The largest node spacing in phase (rad): 1.5/K, where the K-th harmonic of
// the true anomaly carries 1e-11 of a column, beta^K = 1e-11 with beta =
// e/(1 + sqrt(1 - e^2)), e from the range of the records' radii and at least
// the 2e-3 of the zonal short-period terms; at most 0.4 rad.
extended NodeSpacing(std::span<const Vector3> r) {
    extended rMin = Norm(r[0]), rMax = rMin;
    for (const Vector3& x : r) {
        rMin = std::min(rMin, Norm(x));
        rMax = std::max(rMax, Norm(x));
    }
    const extended e = std::min((rMax - rMin) / (rMax + rMin), 0.99L);
    const extended beta = std::max(e / (1 + std::sqrt(1 - e * e)), 2e-3L);
    const extended K = std::log(1e-11L) / std::log(beta);
    return std::min(1.5L / K, 0.4L);
}

JacobianNodes EveryRecord(std::size_t m) {
    JacobianNodes n;
    n.nodes.resize(m);
    for (std::size_t i = 0; i < m; ++i) n.nodes[i] = i;
    return n;
}

// Nodes no further apart in phase than the spacing theta in the middle, and
// closing up towards either end, theta/4 + d/5 at a phase d from the nearer
// end (see the derivation above); no interpolation when the records are
// themselves further apart than theta anywhere, or when it would not save half
// of the records.
JacobianNodes SelectNodes(std::span<const Vector3> r, JacobianRecords choice) {
    const std::size_t m = r.size();
    constexpr int W = JacobianNodes::window;
    if (choice == JacobianRecords::every || m < 4 * W) return EveryRecord(m);
    const std::vector<extended> s = PhaseOfRecords(r);
    const extended theta = NodeSpacing(r);
    for (std::size_t i = 1; i < m; ++i)
        if (!(s[i] - s[i - 1] <= theta)) return EveryRecord(m);
    JacobianNodes n;
    n.nodes.push_back(0);
    for (std::size_t i = 1; i + 1 < m; ++i) {
        // Record i is a node when the next one is further from the last node
        // than the spacing there.
        const extended d = std::max(std::min(s[n.nodes.back()], s[m - 1] - s[i + 1]), 0.0L);
        if (s[i + 1] - s[n.nodes.back()] > std::min(theta, theta / 4 + d / 5)) n.nodes.push_back(i);
    }
    n.nodes.push_back(m - 1);
    if (n.nodes.size() < 2 * W || 2 * n.nodes.size() > m) return EveryRecord(m);
    n.interpolated = true;
    n.phase.resize(n.nodes.size());
    for (std::size_t k = 0; k < n.nodes.size(); ++k) n.phase[k] = s[n.nodes[k]];
    n.r = r;
    return n;
}

// The window and the weights of the records [begin, end) (see the derivation
// above): for each record its window's first node (index into nodes) and its
// `window` weights, lambda_k = 1/prod_{q != k} (x_k - x_q) once per window,
// w_k = lambda_k prod_{q != k} (s - x_q) from both sides; the same numbers
// whatever the block.
struct RecordWeights {
    const JacobianNodes& n;
    std::size_t j = 0;                 // the node interval [nodes[j], nodes[j + 1]] that holds the record
    std::size_t window = SIZE_MAX;     // the window whose denominators lambda holds
    std::size_t at = 0;                // the record whose phase s is
    extended s = 0;
    extended x[JacobianNodes::window]{}, lambda[JacobianNodes::window]{};

    explicit RecordWeights(const JacobianNodes& nodes, std::size_t begin) : n(nodes) {
        // The last node at or before `begin`, at most the last but one.
        const auto above = std::upper_bound(n.nodes.begin(), n.nodes.end(), begin);
        j = std::min(static_cast<std::size_t>(above - n.nodes.begin()) - 1, n.nodes.size() - 2);
        at = n.nodes[j];
        s = n.phase[j];
    }

    // Record i (called with increasing i): its window's first node, and the weights into w.
    std::size_t At(std::size_t i, extended* w) {
        constexpr int W = JacobianNodes::window;
        while (j + 2 < n.nodes.size() && n.nodes[j + 1] <= i) ++j;
        const std::size_t a = std::min(j >= W / 2 - 1 ? j - (W / 2 - 1) : 0, n.nodes.size() - W);
        if (a != window) {
            window = a;
            for (int k = 0; k < W; ++k) x[k] = n.phase[a + static_cast<std::size_t>(k)];
            for (int k = 0; k < W; ++k) {
                extended d = 1;
                for (int q = 0; q < W; ++q)
                    if (q != k) d *= x[k] - x[q];
                lambda[k] = 1 / d;
            }
        }
        for (; at < i; ++at) s = s + PhaseStep(n.r[at], n.r[at + 1]);
        extended before[W + 1], after[W + 1];
        before[0] = after[W] = 1;
        for (int k = 0; k < W; ++k) before[k + 1] = before[k] * (s - x[k]);
        for (int k = W; k > 0; --k) after[k - 1] = after[k] * (s - x[k - 1]);
        for (int k = 0; k < W; ++k) w[k] = lambda[k] * before[k] * after[k + 1];
        return a;
    }
};

struct FitProblem {
    const OrbitBuilder& build;
    const OrbitBuilder& jacobianBuild; // the fit's builder when the settings give none
    bool ownJacobianPath;              // jacobianBuild is not the fit's builder
    std::span<const extended> t;
    std::span<const Vector3> r;
    extended t0;
    unsigned threads;
    JacobianNodes nodes;
    int evaluations = 0;

    FixedTerm fixed{}; // empty, or the fixed term at every record

    // Residuals (orbit minus trajectory) of the orbits at the given records,
    // one column per orbit, 3 rows per record; with the fixed term or without.
    Mat Residuals(const std::vector<PositionFunction>& orbits, std::span<const std::size_t> records,
                  bool withFixed) const {
        const std::size_t m = records.size();
        const bool add = withFixed && !fixed.empty();
        Mat f(static_cast<Eigen::Index>(3 * m), static_cast<Eigen::Index>(orbits.size()));
        ParallelFor(m, threads, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                for (std::size_t j = 0; j < orbits.size(); ++j) {
                    const std::size_t k = records[i];
                    Vector3 p = orbits[j](t[k]);
                    if (add) fixed.AddTo(k, p);
                    for (int c = 0; c < 3; ++c)
                        f(static_cast<Eigen::Index>(3 * i + c), static_cast<Eigen::Index>(j)) = p[c] - r[k][c];
                }
        });
        return f;
    }

    // The residual of the orbit through p, with the fixed term, at every
    // record, into f (resized to 3 rows a record; its memory reused), not
    // projected. Not counted as an evaluation.
    void RawResidualInto(const Vec6& p, Vec& f) const {
        const PositionFunction orbit = build(StateOf(p, t0));
        const bool add = !fixed.empty();
        f.resize(static_cast<Eigen::Index>(3 * t.size()));
        ParallelFor(t.size(), threads, [&](std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k < end; ++k) {
                Vector3 q = orbit(t[k]);
                if (add) fixed.AddTo(k, q);
                for (int c = 0; c < 3; ++c) f(static_cast<Eigen::Index>(3 * k + c)) = q[c] - r[k][c];
            }
        });
    }

    // The same, projected when there are estimated parameters (below).
    void ResidualInto(const Vec6& p, Vec& f) const {
        RawResidualInto(p, f);
        if (Q.cols() > 0) Project(f);
    }

    Vec Residual(const Vec6& p) {
        ++evaluations;
        Vec f;
        ResidualInto(p, f);
        return f;
    }

    // Variable projection (estimated parameters): Q, an orthonormal basis of
    // the parameters' columns (3 rows per record); no columns without them.
    Mat Q{};
    Mat rawJacobian{}; // the last Jacobian before its projection
    void Project(Vec& f) const { f -= Q * (Q.transpose() * f); }
    Vec RawResidual(const Vec6& p) {
        ++evaluations;
        Vec f;
        RawResidualInto(p, f);
        return f;
    }
};

// Difference steps of the six unknowns (see the derivation above): forward
// differences on the fit's own path, central ones on the Jacobian's own path.
Vec6 DifferenceSteps(const StartState& first, std::span<const extended> t, Precision precision, bool central) {
    const extended r = Norm(first.r);
    const extended v = Norm(first.v);
    // Angular rate of the first state, |r x v|/r^2, for the mean motion.
    const extended rate = Norm(Cross(first.r, first.v)) / (r * r);
    const extended phase = std::max(rate * (t.back() - t.front()), 1.0L);
    // Rounding of the positions: kappa u a n T on the extended path; on the
    // fast path 30 |r| 2^-53, not growing with the phase (a ~ |r| for the
    // step's purpose).
    constexpr extended kappa = 10;
    constexpr extended u = LDBL_EPSILON / 2;
    constexpr extended kappaFast = 30;
    constexpr extended uFast = 0x1p-53L;
    const bool fast = precision == Precision::fast;
    extended relative = 0;
    if (central)
        relative = std::cbrt(3 * (fast ? kappaFast * uFast : kappa * u * phase)) / (1.5L * phase);
    else
        relative = fast ? (4.0L / 3.0L) * std::sqrt(kappaFast * uFast) / phase
                        : (4.0L / 3.0L) * std::sqrt(kappa * u / phase);
    Vec6 steps;
    for (int j = 0; j < 3; ++j) steps(j) = relative * r;
    for (int j = 3; j < 6; ++j) steps(j) = relative * v;
    return steps;
}

// The six orbits of the forward differences, and the steps as represented.
std::vector<PositionFunction> ForwardOrbits(FitProblem& problem, const Vec6& p, const Vec6& steps, Vec6& h) {
    std::vector<PositionFunction> orbits;
    for (int j = 0; j < 6; ++j) {
        Vec6 q = p;
        q(j) = p(j) + steps(j);
        try {
            orbits.push_back(problem.jacobianBuild(StateOf(q, problem.t0)));
        } catch (const Error&) {
            // At the edge of the domain: step to the other side.
            q(j) = p(j) - steps(j);
            orbits.push_back(problem.jacobianBuild(StateOf(q, problem.t0)));
        }
        h(j) = q(j) - p(j);
        ++problem.evaluations;
    }
    return orbits;
}

// The twelve orbits of the central differences, p + h_j (the first six) and
// p - h_j; at the edge of the domain the side outside is p itself (a one-sided
// difference). width: the distance of the two sides as represented.
std::vector<PositionFunction> CentralOrbits(FitProblem& problem, const Vec6& p, const Vec6& steps, Vec6& width) {
    std::vector<PositionFunction> orbits(12);
    PositionFunction base;
    for (int j = 0; j < 6; ++j) {
        extended side[2];
        for (int k = 0; k < 2; ++k) {
            Vec6 q = p;
            q(j) = k == 0 ? p(j) + steps(j) : p(j) - steps(j);
            try {
                orbits[static_cast<std::size_t>(j + 6 * k)] = problem.jacobianBuild(StateOf(q, problem.t0));
            } catch (const Error&) {
                if (!base) base = problem.jacobianBuild(StateOf(p, problem.t0));
                q(j) = p(j);
                orbits[static_cast<std::size_t>(j + 6 * k)] = base;
            }
            side[k] = q(j);
            ++problem.evaluations;
        }
        width(j) = side[0] - side[1];
    }
    return orbits;
}

// The columns at every record from those at the nodes, into J (3 rows a
// record, 6 columns; its memory reused).
void InterpolatedColumns(const JacobianNodes& n, const Mat& atNodes, std::size_t m, unsigned threads, Mat& J) {
    constexpr int W = JacobianNodes::window;
    J.resize(static_cast<Eigen::Index>(3 * m), atNodes.cols());
    ParallelFor(m, threads, [&](std::size_t begin, std::size_t end) {
        RecordWeights weights(n, begin);
        extended w[W];
        for (std::size_t i = begin; i < end; ++i) {
            const std::size_t first = weights.At(i, w);
            for (Eigen::Index j = 0; j < atNodes.cols(); ++j) {
                const extended* x = atNodes.col(j).data() + 3 * first;
                extended a = 0, b = 0, c = 0;
                for (int k = 0; k < W; ++k) {
                    a += w[k] * x[3 * k];
                    b += w[k] * x[3 * k + 1];
                    c += w[k] * x[3 * k + 2];
                }
                extended* out = J.col(j).data();
                out[3 * i] = a;
                out[3 * i + 1] = b;
                out[3 * i + 2] = c;
            }
        }
    });
}

// The difference Jacobian at p, whose residual on the fit's path is f: forward
// differences from f on the fit's path, central ones on the Jacobian's own;
// into J (its memory reused).
void Jacobian(FitProblem& problem, const Vec6& p, const Vec& f, const Vec6& steps, Mat& J) {
    const std::vector<std::size_t>& nodes = problem.nodes.nodes;
    Vec6 h;
    Mat D;
    if (problem.ownJacobianPath) {
        D = problem.Residuals(CentralOrbits(problem, p, steps, h), nodes, false);
        for (int j = 0; j < 6; ++j) D.col(j) = (D.col(j) - D.col(j + 6)) / h(j);
    } else if (problem.Q.cols() > 0) {
        // Projected residuals: the differences from the residual itself.
        const Vec raw = problem.RawResidual(p);
        D = problem.Residuals(ForwardOrbits(problem, p, steps, h), nodes, true);
        for (int j = 0; j < 6; ++j)
            for (std::size_t i = 0; i < nodes.size(); ++i)
                for (Eigen::Index c = 0; c < 3; ++c) {
                    const auto row = static_cast<Eigen::Index>(3 * i) + c;
                    D(row, j) = (D(row, j) - raw(static_cast<Eigen::Index>(3 * nodes[i]) + c)) / h(j);
                }
    } else {
        D = problem.Residuals(ForwardOrbits(problem, p, steps, h), nodes, true);
        for (int j = 0; j < 6; ++j)
            for (std::size_t i = 0; i < nodes.size(); ++i)
                for (Eigen::Index c = 0; c < 3; ++c) {
                    const auto row = static_cast<Eigen::Index>(3 * i) + c;
                    D(row, j) = (D(row, j) - f(static_cast<Eigen::Index>(3 * nodes[i]) + c)) / h(j);
                }
    }
    D.conservativeResize(Eigen::NoChange, 6);
    if (problem.Q.cols() == 0) {
        if (problem.nodes.interpolated)
            InterpolatedColumns(problem.nodes, D, problem.t.size(), problem.threads, J);
        else
            J = std::move(D);
        return;
    }
    if (problem.nodes.interpolated)
        InterpolatedColumns(problem.nodes, D, problem.t.size(), problem.threads, problem.rawJacobian);
    else
        problem.rawJacobian = D;
    J = problem.rawJacobian - problem.Q * (problem.Q.transpose() * problem.rawJacobian);
}

// The Jacobian scaled by D (More's scaling) and factored in its own memory
// (the Householder vectors below R where J was): R and the first six
// components of Q^T f.
struct Linearisation {
    const Mat* factors = nullptr; // R on and above the diagonal, the Householder vectors below
    Vec tau;                      // the reflections' coefficients
    Mat R;
    Vec qtf;
    bool rankDeficient = false;
};

// Householder QR of A (columns 6, rows many more) in place, the numbers of
// Eigen's HouseholderQR (its unblocked factorisation, which it takes for six
// columns) without its copy of a column (a residual's memory) in each
// update: each column's reflection by Eigen's makeHouseholderInPlace, then
// applied to the columns right of it as Eigen applies it, the dot products
// by Eigen's product, the rows below the pivot updated as a - t_j (tau v_i).
void FactorInPlace(Mat& J, Vec& tau) {
    const Eigen::Index rows = J.rows(), cols = J.cols();
    Eigen::Block<Mat, Eigen::Dynamic, Eigen::Dynamic> A = J.block(0, 0, rows, cols);
    tau.resize(cols);
    Eigen::Matrix<extended, Eigen::Dynamic, 1> work(cols);
    for (Eigen::Index k = 0; k < cols; ++k) {
        const Eigen::Index remainingRows = rows - k, remainingCols = cols - k - 1;
        extended beta = 0;
        A.col(k).tail(remainingRows).makeHouseholderInPlace(tau.coeffRef(k), beta);
        A.coeffRef(k, k) = beta;
        auto C = A.bottomRightCorner(remainingRows, remainingCols);
        const auto essential = A.col(k).tail(remainingRows - 1);
        const extended t = tau(k);
        if (remainingCols == 0 || t == 0) continue;
        Eigen::Map<Eigen::Matrix<extended, 1, Eigen::Dynamic, Eigen::RowMajor>> tmp(work.data() + k + 1, remainingCols);
        auto bottom = C.bottomRows(remainingRows - 1);
        tmp.noalias() = essential.adjoint() * bottom;
        tmp += C.row(0);
        C.row(0) -= t * tmp;
        for (Eigen::Index j = 0; j < remainingCols; ++j) {
            const extended tj = tmp(j);
            for (Eigen::Index i = 0; i < remainingRows - 1; ++i)
                bottom.coeffRef(i, j) = bottom.coeff(i, j) - tj * (t * essential.coeff(i));
        }
    }
}

// The first six components of Q^T f for the factors qr (Householder vectors
// below the diagonal) and coefficients tau, the numbers of Eigen's
// householderQ().adjoint() * f without its copy of f (a residual's memory):
// the reflections H_0 .. H_5 in turn, each the dot product of its vector with
// the rows below its own in row order, plus its own row, then the update
// y - tau dot (its row) and y - dot (tau v_i) (the rows below, which are
// formed from f again for each reflection: some 21 updates a row where the
// copy takes 6); a reflection with tau = 0 is left out.
Vec HeadOfQtF(const Mat& qr, const Vec& tau, const Vec& f) {
    constexpr int K = 6;
    const Eigen::Index n = f.size();
    extended dot[K] = {};
    // Row i after the reflections before k.
    const auto rowBefore = [&](Eigen::Index i, int k) {
        extended y = f(i);
        for (int l = 0; l < k; ++l) {
            if (tau(l) == 0 || i < l) continue;
            y = i == l ? y - tau(l) * dot[l] : y - dot[l] * (tau(l) * qr(i, l));
        }
        return y;
    };
    for (int k = 0; k < K; ++k) {
        if (tau(k) == 0) continue;
        extended sum = qr(k + 1, k) * rowBefore(k + 1, k);
        for (Eigen::Index i = k + 2; i < n; ++i) sum = sum + qr(i, k) * rowBefore(i, k);
        dot[k] = sum + rowBefore(k, k);
    }
    Vec head(K); // of dynamic size: its norm sums in order, as the segment of Q^T f did
    for (int i = 0; i < K; ++i) head(i) = rowBefore(i, K);
    return head;
}

// Scales J by D and factors it in place into l; J holds the factors while l lives.
void Linearise(Mat& J, const Vec& f, const Vec6& D, std::optional<Linearisation>& l) {
    const Vec6 inverse = D.cwiseInverse();
    for (Eigen::Index j = 0; j < J.cols(); ++j) J.col(j) *= inverse(j);
    l.emplace();
    FactorInPlace(J, l->tau);
    l->factors = &J;
    l->R = J.topRows(6).triangularView<Eigen::Upper>();
    l->qtf = HeadOfQtF(J, l->tau, f);
    const extended rDiag = l->R.diagonal().cwiseAbs().maxCoeff();
    l->rankDeficient = !(l->R.diagonal().cwiseAbs().minCoeff() > 1e-14L * rDiag);
}

// |Q^T f| over the six columns: how far the Gauss-Newton step of this
// linearisation moves the positions of residual f, in total (km).
extended ProjectedChange(const Linearisation& l, const Vec& f) {
    return HeadOfQtF(*l.factors, l.tau, f).norm();
}

// The Levenberg-Marquardt iterate: the start p, its residual f and sum of
// squares S, the damping lambda and its growth nu, the column scales D.
struct Iterate {
    Vec6 p;
    Vec f;
    extended S = 0;
    extended lambda = 1e-9L;
    extended nu = 2;
    Vec6 D = Vec6::Zero();
};

// Damped steps from the linearisation until one lowers the sum of squares
// (Nielsen's update of lambda); false when lambda grows past 1e30 first. The
// trial residuals are formed in the memory of x.f, which holds the residual
// of the step taken, or when none was taken that of x.p once more (the same
// numbers, not counted as an evaluation).
bool TakeDampedStep(FitProblem& problem, const Linearisation& l, Iterate& x) {
    bool overwritten = false;
    for (;;) {
        Mat A(12, 6);
        A << l.R, Mat::Identity(6, 6) * std::sqrt(x.lambda);
        Vec b = Vec::Zero(12);
        b.head(6) = -l.qtf;
        const Vec y = A.householderQr().solve(b);
        const Vec6 q = x.p + y.cwiseQuotient(x.D);
        const extended predicted = l.qtf.squaredNorm() - (l.qtf + l.R * y).squaredNorm();
        bool inside = true;
        try {
            ++problem.evaluations;
            overwritten = true;
            problem.ResidualInto(q, x.f);
        } catch (const Error&) {
            inside = false; // a trial start outside the orbit's domain is a failed step
        }
        const extended Sq = inside ? x.f.squaredNorm() : x.S;
        const extended rho = predicted > 0 ? (x.S - Sq) / predicted : -1;
        if (inside && Sq < x.S && rho > 0) {
            x.p = q;
            x.S = Sq;
            const extended s = 2 * rho - 1;
            x.lambda *= std::max(1.0L / 3.0L, 1 - s * s * s);
            x.nu = 2;
            return true;
        }
        x.lambda *= x.nu;
        x.nu *= 2;
        if (x.lambda > 1e30L) {
            if (overwritten) problem.ResidualInto(x.p, x.f);
            return false;
        }
    }
}

void CheckFitInput(std::span<const extended> t, std::span<const Vector3> r) {
    if (t.size() != r.size())
        throw Error(ErrorCode::InvalidArgument, "the fit was given " + std::to_string(t.size()) + " times and " +
                                                    std::to_string(r.size()) + " positions");
    if (t.size() < 7)
        throw Error(ErrorCode::InvalidArgument,
                    "a fit of the six start parameters needs at least 7 records; the fit span holds " +
                        std::to_string(t.size()));
}

Vec6 UnknownsOf(const StartState& s) {
    Vec6 p;
    for (int j = 0; j < 3; ++j) {
        p(j) = s.r[j];
        p(j + 3) = s.v[j];
    }
    return p;
}

std::vector<Vector3> Differences(const Vec& f) {
    std::vector<Vector3> d(static_cast<std::size_t>(f.size() / 3));
    for (std::size_t i = 0; i < d.size(); ++i)
        for (Eigen::Index c = 0; c < 3; ++c) d[i][c] = f(static_cast<Eigen::Index>(3 * i) + c);
    return d;
}

// The convergence tests of the header on the Gauss-Newton change gn (km) at
// the current iterate; the relative fall of the sum over the last two
// iterations is `fall`.
bool GaussNewtonConverged(extended gn, extended rms) { return gn <= 1e-11L + 1e-6L * rms; }
bool AtRoundingLevel(extended gn, extended rms) { return gn <= 1e-3L * rms; }

// The sum of squares stands still: it fell by at most 1e-8 of itself (a NaN
// fall, before there were steps to measure it, does not stand still).
bool StandsStill(extended fall) { return fall <= 1e-8L; }

// Converged or ConvergedAtRounding, or nothing: the tests of the header on the
// Gauss-Newton change gn (km) at an iterate of the given rms (km), whose sum of
// squares fell by `fall` of itself over the last two accepted steps.
std::optional<FitStatus> ConvergenceOf(extended gn, extended rms, extended fall) {
    if (GaussNewtonConverged(gn, rms)) return FitStatus::Converged;
    if (StandsStill(fall) && AtRoundingLevel(gn, rms)) return FitStatus::ConvergedAtRounding;
    return std::nullopt;
}

void Finish(FitResult& result, const FitProblem& problem, const Iterate& x, const StartState& first,
            bool keepDifferences) {
    if (!result.converged() && result.failure.empty()) result.status = FitStatus::IterationLimit;
    result.evaluations = problem.evaluations;
    result.start = result.converged() ? StateOf(x.p, first.t0) : first;
    result.rms = result.converged() ? Rms(x.f) : result.rmsFirst;
    if (result.converged() && keepDifferences) result.fittedDifferences = Differences(x.f);
}

// One fit: the problem, the iterate and the result as the iterations fill it.
struct LevenbergMarquardt {
    const FitSettings& settings;
    FitProblem problem;
    Vec6 steps;
    extended sqrtM = 0;
    Iterate x{};
    FitResult result{};
    // The sum of squares at the first state and after every accepted step.
    std::vector<extended> sums{};
    // The last iteration's linearisation: the tests at a new iterate are made
    // with it first, its estimate counted five times (see the derivation
    // above), and a new Jacobian is formed only when they fail.
    std::optional<Linearisation> last{};
    // The Jacobian at the current start, then its factors (last's memory):
    // reused from one Jacobian to the next.
    Mat jacobian{};

    // The relative fall of the sum over the last two accepted steps; NaN
    // before there were two (no fall to judge standing still by).
    extended RecentFall() const {
        return sums.size() < 3 ? std::numeric_limits<extended>::quiet_NaN() : (sums[sums.size() - 3] - x.S) / x.S;
    }
    // The relative fall of the last accepted step; NaN before there was one.
    extended LastStepFall() const {
        return sums.size() < 2 ? std::numeric_limits<extended>::quiet_NaN() : (sums[sums.size() - 2] - x.S) / x.S;
    }

    void Report(int iteration, extended gn) {
        const FitIteration it{iteration, Rms(x.f), x.lambda, gn, problem.evaluations};
        result.history.push_back(it);
        if (settings.onIteration) settings.onIteration(it);
    }

    // Throws when the first state is outside the domain.
    void Start(const StartState& first) {
        x.p = UnknownsOf(first);
        x.f = problem.Residual(x.p);
        x.S = x.f.squaredNorm();
        sums = {x.S};
        result.records = problem.t.size();
        result.rmsFirst = Rms(x.f);
        if (settings.keepDifferences) result.firstDifferences = Differences(x.f);
        result.jacobianNodes = problem.nodes.nodes.size();
        Report(0, 0);
    }

    // false: the fit has ended.
    bool Fail(FitStatus status, std::string why) {
        result.status = status;
        result.failure = std::move(why);
        return false;
    }

    // fall: the relative fall of the sum over the last two iterations.
    bool Converge(FitStatus status, int iterations, extended gn, extended fall) {
        result.status = status;
        result.iterations = iterations;
        result.gaussNewton = gn;
        result.sumChange = fall;
        return false;
    }

    // Iteration `iteration`: the tests at the current start (with the last
    // Jacobian, then with a new one), then a damped step. false: the fit has
    // ended (converged or failed).
    bool Step(int iteration) {
        const extended rms = Rms(x.f);
        if (last && settings.reuseJacobian) {
            const extended gn = ProjectedChange(*last, x.f) / sqrtM;
            if (const auto status = ConvergenceOf(5 * gn, rms, RecentFall()))
                return Converge(*status, iteration - 1, gn, RecentFall());
        }
        last.reset(); // its factors are overwritten by the new Jacobian
        Jacobian(problem, x.p, x.f, steps, jacobian);
        for (int j = 0; j < 6; ++j) x.D(j) = std::max(x.D(j), jacobian.col(j).norm());
        if (!(x.D.minCoeff() > 0))
            return Fail(FitStatus::FrozenParameter, "a start parameter does not move the orbit's positions");
        Linearise(jacobian, x.f, x.D, last);
        const Linearisation& l = *last;
        if (l.rankDeficient)
            return Fail(FitStatus::RankDeficient,
                        "the records do not fix the six start parameters (rank-deficient Jacobian)");
        // The Gauss-Newton step moves the positions by the part of f in the
        // range of J, |Q^T f| in total.
        const extended gn = l.qtf.norm() / sqrtM;
        result.gaussNewton = gn;
        if (const auto status = ConvergenceOf(gn, rms, RecentFall()))
            return Converge(*status, iteration - 1, gn, RecentFall());
        if (!TakeDampedStep(problem, l, x)) {
            // No step lowers the sum: the rounding level only when the
            // Gauss-Newton step is small and the sum stood still over this
            // iteration and the last step (the last two iterations), or that
            // step could not lower it by more than standing still allows.
            const extended possible = (gn / rms) * (gn / rms);
            if (AtRoundingLevel(gn, rms) && (StandsStill(LastStepFall()) || StandsStill(possible))) {
                result.possibleFall = possible;
                return Converge(FitStatus::ConvergedAtRounding, iteration - 1, gn, LastStepFall());
            }
            result.iterations = iteration;
            return Fail(FitStatus::NoDescent, "no step lowers the sum of squares any more, while the Gauss-Newton step "
                                              "would move the positions by " + ShowReal(gn) + " km rms (rms " +
                                                  ShowReal(rms) + " km)");
        }
        sums.push_back(x.S);
        result.iterations = iteration;
        Report(iteration, gn);
        return true;
    }
};

} // namespace

const char* FitStatusName(FitStatus status) {
    switch (status) {
    case FitStatus::Converged: return "Converged";
    case FitStatus::ConvergedAtRounding: return "ConvergedAtRounding";
    case FitStatus::FrozenParameter: return "FrozenParameter";
    case FitStatus::RankDeficient: return "RankDeficient";
    case FitStatus::NoDescent: return "NoDescent";
    case FitStatus::IterationLimit: return "IterationLimit";
    }
    return "Unknown";
}

namespace {

// The columns of the parameters (3 rows per record), in the order given.
Mat ParameterMatrix(const std::vector<std::vector<Vector3>>& columns, std::size_t m) {
    Mat C(static_cast<Eigen::Index>(3 * m), static_cast<Eigen::Index>(columns.size()));
    for (std::size_t k = 0; k < columns.size(); ++k)
        for (std::size_t i = 0; i < m; ++i)
            for (int c = 0; c < 3; ++c)
                C(static_cast<Eigen::Index>(3 * i + static_cast<std::size_t>(c)), static_cast<Eigen::Index>(k)) =
                    columns[k][i][c];
    return C;
}

// Iterates the fit from its first state and finishes its result (the start,
// the rms and the differences, or why it did not converge).
void IterateFrom(LevenbergMarquardt& fit, const FitSettings& settings, const StartState& first) {
    fit.Start(first);
    for (int iteration = 1; iteration <= settings.maxIterations; ++iteration)
        if (!fit.Step(iteration)) break;
    FitResult& result = fit.result;
    if (!result.converged() && result.failure.empty())
        result.failure = "no convergence in " + std::to_string(settings.maxIterations) + " iterations";
    Finish(result, fit.problem, fit.x, first, settings.keepDifferences);
}

// The fit of the start and the parameters (note 3 of FitStartState):
// Levenberg-Marquardt on the projected residual, then the parameters, their
// covariance and the tests of resolution; a refused parameter is dropped and
// the fit made again with the rest.
FitResult FitWithParameters(const OrbitBuilder& build, std::span<const extended> t, std::span<const Vector3> r,
                            const StartState& first, const FitSettings& settings) {
    const std::size_t m = t.size(), P = settings.parameterColumns.size();
    for (const auto& column : settings.parameterColumns)
        if (column.size() != m)
            throw Error(ErrorCode::InvalidArgument, "a parameter's column has " + std::to_string(column.size()) +
                                                        " values for " + std::to_string(m) + " records");
    if (!settings.parameterScales.empty() && settings.parameterScales.size() != P)
        throw Error(ErrorCode::InvalidArgument, std::to_string(P) + " parameters and " +
                                                    std::to_string(settings.parameterScales.size()) + " scales given");
    auto scale = [&](std::size_t k) {
        return settings.parameterScales.empty() ? 1.0L : std::fabs(settings.parameterScales[k]);
    };
    const Mat C = ParameterMatrix(settings.parameterColumns, m);
    // A column that does not move the positions is refused before the fit.
    std::vector<EstimatedParameter> out(P);
    std::vector<std::size_t> kept;
    for (std::size_t k = 0; k < P; ++k)
        if (C.col(static_cast<Eigen::Index>(k)).norm() > 0)
            kept.push_back(k);
        else
            out[k].why = "it does not move the positions at these records";
    FitSettings inner = settings;
    inner.parameterColumns.clear();
    inner.parameterScales.clear();
    if (kept.size() < P) {
        // Again with the parameters that move the positions.
        for (std::size_t k : kept) {
            inner.parameterColumns.push_back(settings.parameterColumns[k]);
            inner.parameterScales.push_back(scale(k));
        }
        FitResult res = inner.parameterColumns.empty() ? FitStartState(build, t, r, first, inner)
                                                       : FitWithParameters(build, t, r, first, inner);
        for (std::size_t j = 0; j < kept.size(); ++j) out[kept[j]] = res.parameters[j];
        res.parameters = std::move(out);
        return res;
    }
    const bool own = static_cast<bool>(settings.jacobianBuild);
    LevenbergMarquardt fit{settings,
                           {build, own ? settings.jacobianBuild : build, own, t, r, first.t0, settings.threads,
                            SelectNodes(r, settings.jacobianRecords)},
                           DifferenceSteps(first, t, own ? settings.jacobianPrecision : settings.precision, own),
                           std::sqrt(static_cast<extended>(m))};
    fit.problem.fixed = settings.fixedTerm;
    const Eigen::HouseholderQR<Mat> qrC(C);
    fit.problem.Q = qrC.householderQ() * Mat::Identity(C.rows(), C.cols());
    IterateFrom(fit, settings, first);
    FitResult& result = fit.result;
    result.parameters = out;
    if (!result.converged() || fit.problem.rawJacobian.cols() != 6) {
        for (EstimatedParameter& e : result.parameters) e.why = "the fit did not converge";
        return std::move(result);
    }
    // The parameters: C p = -(raw residual) in least squares.
    const Vec raw = fit.problem.RawResidual(fit.x.p);
    const Mat R = qrC.matrixQR().topRows(C.cols()).triangularView<Eigen::Upper>();
    const Vec change = -R.triangularView<Eigen::Upper>().solve(fit.problem.Q.transpose() * raw);
    // Covariance of [start, parameters]: sigma0^2 (A^T A)^-1 with the columns
    // of A scaled to unit length (Ahat); (Ahat^T Ahat)^-1_kk = 1/sin^2 of the
    // angle of column k to the span of the others.
    const Eigen::Index n = 6 + C.cols();
    Mat A(C.rows(), n);
    A << fit.problem.rawJacobian, C;
    Vec norms(n);
    for (Eigen::Index j = 0; j < n; ++j) norms(j) = A.col(j).norm();
    const Mat Ahat = A * norms.cwiseInverse().asDiagonal();
    const Eigen::HouseholderQR<Mat> qrA(Ahat);
    const Mat RA = qrA.matrixQR().topRows(n).triangularView<Eigen::Upper>();
    const Mat Rinv = RA.triangularView<Eigen::Upper>().solve(Mat::Identity(n, n));
    const Mat cov = Rinv * Rinv.transpose();
    const extended dof = static_cast<extended>(3 * m) - static_cast<extended>(n);
    const extended sigma0 = std::sqrt(fit.x.f.squaredNorm() / std::max(dof, 1.0L));
    std::vector<std::size_t> refused;
    for (std::size_t k = 0; k < P; ++k) {
        const Eigen::Index i = 6 + static_cast<Eigen::Index>(k);
        EstimatedParameter& e = result.parameters[k];
        e.change = change(static_cast<Eigen::Index>(k));
        e.sigma = sigma0 * std::sqrt(cov(i, i)) / norms(i);
        e.independence = 1 / std::sqrt(cov(i, i));
        for (Eigen::Index j = 0; j < n; ++j)
            if (j != i) {
                const extended c = cov(i, j) / std::sqrt(cov(i, i) * cov(j, j));
                if (std::fabs(c) > std::fabs(e.correlation)) {
                    e.correlation = c;
                    e.correlatedWith = static_cast<int>(j);
                }
            }
        e.estimated = true;
        if (!(e.independence >= 1e-6L)) {
            e.why = "its position partials lie within " + ReasonNumber(e.independence) +
                    " of the span of the other unknowns': the records cannot tell it apart";
        } else if (e.sigma > settings.resolvedSigma * scale(k)) {
            e.why = "its formal sigma " + ReasonNumber(e.sigma) + " is above " +
                    ReasonNumber(settings.resolvedSigma) + " of its scale " + ReasonNumber(scale(k)) +
                    ": the records do not resolve it";
        }
        if (!e.why.empty()) {
            e.estimated = false;
            refused.push_back(k);
        }
    }
    if (refused.empty()) return std::move(result);
    // Again without the refused ones, which keep their statistics and reason.
    FitSettings again = settings;
    again.parameterColumns.clear();
    again.parameterScales.clear();
    std::vector<std::size_t> rest;
    for (std::size_t k = 0; k < P; ++k)
        if (std::find(refused.begin(), refused.end(), k) == refused.end()) {
            rest.push_back(k);
            again.parameterColumns.push_back(settings.parameterColumns[k]);
            again.parameterScales.push_back(scale(k));
        }
    FitResult res = again.parameterColumns.empty() ? FitStartState(build, t, r, first, again)
                                                   : FitWithParameters(build, t, r, first, again);
    std::vector<EstimatedParameter> all = result.parameters;
    for (std::size_t k : refused) all[k].change = 0;
    for (std::size_t j = 0; j < rest.size(); ++j) all[rest[j]] = res.parameters[j];
    res.parameters = std::move(all);
    return res;
}

} // namespace

FitResult FitStartState(const OrbitBuilder& build, std::span<const extended> t, std::span<const Vector3> r,
                        const StartState& first, const FitSettings& settings) {
    CheckFitInput(t, r);
    if (!settings.fixedTerm.empty() && settings.fixedTerm.size() != t.size())
        throw Error(ErrorCode::InvalidArgument, "the fit was given " + std::to_string(t.size()) + " records and " +
                                                    std::to_string(settings.fixedTerm.size()) + " values of its fixed term");
    if (!settings.parameterColumns.empty()) return FitWithParameters(build, t, r, first, settings);
    const bool own = static_cast<bool>(settings.jacobianBuild);
    LevenbergMarquardt fit{settings,
                           {build, own ? settings.jacobianBuild : build, own, t, r, first.t0, settings.threads,
                            SelectNodes(r, settings.jacobianRecords)},
                           DifferenceSteps(first, t, own ? settings.jacobianPrecision : settings.precision, own),
                           std::sqrt(static_cast<extended>(t.size()))};
    fit.problem.fixed = settings.fixedTerm;
    IterateFrom(fit, settings, first);
    FitResult& result = fit.result;
    return std::move(result);
}

} // namespace pramutik
