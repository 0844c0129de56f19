// The fit of the start and the RTN residuals: the exact two-centre case, where
// the fit must find the first state again from a start kilometres away, a fit
// stopped before convergence, and the RTN parts on states of known geometry.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>
#include <cstdint>

#include "tests/support/cpu_mask.hpp"
#include "tests/support/extended_compare.hpp"
#include "tests/tools/compare/compare_fixtures.hpp"
#include "pramutik/base/error.hpp"

using namespace compare_test;

namespace {

// In the field of the two fixed centres the intermediate orbit is the exact
// solution: the trajectory of integrate (errors some 1e-11 km) is the orbit of
// its first state, so the least-squares start is that state, and both starts
// follow the trajectory to the integration's accuracy for 7 days (100 turns).
TEST(StartFit, TwoCentreTrajectoryIsFittedByItsFirstState) {
    TempFolder folder;
    const std::string rgp = Integrate(folder, "tc.rgp", {"--field", "two-centre", "--step", "600"});
    const Trajectory tr = ReadTrajectory(rgp);
    ASSERT_EQ(tr.t.size(), 1009u);
    const Comparison c = CompareWithOrbit(ModelBuilder(), tr.t, tr.r, tr.v);
    ASSERT_TRUE(c.fit.converged()) << c.fit.failure;
    EXPECT_LT(Largest(c.fromFirst, &RtnResidual::dr), 1e-10L);
    EXPECT_LT(Largest(c.fitted, &RtnResidual::dr), 1e-10L);

    // From a start 2 km and 1 m/s off, Levenberg-Marquardt must come back.
    StartState guess = c.first;
    guess.r[0] += 1.2L;
    guess.r[2] -= 1.6L;
    guess.v[1] += 1e-3L;
    const FitResult fit = FitStartState(ModelBuilder(), tr.t, tr.r, guess);
    ASSERT_TRUE(fit.converged()) << fit.failure;
    EXPECT_GE(fit.iterations, 2);
    EXPECT_GT(fit.rmsFirst, 10.0L);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EXT_NEAR(fit.start.r[j], c.first.r[j], 1e-9L);
        EXPECT_EXT_NEAR(fit.start.v[j], c.first.v[j], 1e-12L);
    }
    EXPECT_LT(fit.rms, 1e-10L);
    // The history falls from the guess to the rounding level.
    ASSERT_GE(fit.history.size(), 2u);
    for (std::size_t k = 1; k < fit.history.size(); ++k) EXPECT_LT(fit.history[k].rms, fit.history[k - 1].rms);
}

// The fit and the residuals on the fast path (fast_state.hpp) against the
// extended path, on a day of test orbit 1 in the zonal field J2..J8 (residuals
// of some 0.1 km): the fit finds the same minimum to its own resolution (the
// Gauss-Newton change it stops at, 1e-6 of the rms, moves the start by far
// less than 1e-6 km), the same rms, and the residuals of one start on the two
// paths differ by the fast path's rounding, some 1e-11 km (bound 1e-9 km).
TEST(StartFit, FastPathFindsTheSameStartAndResiduals) {
    TempFolder folder;
    const Trajectory tr =
        ReadTrajectory(Integrate(folder, "z.rgp", {"--field", "zonal", "--degree", "8", "--days", "1", "--step", "120"}));
    const OrbitConstants k = ReadOrbitConstants(ModelFile);
    const Comparison exact = CompareWithOrbit(IntermediateOrbitBuilder(k, Precision::extended), tr.t, tr.r, tr.v);
    ComparisonSettings settings;
    settings.fit.precision = Precision::fast;
    const Comparison fast = CompareWithOrbit(IntermediateOrbitBuilder(k, Precision::fast), tr.t, tr.r, tr.v, settings);
    ASSERT_TRUE(exact.fit.converged() && fast.fit.converged()) << exact.fit.failure << fast.fit.failure;
    EXPECT_EQ(fast.fit.iterations, exact.fit.iterations);
    EXPECT_GT(exact.fit.rms, 1e-2L);
    EXPECT_EXT_REL(fast.fit.rms, exact.fit.rms, 1e-9L);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EXT_NEAR(fast.fit.start.r[j], exact.fit.start.r[j], 1e-7L);
        EXPECT_EXT_NEAR(fast.fit.start.v[j], exact.fit.start.v[j], 1e-10L);
    }
    // The same start on both paths: the reported residuals of the first state.
    extended largest = 0;
    for (std::size_t i = 0; i < tr.t.size(); ++i)
        largest = std::fmax(largest, std::fabs(fast.fromFirst[i].dr - exact.fromFirst[i].dr));
    EXPECT_LT(largest, 1e-9L);
    EXPECT_GT(largest, 0); // the fast path was taken

    // The residuals on another path than the fit's: the fit's start unchanged
    // to the bit, the residuals those of the fast path.
    ComparisonSettings mixed;
    mixed.residualBuild = IntermediateOrbitBuilder(k, Precision::fast);
    const Comparison m = CompareWithOrbit(IntermediateOrbitBuilder(k, Precision::extended), tr.t, tr.r, tr.v, mixed);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(m.fit.start.r[j], exact.fit.start.r[j]);
    for (std::size_t i = 0; i < tr.t.size(); ++i) ASSERT_EQ(m.fromFirst[i].dr, fast.fromFirst[i].dr) << i;
}

// The cheaper Jacobian (central differences on the fast path, at nodes in the
// phase and interpolated) against the plain forward differences at every
// record on the extended path, on one or two days in the zonal field J2..J8
// (residuals of some 0.1 km): test orbit 1 (e = 0.001, interpolated with the
// widest spacing), 4 (e = 0.1, a spacing narrowed by its harmonics) and 6
// (e = 0.7, residuals 0.007 km: its records near pericentre are further apart than the spacing, so
// every record is a node). Both fits must land on the same start to the fit's
// resolution, the Gauss-Newton tolerance 1e-6 rms in the positions; the rms
// is stationary at the minimum and agrees to 1e-9 of itself.
TEST(StartFit, CheaperJacobianFindsTheSameStart) {
    struct Case {
        const char* orbit;
        const char* days;
        const char* step;
        bool interpolated;
    };
    const Case cases[] = {{"1", "1", "60", true}, {"4", "1", "60", true}, {"6", "2", "120", false}};
    const OrbitConstants k = ReadOrbitConstants(ModelFile);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("test orbit ") + c.orbit);
        TempFolder folder;
        const Trajectory tr = ReadTrajectory(Integrate(
            folder, "z.rgp", {"--field", "zonal", "--degree", "8", "--orbit", c.orbit, "--days", c.days, "--step", c.step}));
        const StartState first{tr.t[0], tr.r[0], tr.v[0]};
        FitSettings full;
        full.jacobianRecords = JacobianRecords::every;
        FitSettings cheap;
        cheap.jacobianBuild = IntermediateOrbitBuilder(k, Precision::fast);
        cheap.jacobianPrecision = Precision::fast;
        const FitResult a = FitStartState(ModelBuilder(), tr.t, tr.r, first, full);
        const FitResult b = FitStartState(ModelBuilder(), tr.t, tr.r, first, cheap);
        ASSERT_TRUE(a.converged() && b.converged()) << a.failure << b.failure;
        EXPECT_EQ(a.jacobianNodes, tr.t.size());
        if (c.interpolated)
            EXPECT_LT(3 * b.jacobianNodes, tr.t.size());
        else
            EXPECT_EQ(b.jacobianNodes, tr.t.size());
        EXPECT_GT(a.rms, 1e-3L);
        EXPECT_EXT_REL(b.rms, a.rms, 1e-9L);
        // The two fitted orbits apart, rms over the records.
        const PositionFunction pa = ModelBuilder()(a.start), pb = ModelBuilder()(b.start);
        extended sum = 0;
        for (const extended t : tr.t) {
            const Vector3 x = pa(t), y = pb(t);
            for (int j = 0; j < 3; ++j) sum += (x[j] - y[j]) * (x[j] - y[j]);
        }
        const extended apart = std::sqrt(sum / static_cast<extended>(tr.t.size()));
        EXPECT_LT(apart, 1e-11L + 1e-6L * a.rms) << "the fitted orbits are " << static_cast<double>(apart) << " km apart";
    }
}

// The rms distance (km) of two starts' orbits over the records.
extended OrbitsApart(const OrbitBuilder& build, const StartState& a, const StartState& b, std::span<const extended> t) {
    const PositionFunction pa = build(a), pb = build(b);
    extended sum = 0;
    for (const extended x : t) {
        const Vector3 p = pa(x), q = pb(x);
        for (int j = 0; j < 3; ++j) sum += (p[j] - q[j]) * (p[j] - q[j]);
    }
    return std::sqrt(sum / static_cast<extended>(t.size()));
}

// A trajectory made in memory: the two-centre orbit of a low start (test
// orbit 1's kind, a = 7016 km) plus a term of 0.5 km at periods of 0.3 to
// 0.7 h, left as residual at the minimum, sampled every `step` s over
// `hours`.
struct Synthetic {
    StartState truth{0, {-2206.0L, 3799.4L, 5464.3L}, {-6.53L, -3.774L, 0.0L}};
    std::vector<extended> t;
    std::vector<Vector3> r;
    PositionFunction at;
    Synthetic(extended step, extended hours) {
        const PositionFunction orbit = ModelBuilder()(truth);
        at = [orbit](extended x) {
            Vector3 p = orbit(x);
            p[0] += 0.5L * std::sin(x / 1000);
            p[1] += 0.4L * std::cos(x / 1700);
            p[2] += 0.3L * std::sin(x / 2500);
            return p;
        };
        for (extended x = 0; x <= 3600 * hours + 1e-9L; x += step) {
            t.push_back(x);
            r.push_back(at(x));
        }
    }
    // A first state 1 km and 1 m/s off the orbit's.
    StartState First() const {
        StartState first = truth;
        first.r[0] += 1.0L;
        first.v[1] -= 1e-3L;
        return first;
    }
};

// A fit finds the same minimum whatever the sampling: 6 hours of the
// synthetic trajectory every 60 s (361 records, the columns interpolated
// between 84 nodes) and every 3 s (7201 records, 73 nodes, 0.009 of the node
// spacing in phase between records). At each sampling the minimum is the
// forward-difference fit at every record; the fit with interpolated columns,
// on the fit's path and (as the tools fit) by central differences on the fast
// path, must converge to it within the fit's resolution (orbits 1e-11 km +
// 1e-6 rms apart). Nodes at every record near the ends made windows whose
// interpolation amplified the columns' rounding by some 1e8 at 3 s: the fit
// stopped without descent. The two samplings' minima differ only by the sum
// over the records (8e-4 of the rms here).
TEST(StartFit, DenseSamplingFindsTheSameMinimum) {
    const OrbitConstants k = ReadOrbitConstants(ModelFile);
    const OrbitBuilder build = ModelBuilder();
    extended rmsOf[2] = {};
    int n = 0;
    for (const extended step : {60.0L, 3.0L}) {
        SCOPED_TRACE("records every " + std::to_string(static_cast<double>(step)) + " s");
        const Synthetic tr(step, 6);
        const StartState first = tr.First();
        FitSettings every;
        every.jacobianRecords = JacobianRecords::every;
        FitSettings cheap;
        cheap.jacobianBuild = IntermediateOrbitBuilder(k, Precision::fast);
        cheap.jacobianPrecision = Precision::fast;
        const FitResult minimum = FitStartState(build, tr.t, tr.r, first, every);
        ASSERT_STREQ(FitStatusName(minimum.status), "Converged") << minimum.failure;
        EXPECT_GT(minimum.rms, 0.2L);
        const FitSettings forward;
        for (const FitSettings* s : {static_cast<const FitSettings*>(&cheap), &forward}) {
            SCOPED_TRACE(s == &cheap ? "central differences on the fast path" : "forward differences");
            const FitResult fit = FitStartState(build, tr.t, tr.r, first, *s);
            ASSERT_STREQ(FitStatusName(fit.status), "Converged") << fit.failure;
            EXPECT_LT(2 * fit.jacobianNodes, tr.t.size()) << "the columns are interpolated";
            EXPECT_EXT_REL(fit.rms, minimum.rms, 1e-10L);
            const extended apart = OrbitsApart(build, fit.start, minimum.start, tr.t);
            EXPECT_LT(apart, 1e-11L + 1e-6L * minimum.rms) << "the fitted orbits are " << static_cast<double>(apart) << " km apart";
        }
        rmsOf[n++] = minimum.rms;
    }
    EXPECT_EXT_REL(rmsOf[1], rmsOf[0], 3e-3L);
}

// The start with p - first mirrored through the first state: its orbits move
// the other way.
StartState Mirrored(const StartState& s, const StartState& first) {
    StartState m = s;
    for (int j = 0; j < 3; ++j) {
        m.r[j] = 2 * first.r[j] - s.r[j];
        m.v[j] = 2 * first.v[j] - s.v[j];
    }
    return m;
}

// Every way a fit fails has its status and keeps the first state, on crafted
// problems over 6 hours of the synthetic trajectory every 60 s:
//  - a builder that ignores the start's vz: FrozenParameter;
//  - a builder that sees only x + y of the start position: RankDeficient;
//  - a Jacobian that points the other way (its builder mirrors the start
//    through the first state), from 1 km off: no step lowers the sum while the
//    Gauss-Newton step is large, NoDescent;
//  - a sum with a corner at a first state 1e-5 km beside the minimum (central
//    differences do not see it): no step lowers the sum at once, while the
//    Gauss-Newton step is below 1e-3 rms, but the sum never stood still:
//    NoDescent, not ConvergedAtRounding;
//  - one iteration allowed from 1 km off: IterationLimit.
TEST(StartFit, FailuresHaveTheirStatus) {
    const Synthetic tr(60, 6);
    const OrbitBuilder build = ModelBuilder();
    const StartState off = tr.First();
    const FitResult minimum = FitStartState(build, tr.t, tr.r, off);
    ASSERT_TRUE(minimum.converged()) << minimum.failure;
    StartState near = minimum.start;
    near.r[0] += 1e-5L;
    const OrbitBuilder frozen = [build](const StartState& s) {
        StartState q = s;
        q.v[2] = 0;
        return build(q);
    };
    const OrbitBuilder sum = [build](const StartState& s) {
        StartState q = s;
        q.r[0] = s.r[0] + s.r[1] + 3799.4L;
        q.r[1] = -3799.4L;
        return build(q);
    };
    const OrbitBuilder mirror = [build, off](const StartState& s) { return build(Mirrored(s, off)); };
    // A corner at `near`: every orbit moves along the residual of `near` by
    // 1 km per km (or 1000 s km/s) of start moved, more than any step gains.
    const PositionFunction trajectory = tr.at;
    auto cornerAt = [build, trajectory](const StartState& corner) -> OrbitBuilder {
        const PositionFunction atCorner = build(corner);
        return [build, corner, atCorner, trajectory](const StartState& s) -> PositionFunction {
            extended d2 = 0;
            for (int j = 0; j < 3; ++j)
                d2 += (s.r[j] - corner.r[j]) * (s.r[j] - corner.r[j]) +
                      1e6L * (s.v[j] - corner.v[j]) * (s.v[j] - corner.v[j]);
            const extended d = std::sqrt(d2);
            const PositionFunction p = build(s);
            return [p, d, atCorner, trajectory](extended t) {
                Vector3 x = p(t);
                const Vector3 y = atCorner(t), z = trajectory(t);
                for (int j = 0; j < 3; ++j) x[j] += d * (y[j] - z[j]);
                return x;
            };
        };
    };
    const OrbitBuilder cornered = cornerAt(near);
    struct Case {
        const char* what;
        OrbitBuilder build;
        StartState first;
        OrbitBuilder jacobian;
        int maxIterations;
        FitStatus status;
    };
    const Case cases[] = {
        {"vz ignored", frozen, off, nullptr, 50, FitStatus::FrozenParameter},
        {"x + y only", sum, off, nullptr, 50, FitStatus::RankDeficient},
        {"Jacobian the other way", build, off, mirror, 50, FitStatus::NoDescent},
        {"a corner at the first state", cornered, near, cornered, 50, FitStatus::NoDescent},
        {"one iteration", build, off, nullptr, 1, FitStatus::IterationLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FitSettings settings;
        settings.maxIterations = c.maxIterations;
        settings.jacobianBuild = c.jacobian;
        const FitResult fit = FitStartState(c.build, tr.t, tr.r, c.first, settings);
        EXPECT_STREQ(FitStatusName(fit.status), FitStatusName(c.status)) << fit.failure;
        EXPECT_FALSE(fit.converged());
        EXPECT_FALSE(fit.failure.empty());
        EXPECT_EQ(fit.start.r, c.first.r);
        EXPECT_EQ(fit.start.v, c.first.v);
        EXPECT_TRUE(fit.fittedDifferences.empty());
        if (c.first.r == near.r) {
            EXPECT_EQ(fit.iterations, 1);
            EXPECT_LE(fit.gaussNewton, 1e-3L * fit.rmsFirst) << "a step as small as at the rounding level";
        }
    }

    // The corner 1e-7 km beside the minimum: no step lowers the sum, but the
    // Gauss-Newton step could lower it by at most (gn/rms)^2 < 1e-8 of
    // itself, as at the positions' rounding: ConvergedAtRounding, the sum's
    // fall over two iterations unknown (NaN), the possible fall given.
    StartState nearer = minimum.start;
    nearer.r[0] += 1e-7L;
    FitSettings settings;
    settings.jacobianBuild = cornerAt(nearer);
    const FitResult fit = FitStartState(cornerAt(nearer), tr.t, tr.r, nearer, settings);
    EXPECT_STREQ(FitStatusName(fit.status), "ConvergedAtRounding") << fit.failure;
    EXPECT_GT(fit.gaussNewton, 1e-11L + 1e-6L * fit.rms) << "not Converged";
    EXPECT_LE(fit.possibleFall, 1e-8L);
    EXPECT_EXT_REL(fit.possibleFall, (fit.gaussNewton / fit.rms) * (fit.gaussNewton / fit.rms), 1e-15L);
    EXPECT_TRUE(std::isnan(fit.sumChange));
    EXPECT_EQ(fit.start.r, nearer.r);
}

// A term the same for every start, given to the comparison as its fixed term
// (evaluated once per record), gives the comparison of a builder that adds it
// to every orbit, to the bit: the fit, its start and every residual, with the
// Jacobian on the fit's path (where the term enters both differences) and on
// its own (where it is left out); for a term in extended and for one whose
// values are doubles (held in double, as the tesseral correction's).
TEST(StartFit, FixedTermEqualsABuilderThatAddsIt) {
    TempFolder folder;
    const Trajectory tr =
        ReadTrajectory(Integrate(folder, "z.rgp", {"--field", "zonal", "--degree", "8", "--days", "1", "--step", "60"}));
    const PositionFunction wide = [](extended t) {
        return Vector3{2e-3L * std::sin(t / 900), -1e-3L * std::cos(t / 700), 5e-4L * std::sin(t / 3000)};
    };
    const PositionFunction narrow = [wide](extended t) {
        const Vector3 x = wide(t);
        return Vector3{static_cast<double>(x[0]), static_cast<double>(x[1]), static_cast<double>(x[2])};
    };
    for (const bool inDouble : {false, true}) {
        SCOPED_TRACE(inDouble ? "a term of doubles" : "a term in extended");
        const PositionFunction term = inDouble ? narrow : wide;
        const OrbitBuilder plain = ModelBuilder();
        const OrbitBuilder added = [plain, term](const StartState& s) -> PositionFunction {
            const PositionFunction p = plain(s);
            return [p, term](extended t) {
                Vector3 r = p(t);
                const Vector3 d = term(t);
                for (int k = 0; k < 3; ++k) r[k] += d[k];
                return r;
            };
        };
        const OrbitConstants k = ReadOrbitConstants(ModelFile);
        for (const bool ownPath : {false, true}) {
            SCOPED_TRACE(ownPath ? "Jacobian on its own path" : "Jacobian on the fit's path");
            ComparisonSettings with, without;
            if (ownPath) {
                with.fit.jacobianBuild = IntermediateOrbitBuilder(k, Precision::fast);
                with.fit.jacobianPrecision = Precision::fast;
            }
            without = with;
            with.fixedTerm = term;
            const Comparison a = CompareWithOrbit(plain, tr.t, tr.r, tr.v, with);
            const Comparison b = CompareWithOrbit(added, tr.t, tr.r, tr.v, without);
            ASSERT_TRUE(a.fit.converged() && b.fit.converged()) << a.fit.failure << b.fit.failure;
            EXPECT_EQ(a.fit.start.r, b.fit.start.r);
            EXPECT_EQ(a.fit.start.v, b.fit.start.v);
            EXPECT_EQ(a.fit.rms, b.fit.rms);
            ASSERT_EQ(a.fitted.size(), tr.t.size());
            for (std::size_t i = 0; i < tr.t.size(); ++i) {
                ASSERT_EQ(a.fromFirst[i].dr, b.fromFirst[i].dr) << i;
                ASSERT_EQ(a.fitted[i].dr, b.fitted[i].dr) << i;
            }
        }
    }
}

// A fit cut off after one iteration has not converged: it says so, keeps the
// first state, and the comparison has no fitted residuals.
TEST(StartFit, NonConvergenceIsReported) {
    TempFolder folder;
    const CutOffFit f = FitCutOffAfterOneIteration(folder, "300");
    const Trajectory& tr = f.trajectory;
    const Comparison& c = f.comparison;
    EXPECT_FALSE(c.fit.converged());
    EXPECT_NE(c.fit.failure.find("no convergence in 1 iterations"), std::string::npos) << c.fit.failure;
    EXPECT_EQ(c.fit.start.r, c.first.r);
    EXPECT_TRUE(c.fitted.empty());
    EXPECT_TRUE(c.daysFitted.empty());
    EXPECT_EQ(c.fromFirst.size(), tr.t.size());
}

// A builder whose positions carry a noise of `size` km that changes with every
// bit of the start and of the time, as rounding does: the forward-difference
// Jacobian then has a floor far above the Gauss-Newton tolerance.
OrbitBuilder NoisyBuilder(extended size) {
    const OrbitBuilder clean = ModelBuilder();
    return [clean, size](const StartState& start) -> PositionFunction {
        std::uint64_t seed = 1469598103934665603ull;
        auto mix = [&seed](extended x) {
            seed = (seed ^ std::bit_cast<std::uint64_t>(static_cast<double>(x))) * 1099511628211ull;
        };
        for (int k = 0; k < 3; ++k) {
            mix(start.r[k]);
            mix(start.v[k]);
        }
        const PositionFunction at = clean(start);
        return [at, size, seed](extended t) {
            Vector3 r = at(t);
            std::uint64_t h = (seed ^ std::bit_cast<std::uint64_t>(static_cast<double>(t))) * 1099511628211ull;
            for (int k = 0; k < 3; ++k) {
                h ^= h >> 29;
                h *= 0xbf58476d1ce4e5b9ull;
                h ^= h >> 32;
                r[k] += size * (static_cast<extended>(h % 2000001) / 1000000 - 1);
            }
            return r;
        };
    };
}

// With positions noisy at 1e-9 km the Gauss-Newton change levels off far above
// its tolerance (1e-11 km + 1e-6 rms); the sum of squares stands still. The fit
// has converged all the same: it says so, keeps its fitted start, and that
// start is as good as the noise-free fit's (the sum within 1e-6 of it, the
// most a step of 1e-3 rms left could still gain).
TEST(StartFit, ConvergesAtTheRoundingLevelAndKeepsItsStart) {
    TempFolder folder;
    const std::string rgp = Integrate(folder, "z.rgp", {"--field", "zonal", "--degree", "8", "--days", "1", "--step", "300"});
    const Trajectory tr = ReadTrajectory(rgp);
    const StartState first{tr.t[0], tr.r[0], tr.v[0]};
    const FitResult clean = FitStartState(ModelBuilder(), tr.t, tr.r, first);
    ASSERT_EQ(clean.status, FitStatus::Converged) << clean.failure;
    const FitResult noisy = FitStartState(NoisyBuilder(1e-9L), tr.t, tr.r, first);
    ASSERT_TRUE(noisy.converged()) << FitStatusName(noisy.status) << ": " << noisy.failure;
    EXPECT_EQ(noisy.status, FitStatus::ConvergedAtRounding);
    EXPECT_LE(noisy.sumChange, 1e-8L) << "the sum stood still over the last two iterations";
    EXPECT_GE(noisy.sumChange, 0);
    EXPECT_GT(noisy.gaussNewton, 1e-11L + 1e-6L * noisy.rms) << "the strict tolerance is out of reach";
    EXPECT_LE(noisy.gaussNewton, 1e-3L * noisy.rms) << "and the step is small against the position noise";
    EXPECT_NE(noisy.start.r, first.r) << "the fitted start is kept";
    EXPECT_LT(noisy.rms, 0.5L * noisy.rmsFirst);
    EXPECT_LE(noisy.rms, clean.rms * (1 + 1e-6L) + 1e-8L);
    for (int j = 0; j < 3; ++j) EXPECT_EXT_NEAR(noisy.start.r[j], clean.start.r[j], 1e-4L);
}

// The same fit on one thread and on many gives the same bits, with the
// interpolated Jacobian (its weights formed block by block) and without the
// differences kept.
TEST(StartFit, ResultDoesNotDependOnTheThreads) {
    TempFolder folder;
    const std::string rgp = Integrate(folder, "z.rgp", {"--field", "zonal", "--degree", "8", "--days", "1", "--step", "30"});
    const Trajectory tr = ReadTrajectory(rgp);
    FitSettings one;
    one.threads = 1;
    const FitResult a = FitStartState(ModelBuilder(), tr.t, tr.r, {tr.t[0], tr.r[0], tr.v[0]}, one);
    ASSERT_TRUE(a.converged());
    ASSERT_LT(a.jacobianNodes, a.records / 2); // interpolated
    ASSERT_EQ(a.firstDifferences.size(), a.records);
    for (const auto& [threads, keep] : {std::pair{3u, true}, {8u, true}, {5u, false}}) {
        FitSettings many;
        many.threads = threads;
        many.keepDifferences = keep;
        const FitResult b = FitStartState(ModelBuilder(), tr.t, tr.r, {tr.t[0], tr.r[0], tr.v[0]}, many);
        ASSERT_TRUE(b.converged()) << threads;
        EXPECT_EQ(a.start.r, b.start.r) << threads;
        EXPECT_EQ(a.start.v, b.start.v) << threads;
        EXPECT_EQ(a.iterations, b.iterations) << threads;
        EXPECT_EQ(a.evaluations, b.evaluations) << threads;
        EXPECT_EQ(a.gaussNewton, b.gaussNewton) << threads;
        EXPECT_EQ(b.firstDifferences.size(), keep ? b.records : 0) << threads;
        EXPECT_EQ(b.fittedDifferences.size(), keep ? b.records : 0) << threads;
    }
}

TEST(StartFit, RefusesTooFewRecordsAndStatesOutsideTheDomain) {
    const std::vector<extended> t = {0, 60, 120, 180, 240, 300};
    const std::vector<Vector3> r(6, Vector3{7000.0L, 0.0L, 100.0L});
    const StartState bound{0, {7000.0L, 0, 0}, {0, 5.0L, 5.0L}};
    try {
        FitStartState(ModelBuilder(), t, r, bound);
        ADD_FAILURE() << "a fit of 6 records was accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::InvalidArgument);
        EXPECT_NE(std::string(e.what()).find("at least 7 records"), std::string::npos) << e.what();
    }
    const StartState hyperbolic{0, {7000.0L, 0, 0}, {0, 8.0L, 8.0L}}; // 11.3 km/s: above escape speed
    try {
        ModelBuilder()(hyperbolic);
        ADD_FAILURE() << "a hyperbolic state was accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::NotBound);
        
    }
}

// RTN on states of known geometry: a circular orbit in the equator, prograde
// and retrograde, and the same in a plane turned in space.
TEST(Rtn, PartsOnStatesOfKnownGeometry) {
    const Vector3 r = {7000.0L, 0, 0}, prograde = {0, 7.5L, 0}, retrograde = {0, -7.5L, 0};
    struct Case {
        Vector3 dr, v;
        extended R, T, N;
    } cases[] = {
        {{1, 0, 0}, prograde, 1, 0, 0},  {{0, 1, 0}, prograde, 0, 1, 0},   {{0, 0, 1}, prograde, 0, 0, 1},
        {{0, 1, 0}, retrograde, 0, -1, 0}, {{0, 0, 1}, retrograde, 0, 0, -1}, {{3, -4, 12}, prograde, 3, -4, 12},
    };
    for (const Case& c : cases) {
        const RtnResidual x = RtnComponents(c.dr, r, c.v);
        EXPECT_EXT_NEAR(x.R, c.R, 1e-18L);
        EXPECT_EXT_NEAR(x.T, c.T, 1e-18L);
        EXPECT_EXT_NEAR(x.N, c.N, 1e-18L);
        EXPECT_EXT_NEAR(x.dr, std::sqrt(c.R * c.R + c.T * c.T + c.N * c.N), 1e-17L);
    }
    // An eccentric state away from pericentre: T is perpendicular to r, not
    // along v, and the parts are unchanged when everything turns together.
    const Vector3 r2 = {7000.0L, 0, 0}, v2 = {1.0L, 7.0L, 0};
    const RtnResidual along = RtnComponents({1.0L, 7.0L, 0}, r2, v2);
    EXPECT_EXT_NEAR(along.R, 1.0L, 1e-18L);
    EXPECT_EXT_NEAR(along.T, 7.0L, 1e-17L);
    const extended c = std::cos(0.7L), s = std::sin(0.7L), ci = std::cos(1.1L), si = std::sin(1.1L);
    auto turn = [&](const Vector3& a) {
        const Vector3 b = {c * a[0] - s * a[1], s * a[0] + c * a[1], a[2]};
        return Vector3{b[0], ci * b[1] - si * b[2], si * b[1] + ci * b[2]};
    };
    const Vector3 dr = {0.3L, -0.2L, 0.9L};
    const RtnResidual plain = RtnComponents(dr, r2, v2), turned = RtnComponents(turn(dr), turn(r2), turn(v2));
    EXPECT_EXT_NEAR(turned.R, plain.R, 1e-17L);
    EXPECT_EXT_NEAR(turned.T, plain.T, 1e-17L);
    EXPECT_EXT_NEAR(turned.N, plain.N, 1e-17L);
}

TEST(DailyMaxima, RecordsAtWholeDaysCloseTheirDay) {
    const std::vector<extended> t = {43200, 86400, 129600, 129600.5L, 216000.5L};
    std::vector<RtnResidual> res = {{1, 1, 0, 0}, {2, 0, -2, 0}, {3, 0, 0, 3}, {4, -4, 0, 0}, {5, 0, 5, 0}};
    const std::vector<DayMaxima> days = DailyMaxima(t, res);
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[0].day, 1);
    EXPECT_EQ(days[0].records, 3u); // elapsed 0, 0.5 d and 1 d
    EXPECT_EQ(days[0].T, 2.0L);
    EXPECT_EQ(days[1].day, 2);
    EXPECT_EQ(days[1].R, 4.0L);
    EXPECT_EQ(days[2].day, 3);
    EXPECT_EQ(days[2].dr, 5.0L);
}

} // namespace
