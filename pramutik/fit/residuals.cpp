/*
 * Measures how far an orbit lies from a trajectory, record by record in the frame of each record's
 * own state, and condenses this to one set of maxima per day. A comparison runs in two steps: the
 * first checks the input, evaluates the fixed term once for the whole trajectory and runs the fit;
 * the second, a stored closure, turns the fit's differences or a new evaluation of the orbit into
 * residuals and daily maxima. The closure shares ownership of the fixed term's values, but holds
 * the trajectory only as spans.
 */
#include "pramutik/fit/residuals.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <cmath>
#include <cstdio>

#include "pramutik/base/error.hpp"
#include "pramutik/base/vector3.hpp"

namespace pramutik {

namespace {

} // namespace

// N is perpendicular to R and both have unit length, so T needs no normalising. With r = (7000, 0,
// 0), v = (0, 7.5, 0) and dr = (1, 2, 2) the result is dr = 3, R = 1, T = 2, N = 2.
RtnResidual RtnComponents(const Vector3& dr, const Vector3& r, const Vector3& v) {
    const Vector3 R = Unit(r);
    const Vector3 N = Unit(Cross(r, v));
    const Vector3 T = Cross(N, R);
    return {std::sqrt(Dot(dr, dr)), Dot(dr, R), Dot(dr, T), Dot(dr, N)};
}

namespace {

// The residuals of the orbit (plus the fixed term when there is one) at the
// records from `from` on, into out.
void ResidualsOfOrbit(const PositionFunction& orbit, const FixedTerm& fixed, std::span<const extended> t,
                      std::span<const Vector3> r, std::span<const Vector3> v, std::size_t from,
                      std::vector<RtnResidual>& out, unsigned threads) {
    // Blocks count from 0, so `from` is added back to index the full arrays. Each record writes
    // only its own element of out, which must already have t.size() elements, and `from` must not
    // exceed t.size().
    ParallelFor(t.size() - from, threads, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = from + begin; i < from + end; ++i) {
            Vector3 p = orbit(t[i]);
            fixed.AddTo(i, p);
            out[i] = RtnComponents({p[0] - r[i][0], p[1] - r[i][1], p[2] - r[i][2]}, r[i], v[i]);
        }
    });
}

// The residuals at every record from `from` on, of the orbit plus the fixed
// term when there is one; those before from the given differences (orbit
// minus trajectory).
std::vector<RtnResidual> ResidualsFrom(const std::vector<Vector3>& differences, const OrbitBuilder& build,
                                       const StartState& start, const FixedTerm& fixed,
                                       std::span<const extended> t, std::span<const Vector3> r,
                                       std::span<const Vector3> v, unsigned threads) {
    // The count of differences decides the split: those the fit kept already contain the fixed
    // term, and with none kept every record is evaluated.
    const std::size_t n = differences.size();
    std::vector<RtnResidual> out(t.size());
    for (std::size_t i = 0; i < n; ++i) out[i] = RtnComponents(differences[i], r[i], v[i]);
    // When the fit covered the whole trajectory, no orbit is built.
    if (n == t.size()) return out;
    ResidualsOfOrbit(build(start), fixed, t, r, v, n, out, threads);
    return out;
}

// The fixed term at every record: in double when every value is one (a NaN
// is not), else in extended, evaluated again.
struct FixedTermValues {
    // At most one of the two vectors is filled, and both stay empty without a term. View points
    // into them, so this object must outlive its views.
    std::vector<Vector3> values;
    std::vector<Vector3d> doubleValues;
    FixedTerm View() const {
        if (values.empty()) return FixedTerm(std::span<const Vector3d>(doubleValues));
        return FixedTerm(std::span<const Vector3>(values));
    }
};

FixedTermValues FixedTermAt(const PositionFunction& term, std::span<const extended> t, unsigned threads) {
    FixedTermValues fixed;
    if (!term) return fixed;
    fixed.doubleValues.resize(t.size());
    // Atomic because several threads may set it; it only ever goes from false to true.
    std::atomic<bool> wide{false};
    ParallelFor(t.size(), threads, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const Vector3 x = term(t[i]);
            for (int c = 0; c < 3; ++c) {
                fixed.doubleValues[i][c] = static_cast<double>(x[c]);
                if (!(static_cast<extended>(fixed.doubleValues[i][c]) == x[c])) wide = true;
            }
        }
    });
    if (!wide) return fixed;
    // Swapping with an empty vector releases the memory, which clear() would not promise, before
    // the wider array is allocated.
    std::vector<Vector3d>().swap(fixed.doubleValues);
    fixed.values.resize(t.size());
    ParallelFor(t.size(), threads, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) fixed.values[i] = term(t[i]);
    });
    return fixed;
}

} // namespace

std::vector<RtnResidual> ResidualsAlong(const PositionFunction& orbit, std::span<const extended> t,
                                        std::span<const Vector3> r, std::span<const Vector3> v,
                                        unsigned threads) {
    std::vector<RtnResidual> out(t.size());
    ResidualsOfOrbit(orbit, {}, t, r, v, 0, out, threads);
    return out;
}

// Elapsed 0 gives day 1 through the lower bound, 86400 s still gives day 1, and 86401 s gives day
// 2.
int DayOfRecord(extended elapsed) {
    // A microsecond of slack keeps a record at a whole day in the day it ends.
    const extended day = std::ceil((elapsed - 1e-6L) / 86400.0L);
    return day < 1 ? 1 : static_cast<int>(day);
}

std::vector<DayMaxima> DailyMaxima(std::span<const extended> t, const std::vector<RtnResidual>& residuals) {
    std::vector<DayMaxima> days;
    for (std::size_t i = 0; i < residuals.size(); ++i) {
        const int day = DayOfRecord(t[i] - t[0]);
        // Only the last entry is compared, so times must increase for a day to have a single
        // entry; a day without records gets none.
        if (days.empty() || days.back().day != day) days.push_back({day, 0, 0, 0, 0, 0});
        DayMaxima& d = days.back();
        const RtnResidual& x = residuals[i];
        ++d.records;
        // Each maximum is taken on its own, so the four may come from different records. std::fmax
        // passes over a NaN, which is still counted in records.
        d.dr = std::fmax(d.dr, x.dr);
        d.R = std::fmax(d.R, std::fabs(x.R));
        d.T = std::fmax(d.T, std::fabs(x.T));
        d.N = std::fmax(d.N, std::fabs(x.N));
    }
    return days;
}

FittedComparison FitForComparison(const OrbitBuilder& build, std::span<const extended> t,
                                  std::span<const Vector3> r, std::span<const Vector3> v,
                                  const ComparisonSettings& settings) {
    if (t.size() != r.size() || t.size() != v.size())
        throw Error(ErrorCode::InvalidArgument, "the trajectory has " + std::to_string(t.size()) + " times, " +
                           std::to_string(r.size()) + " positions and " + std::to_string(v.size()) +
                           " velocities");
    if (t.empty()) throw Error(ErrorCode::InvalidArgument, "the trajectory holds no records");
    // The negated comparison also stops at a NaN. For times 0, 60, 60 the search returns index 1,
    // the earlier of the pair, so k = 2 names the later record.
    const auto stall = std::adjacent_find(t.begin(), t.end(), [](extended a, extended b) { return !(b > a); });
    if (stall != t.end()) {
        const std::size_t k = static_cast<std::size_t>(stall - t.begin()) + 1;
        char text[128];
        std::snprintf(text, sizeof text, "times do not increase: record %zu at t = %.17Lg s follows t = %.17Lg s", k,
                      t[k], t[k - 1]);
        throw Error(ErrorCode::InvalidArgument, text);
    }
    // The count comes from a binary search, which relies on the increasing times checked above.
    const std::size_t n = RecordsWithinDays(t, settings.fitDays);
    if (n < 7) {
        char span[64];
        std::snprintf(span, sizeof span, settings.fitDays > 0 ? "the first %.6Lg days hold" : "the trajectory holds",
                      settings.fitDays);
        throw Error(ErrorCode::InvalidArgument, "a fit of the six start parameters needs at least 7 records; " + std::string(span) + " " +
                           std::to_string(n));
    }
    // Evaluated at all records, not only the first n, because the residuals run past the fit span.
    // Shared ownership keeps the values alive in the closure after this function returns.
    auto fixed = std::make_shared<const FixedTermValues>(FixedTermAt(settings.fixedTerm, t, settings.fit.threads));
    FitSettings fit = settings.fit;
    // The fit rejects a non-empty term whose length differs from its record count, hence the cut
    // to n; without a term the size is 0 and the view stays empty.
    fit.fixedTerm = fixed->View().First(std::min(n, fixed->View().size()));
    // With residuals on their own path the fit keeps no differences: they are
    // evaluated after the fit, when its memory is free. Without, the fit's own
    // differences within its span, the orbit beyond it.
    if (settings.residualBuild) fit.keepDifferences = false;
    FittedComparison fitted;
    Comparison& c = fitted.comparison;
    c.first = {t[0], r[0], v[0]};
    c.fit = FitStartState(build, t.first(n), r.first(n), c.first, fit);
    const OrbitBuilder residualBuild = settings.residualBuild ? settings.residualBuild : build;
    const unsigned threads = fit.threads;
    // The comparison arrives as an argument because a captured reference to c would dangle once
    // the result is moved elsewhere.
    fitted.residuals = [residualBuild, fixed, t, r, v, threads](Comparison& done) {
        const FixedTerm term = fixed->View();
        const FitResult& f = done.fit;
        done.fromFirst = ResidualsFrom(f.firstDifferences, residualBuild, done.first, term, t, r, v, threads);
        // An unconverged fit returns the first state as its start, so evaluating it would only
        // repeat fromFirst.
        if (f.converged())
            done.fitted = ResidualsFrom(f.fittedDifferences, residualBuild, f.start, term, t, r, v, threads);
        done.daysFromFirst = DailyMaxima(t, done.fromFirst);
        if (f.converged()) done.daysFitted = DailyMaxima(t, done.fitted);
    };
    return fitted;
}

Comparison FinishComparison(FittedComparison fitted) {
    // Calling an empty std::function would throw, so a comparison without a second step is
    // returned as it is.
    if (fitted.residuals) fitted.residuals(fitted.comparison);
    // A member is not moved implicitly on return; without std::move the residual vectors would be
    // copied.
    return std::move(fitted.comparison);
}

Comparison CompareWithOrbit(const OrbitBuilder& build, std::span<const extended> t, std::span<const Vector3> r,
                            std::span<const Vector3> v, const ComparisonSettings& settings) {
    return FinishComparison(FitForComparison(build, t, r, v, settings));
}

} // namespace pramutik
