// The intermediate orbit's builder and the Levenberg-Marquardt fit of its start.
#include "pramutik/fit/start_fit.hpp"

#include <Eigen/Dense>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "pramutik/convert/conversion.hpp"
#include "pramutik/orbit/euler_orbit.hpp"
#include "pramutik/base/error.hpp"
#include "pramutik/base/threads.hpp"
#include "pramutik/convert/orbit_state.hpp"

namespace pramutik {

namespace {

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

void ParallelFor(std::size_t n, unsigned threads, const std::function<void(std::size_t, std::size_t)>& body) {
    if (threads == 0) threads = AvailableCores();
    // Blocks of at least 64 records: fewer threads for short spans.
    const std::size_t blocks = std::max<std::size_t>(1, std::min<std::size_t>(threads, n / 64));
    if (blocks == 1) {
        body(0, n);
        return;
    }
    std::exception_ptr failure;
    std::mutex guard;
    std::vector<std::thread> pool;
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t begin = n * b / blocks, end = n * (b + 1) / blocks;
        pool.emplace_back([&, begin, end] {
            try {
                body(begin, end);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(guard);
                if (!failure) failure = std::current_exception();
            }
        });
    }
    for (std::thread& th : pool) th.join();
    if (failure) std::rethrow_exception(failure);
}

namespace {

StartState StateOf(const Vec6& p, extended t0) {
    return {t0, {p(0), p(1), p(2)}, {p(3), p(4), p(5)}};
}

struct FitProblem {
    const OrbitBuilder& build;
    std::span<const extended> t;
    std::span<const Vector3> r;
    extended t0;
    unsigned threads;
    int evaluations = 0;

    // Residuals (orbit minus trajectory) of the orbits through the given starts,
    // one column per start, 3 rows per record.
    Mat Residuals(const std::vector<PositionFunction>& orbits) {
        const std::size_t m = t.size();
        Mat f(static_cast<Eigen::Index>(3 * m), static_cast<Eigen::Index>(orbits.size()));
        ParallelFor(m, threads, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                for (std::size_t j = 0; j < orbits.size(); ++j) {
                    const Vector3 p = orbits[j](t[i]);
                    for (int c = 0; c < 3; ++c)
                        f(static_cast<Eigen::Index>(3 * i + c), static_cast<Eigen::Index>(j)) = p[c] - r[i][c];
                }
        });
        return f;
    }

    Vec Residual(const Vec6& p) {
        ++evaluations;
        return Residuals({build(StateOf(p, t0))}).col(0);
    }
};

// Forward-difference steps of the six unknowns (see the header's error analysis).
Vec6 DifferenceSteps(const StartState& first, std::span<const extended> t, Precision precision) {
    const extended r = std::sqrt(first.r[0] * first.r[0] + first.r[1] * first.r[1] + first.r[2] * first.r[2]);
    const extended v = std::sqrt(first.v[0] * first.v[0] + first.v[1] * first.v[1] + first.v[2] * first.v[2]);
    // Angular rate of the first state, |r x v|/r^2, for the mean motion.
    const Vector3& a = first.r;
    const Vector3& b = first.v;
    const extended hx = a[1] * b[2] - a[2] * b[1], hy = a[2] * b[0] - a[0] * b[2], hz = a[0] * b[1] - a[1] * b[0];
    const extended rate = std::sqrt(hx * hx + hy * hy + hz * hz) / (r * r);
    const extended phase = std::max(rate * (t.back() - t.front()), 1.0L);
    constexpr extended kappa = 10;
    constexpr extended u = LDBL_EPSILON / 2;
    // The fast path's rounding, 30 |r| 2^-53, does not grow with the phase
    // (a ~ |r| for the step's purpose).
    constexpr extended kappaFast = 30;
    constexpr extended uFast = 0x1p-53L;
    const extended relative = precision == Precision::fast
                                  ? (4.0L / 3.0L) * std::sqrt(kappaFast * uFast) / phase
                                  : (4.0L / 3.0L) * std::sqrt(kappa * u / phase);
    Vec6 h;
    for (int j = 0; j < 3; ++j) h(j) = relative * r;
    for (int j = 3; j < 6; ++j) h(j) = relative * v;
    return h;
}

Mat Jacobian(FitProblem& problem, const Vec6& p, const Vec& f, const Vec6& steps) {
    std::vector<PositionFunction> orbits;
    Vec6 h;
    for (int j = 0; j < 6; ++j) {
        Vec6 q = p;
        q(j) = p(j) + steps(j);
        try {
            orbits.push_back(problem.build(StateOf(q, problem.t0)));
        } catch (const Error&) {
            // At the edge of the domain: step to the other side.
            q(j) = p(j) - steps(j);
            orbits.push_back(problem.build(StateOf(q, problem.t0)));
        }
        h(j) = q(j) - p(j); // the step as represented
        ++problem.evaluations;
    }
    Mat J = problem.Residuals(orbits);
    for (int j = 0; j < 6; ++j) J.col(j) = (J.col(j) - f) / h(j);
    return J;
}

extended Rms(const Vec& f) { return std::sqrt(f.squaredNorm() / static_cast<extended>(f.size() / 3)); }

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

FitResult FitStartState(const OrbitBuilder& build, std::span<const extended> t, std::span<const Vector3> r,
                        const StartState& first, const FitSettings& settings) {
    if (t.size() != r.size())
        throw Error(ErrorCode::InvalidArgument, "the fit was given " + std::to_string(t.size()) + " times and " +
                                                    std::to_string(r.size()) + " positions");
    if (t.size() < 7)
        throw Error(ErrorCode::InvalidArgument, "a fit of the six start parameters needs at least 7 records; the fit span holds " +
                           std::to_string(t.size()));
    FitProblem problem{build, t, r, first.t0, settings.threads};
    const std::size_t m = t.size();
    const extended sqrtM = std::sqrt(static_cast<extended>(m));

    Vec6 p;
    for (int j = 0; j < 3; ++j) {
        p(j) = first.r[j];
        p(j + 3) = first.v[j];
    }
    Vec f = problem.Residual(p); // throws when the first state is outside the domain
    extended S = f.squaredNorm();
    const Vec6 steps = DifferenceSteps(first, t, settings.precision);

    FitResult result;
    result.records = m;
    result.rmsFirst = Rms(f);
    auto report = [&](int iteration, extended lambda, extended gn) {
        FitIteration it{iteration, Rms(f), lambda, gn, problem.evaluations};
        result.history.push_back(it);
        if (settings.onIteration) settings.onIteration(it);
    };
    report(0, 0, 0);

    // Nearly Gauss-Newton from the start: over a fit span the positions depend
    // almost linearly on the start (the first step from the osculating state is
    // a few km); damping only comes in when a step fails.
    extended lambda = 1e-9L, nu = 2;
    Vec6 D = Vec6::Zero();
    // The sum of squares at the first state and after every accepted step.
    std::vector<extended> sums = {S};
    // The relative fall of the sum over the last two iterations (1 before there are two).
    auto recentFall = [&] { return sums.size() < 3 ? 1.0L : (sums[sums.size() - 3] - S) / S; };
    auto atRounding = [&](extended gn, extended rms) { return gn <= 1e-3L * rms; };
    auto converge = [&](FitStatus status, int iterations, extended gn) {
        result.converged = true;
        result.status = status;
        result.iterations = iterations;
        result.gaussNewton = gn;
        result.sumChange = recentFall();
    };
    for (int iteration = 1; iteration <= settings.maxIterations; ++iteration) {
        const Mat J = Jacobian(problem, p, f, steps);
        for (int j = 0; j < 6; ++j) D(j) = std::max(D(j), J.col(j).norm());
        if (!(D.minCoeff() > 0)) {
            result.status = FitStatus::FrozenParameter;
            result.failure = "a start parameter does not move the orbit's positions";
            break;
        }
        const Mat Js = J * D.cwiseInverse().asDiagonal();
        const Eigen::HouseholderQR<Mat> qr(Js);
        const Mat R = qr.matrixQR().topRows(6).triangularView<Eigen::Upper>();
        const Vec qtf = (qr.householderQ().adjoint() * f).head(6);
        const extended rDiag = R.diagonal().cwiseAbs().maxCoeff();
        if (!(R.diagonal().cwiseAbs().minCoeff() > 1e-14L * rDiag)) {
            result.status = FitStatus::RankDeficient;
            result.failure = "the records do not fix the six start parameters (rank-deficient Jacobian)";
            break;
        }
        // The Gauss-Newton step moves the positions by the part of f in the range
        // of J, |Q^T f| in total.
        const extended gn = qtf.norm() / sqrtM;
        const extended rms = Rms(f);
        result.gaussNewton = gn;
        if (gn <= 1e-11L + 1e-6L * rms) {
            converge(FitStatus::Converged, iteration - 1, gn);
            break;
        }
        if (recentFall() <= 1e-8L && atRounding(gn, rms)) {
            converge(FitStatus::ConvergedAtRounding, iteration - 1, gn);
            break;
        }
        bool accepted = false;
        while (!accepted) {
            Mat A(12, 6);
            A << R, Mat::Identity(6, 6) * std::sqrt(lambda);
            Vec b = Vec::Zero(12);
            b.head(6) = -qtf;
            const Vec y = A.householderQr().solve(b);
            const Vec6 delta = y.cwiseQuotient(D);
            const extended predicted = qtf.squaredNorm() - (qtf + R * y).squaredNorm();
            Vec6 q = p + delta;
            Vec fq;
            bool inside = true;
            try {
                fq = problem.Residual(q);
            } catch (const Error&) {
                inside = false;
            }
            const extended Sq = inside ? fq.squaredNorm() : S;
            const extended rho = predicted > 0 ? (S - Sq) / predicted : -1;
            if (inside && Sq < S && rho > 0) {
                p = q;
                f = fq;
                S = Sq;
                const extended s = 2 * rho - 1;
                lambda *= std::max(1.0L / 3.0L, 1 - s * s * s);
                nu = 2;
                accepted = true;
            } else {
                lambda *= nu;
                nu *= 2;
                if (lambda > 1e30L) break;
            }
        }
        if (!accepted) {
            if (atRounding(gn, rms)) {
                converge(FitStatus::ConvergedAtRounding, iteration - 1, gn);
                break;
            }
            result.status = FitStatus::NoDescent;
            result.failure = "no step lowers the sum of squares any more, while the Gauss-Newton step would move the "
                             "positions by " + ShowReal(gn) + " km rms (rms " + ShowReal(rms) + " km)";
            result.iterations = iteration;
            break;
        }
        sums.push_back(S);
        result.iterations = iteration;
        report(iteration, lambda, gn);
    }
    if (!result.converged && result.failure.empty()) {
        result.status = FitStatus::IterationLimit;
        result.failure = "no convergence in " + std::to_string(settings.maxIterations) + " iterations";
    }
    result.evaluations = problem.evaluations;
    result.start = result.converged ? StateOf(p, first.t0) : first;
    result.rms = result.converged ? Rms(f) : result.rmsFirst;
    return result;
}

} // namespace pramutik
