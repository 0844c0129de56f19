#pragma once
// Residuals of the intermediate orbit against a trajectory, in the radial,
// along-track and cross-track frame of the trajectory's state, and the whole
// comparison from the first state and from the fitted start.
//
// RTN of a state (r, v): R = r/|r|, N = (r x v)/|r x v|, T = N x R (along the
// velocity for a circular orbit). The residual dr = orbit minus trajectory
// position (km); its parts are dr.R, dr.T, dr.N.
#include <functional>
#include <span>
#include <vector>

#include "pramutik/base/extended.hpp"
#include "pramutik/fit/start_fit.hpp"

namespace pramutik {

struct RtnResidual {
    extended dr = 0; // km, |orbit - trajectory|
    extended R = 0;  // km, radial (outwards positive)
    extended T = 0;  // km, along-track (in the sense of motion positive)
    extended N = 0;  // km, cross-track (along the angular momentum positive)
};

// Given: the position difference dr (km) and the trajectory's state r (km),
// v (km/s). Returned: |dr| and its R, T, N parts.
// Notes: r and v must not be parallel (every orbit of the theory).
RtnResidual RtnComponents(const Vector3& dr, const Vector3& r, const Vector3& v);

// The residuals of an orbit at every record of a trajectory, spread over
// `threads` threads (0: AvailableCores()).
std::vector<RtnResidual> ResidualsAlong(const PositionFunction& orbit, std::span<const extended> t,
                                        std::span<const Vector3> r, std::span<const Vector3> v,
                                        unsigned threads = 0);

// The largest absolute values within one day of elapsed time: day k holds the
// records with (k - 1) d < t - t[0] <= k d, day 1 the first record as well.
struct DayMaxima {
    int day = 0;
    std::size_t records = 0;
    extended dr = 0, R = 0, T = 0, N = 0; // km
};
std::vector<DayMaxima> DailyMaxima(std::span<const extended> t, const std::vector<RtnResidual>& residuals);

// The day of a record as DailyMaxima counts it.
int DayOfRecord(extended elapsed);

struct ComparisonSettings {
    extended fitDays = 0; // fit span from the first record in days; 0: the whole trajectory
    FitSettings fit;
    // The builder of the orbits whose residuals are reported (from the first
    // state and from the fitted start), when they are evaluated on another path
    // than the fit's (fast_state.hpp); empty: the fit's builder.
    OrbitBuilder residualBuild;
    // A term added to the positions of every orbit, the same for every start
    // (the tesseral correction held from the first record): the builders make
    // the orbit without it, and it is evaluated once per record, for the fit
    // (FitSettings::fixedTerm) and the residuals, and held in double when every
    // value is a double (the tesseral correction's are), else in extended.
    // Empty: none.
    PositionFunction fixedTerm;
};

// The comparison of a trajectory in memory with the orbit from its first state
// and with the fitted orbit.
struct Comparison {
    StartState first;
    std::vector<RtnResidual> fromFirst;
    std::vector<DayMaxima> daysFromFirst;
    FitResult fit;
    std::vector<RtnResidual> fitted;      // empty when the fit did not converge
    std::vector<DayMaxima> daysFitted;    // empty when the fit did not converge
};

// A comparison in two steps: its fit made (FitForComparison), its residuals
// still to be formed (FinishComparison). A caller comparing several orbits
// with one trajectory fits them all first, so that no orbit's residuals (64
// bytes a record for each start) are held while another is fitted (336
// bytes a record, start_fit.hpp).
struct FittedComparison {
    Comparison comparison; // the first state and the fit; no residuals yet
    // Forms the residuals of both starts and their daily maxima in it.
    std::function<void(Comparison&)> residuals;
};

// Given: the builder; the trajectory's times (s, increasing), positions (km)
// and velocities (km/s); the settings. Returned: both sets of residuals.
// Notes:
//  1. Throws pramutik::Error: InvalidArgument for arrays of unequal length,
//     times that do not increase and fewer than 7 records in the fit span; the
//     builder's errors for a first state outside the orbit's domain.
//  2. Without residualBuild the residuals within the fit span are the fit's
//     own differences (FitResult::firstDifferences, fittedDifferences), the
//     same numbers as an evaluation of the orbit there, without evaluating it
//     twice; beyond the span the orbit is evaluated. With residualBuild the
//     fit keeps no differences (FitSettings::keepDifferences), and the
//     residuals are evaluated after the fit, when its memory is free.
//  3. Thread safety: as FitStartState; fixedTerm is called from `threads`
//     threads at once.
Comparison CompareWithOrbit(const OrbitBuilder& build, std::span<const extended> t, std::span<const Vector3> r,
                            std::span<const Vector3> v, const ComparisonSettings& settings = {});

// FitForComparison: the first step of CompareWithOrbit, the fit.
// Given: as CompareWithOrbit.
// Returned: the comparison with its fit, and the step that forms its
// residuals: FinishComparison then gives CompareWithOrbit's result, bit for
// bit. The fixed term's values are kept for the residuals.
// Notes: throws as CompareWithOrbit; the trajectory's arrays must outlive
// the result.
FittedComparison FitForComparison(const OrbitBuilder& build, std::span<const extended> t,
                                  std::span<const Vector3> r, std::span<const Vector3> v,
                                  const ComparisonSettings& settings = {});

// FinishComparison: the residuals of a fitted comparison from both starts.
// Returned: the comparison. Notes: throws as the residuals' builder.
Comparison FinishComparison(FittedComparison fitted);

} // namespace pramutik
