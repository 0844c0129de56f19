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

// A term the same for every start, given to the comparison as its fixed term
// (evaluated once per record), gives the comparison of a builder that adds it
// to every orbit, to the bit: the fit, its start and every residual, with the
// Jacobian on the fit's path (where the term enters both differences) and on
// its own (where it is left out).
TEST(StartFit, FixedTermEqualsABuilderThatAddsIt) {
    TempFolder folder;
    const Trajectory tr =
        ReadTrajectory(Integrate(folder, "z.rgp", {"--field", "zonal", "--degree", "8", "--days", "1", "--step", "60"}));
    const PositionFunction term = [](extended t) {
        return Vector3{2e-3L * std::sin(t / 900), -1e-3L * std::cos(t / 700), 5e-4L * std::sin(t / 3000)};
    };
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
    EXPECT_GT(noisy.gaussNewton, 1e-11L + 1e-6L * noisy.rms) << "the strict tolerance is out of reach";
    EXPECT_LE(noisy.gaussNewton, 1e-3L * noisy.rms) << "and the step is small against the position noise";
    EXPECT_NE(noisy.start.r, first.r) << "the fitted start is kept";
    EXPECT_LT(noisy.rms, 0.5L * noisy.rmsFirst);
    EXPECT_LE(noisy.rms, clean.rms * (1 + 1e-6L) + 1e-8L);
    for (int j = 0; j < 3; ++j) EXPECT_EXT_NEAR(noisy.start.r[j], clean.start.r[j], 1e-4L);
}

// The same fit on one thread and on many gives the same bits.
TEST(StartFit, ResultDoesNotDependOnTheThreads) {
    TempFolder folder;
    const std::string rgp = Integrate(folder, "z.rgp", {"--field", "zonal", "--degree", "8", "--days", "1", "--step", "300"});
    const Trajectory tr = ReadTrajectory(rgp);
    FitSettings one, many;
    one.threads = 1;
    many.threads = 8;
    const FitResult a = FitStartState(ModelBuilder(), tr.t, tr.r, {tr.t[0], tr.r[0], tr.v[0]}, one);
    const FitResult b = FitStartState(ModelBuilder(), tr.t, tr.r, {tr.t[0], tr.r[0], tr.v[0]}, many);
    ASSERT_TRUE(a.converged() && b.converged());
    EXPECT_EQ(a.start.r, b.start.r);
    EXPECT_EQ(a.start.v, b.start.v);
    EXPECT_EQ(a.iterations, b.iterations);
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
