#pragma once
// The intermediate orbit with its first-order corrections, one type for every
// front end: the two-centre orbit through a start state, optionally corrected
// for the zonal harmonics the two centres leave out (zonal_corrected_orbit.hpp)
// and on top of that for the tesseral and sectorial harmonics
// (tesseral_correction.hpp).
//
// Thread safety: MakeCorrectedOrbit may run on several threads at once, as
// MakeTesseralCorrection may (tesseral_correction.hpp: FFTW's planner under
// its one lock). A made CorrectedOrbit is read-only, and StateAt, PositionAt
// and StatesAt on it may be called from any number of threads at once.
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "pramutik/base/extended.hpp"
#include "pramutik/convert/fast_state.hpp"
#include "pramutik/convert/orbit_state.hpp"
#include "pramutik/corrections/orbit_builder.hpp"
#include "pramutik/corrections/tesseral_correction.hpp"
#include "pramutik/corrections/tesseral_correction_dense.hpp"
#include "pramutik/corrections/zonal_corrected_orbit.hpp"
#include "pramutik/model/gravity_model.hpp"

namespace pramutik {

// The corrections of the two-centre orbit.
enum class Corrections {
    none,          // the exact two-centre solution alone
    zonal,         // + the zonal harmonics J2..JN beyond the two centres (rates, mean energy, drift)
    zonalTesseral, // + the tesseral and sectorial terms of degree and order 1..N
};

// "none", "zonal", "zonal+tesseral".
const char* CorrectionsName(Corrections corrections);

// Given: one of the names of CorrectionsName. Returned: true and the choice;
// false for any other text (corrections untouched).
bool ParseCorrections(std::string_view text, Corrections& corrections);

// Dense output of the corrections over a span (tesseral_correction_dense.hpp),
// with zonalTesseral: none (the direct sums at every time), the tesseral
// displacement (shared by the orbits of a fit, whose trial starts keep one
// tesseral correction), or the whole displacement of the corrections, the
// zonal drift with the tesseral part (one orbit's own: an ephemeris).
enum class DenseOutput { none, tesseral, corrections };

struct CorrectionSettings {
    Corrections corrections = Corrections::none;
    int degree = MaxDegree;     // N (2..70): highest zonal degree, and tesseral degree and order
    extended greenwichDeg = 0;  // deg, Greenwich angle (Earth-fixed x from the model frame's x) at greenwichTime
    extended greenwichTime = 0; // s, when greenwichDeg holds
    double tesseralTolerance = 1e-5; // km, smallest position amplitude of a kept tesseral term
    int threads = 0;            // tesseral set-up threads; 0: the available cores, at most 8
    Precision precision = Precision::extended; // path of the two-centre positions (fast_state.hpp)
    // Dense output over [denseBegin, denseEnd] (s): interpolated there
    // (within denseSettings' tolerances of the direct sums), summed directly
    // outside.
    DenseOutput dense = DenseOutput::none;
    extended denseBegin = 0, denseEnd = 0;
    TesseralDenseSettings denseSettings;
};

struct CorrectedOrbit {
    Corrections corrections = Corrections::none;
    Precision precision = Precision::extended;
    extended t0 = 0;          // s, time of the start state
    ZonalCorrectedOrbit zonal; // the orbit and the start's angles; its correction zero without the zonal one
    FastOrbit fast;           // the orbit narrowed for the fast path (precision fast only)
    // The tesseral correction (null without it); shared by the orbits made
    // from the same first orbit.
    std::shared_ptr<const TesseralCorrection> tesseral;
    // The dense outputs (null: the direct sums at every time): of the
    // tesseral displacement (shared likewise), and with
    // DenseOutput::corrections of the whole, the zonal drift added to it (the
    // orbit's own).
    DenseOutput denseKind = DenseOutput::none;
    std::shared_ptr<const TesseralDenseOutput> dense;
    std::shared_ptr<const TesseralDenseOutput> denseWhole;
};

// MakeCorrectedOrbit: the corrected orbit through a start state.
//
// Given:
//   model     mu, re, J[1..70], c and sigma filled (SolveTwoCentreParameters);
//             for zonalTesseral also the tesseral table (ReadTesseralHarmonics)
//   start     t0 (s, finite), position (km) and velocity (km/s) in the model's
//             (inertial, equatorial) frame
//   settings  the corrections, N, the Greenwich angle, tolerance, threads, path
//   kept      (second form) a tesseral correction to use instead of making
//             one: that of an orbit made before (CorrectedOrbit::tesseral)
//   keptDense (third form) the tesseral dense output of that kept
//             correction (CorrectedOrbit::dense), to use instead of making
//             one
// Returned: the orbit; with zonalTesseral its tesseral correction is set up
// here (Greenwich angle greenwichDeg + earthRate (t0 - greenwichTime)) unless
// one is kept, and with settings.dense its dense output over the span (the
// tesseral one unless one is kept, and with DenseOutput::corrections that of
// the drift; MakeDenseOutput's errors for a bad span).
// Notes:
//   1. Throws pramutik::Error, in this order: InvalidArgument for a
//      non-finite t0; the errors of OrbitOfState (orbit_state.hpp: NotBound,
//      Radial, Equatorial, Collision, Circular, NoConvergence) for a start
//      outside the domain; with a correction those of BuildZonalCorrectedOrbit
//      (InvalidArgument for a degree outside 2..70, Equatorial for an
//      osculating ellipse without a node); with zonalTesseral and no kept
//      correction InvalidArgument for a model without its tesseral table
//      (ReadTwoCentreModel reads none; the correction would be missing, a
//      24 km error over 7 days of a low orbit) or a Greenwich angle or time
//      that is not finite; then those of MakeTesseralCorrection.
//   2. Keeping the tesseral correction of the first start while a fit moves
//      the start avoids carrying the set-up's own rounding (some 1e-12 km)
//      from one trial start to the next, 3e-7 km apart in the fit's
//      forward-difference Jacobian; the correction's own dependence on the
//      start is of second order (a start moved by 0.1 km changes it by some
//      1e-4 of itself).
// Accuracy: that of the corrections (zonal_corrected_orbit.hpp,
// tesseral_correction.hpp, docs/accuracy.md over a catalogue of 50 orbits).
// Left out: the second order in the harmonics (J2 times the rest) and the
// short-period zonal terms. Measured against the 70 x 70 field, zonalTesseral:
// a 4 x 4 grid (pericentre 300 to 2000 km, i 10 to 170 deg, e 0.001), 1 day,
// start fitted: median max |dr| 4.4e-3 km, worst 1.5e-2 km (300 km, 10 deg),
// against 0.81 and 1.42 km with the zonal correction alone; test orbit 1
// over 7 days 0.024 km from the first state, 0.0093 km fitted (the main job,
// scripts/main-job.sh).
CorrectedOrbit MakeCorrectedOrbit(const GravityModel& model, const StartState& start,
                                  const CorrectionSettings& settings);
CorrectedOrbit MakeCorrectedOrbit(const GravityModel& model, const StartState& start,
                                  const CorrectionSettings& settings,
                                  std::shared_ptr<const TesseralCorrection> kept);
CorrectedOrbit MakeCorrectedOrbit(const GravityModel& model, const StartState& start,
                                  const CorrectionSettings& settings,
                                  std::shared_ptr<const TesseralCorrection> kept,
                                  std::shared_ptr<const TesseralDenseOutput> keptDense);

// StateAt: position (km) and velocity (km/s) at time t (s, same clock as t0,
// either side of it).
// Notes:
//   1. The velocity is the two-centre orbit's at the advanced angles plus the
//      rates of the zonal drift, of the zonal rates added to the frequencies
//      (ZonalRatesVelocity, 1.7e-6 km/s for a 7000 km orbit at 50 deg) and of
//      the tesseral displacement: the derivative of the position (within
//      5e-8 km/s of a central difference, tests/pramutik/corrections).
//   2. t must be finite (unchecked on this one-time call; StatesAt checks).
//   3. With a dense output, the tesseral part at t inside its span is the
//      interpolated one (within its tolerances of the direct sum).
StateVector StateAt(const CorrectedOrbit& orbit, extended t);
// The position alone: the position of StateAt, bit for bit.
Vector3 PositionAt(const CorrectedOrbit& orbit, extended t);

// StatesAt: the states at many times, states[k] = StateAt(orbit, t[k]).
// Notes: throws InvalidArgument when the spans differ in length or a time is
// not finite (before anything is written).
void StatesAt(const CorrectedOrbit& orbit, std::span<const extended> t, std::span<StateVector> states);

// CorrectedOrbitBuilder: the builder (orbit_builder.hpp) of the corrected
// orbit, for the fit and the residuals. Every start builds its own orbit; the
// tesseral correction is `kept` when given, otherwise made at the first start
// the builder is given and kept for all later ones (note 2 above). The
// builder's orbits are safe to evaluate from several threads; the builder
// itself is called from one thread at a time. With settings.dense (either
// kind), the tesseral dense output of that correction is made once too and
// shared (the zonal drift, the start's own, is summed directly for each).
// Throws InvalidArgument at once for a degree outside 2..70 with a correction,
// and with zonalTesseral and no kept correction for a model without its
// tesseral table or a Greenwich angle that is not finite; then as
// MakeCorrectedOrbit.
OrbitBuilder CorrectedOrbitBuilder(const GravityModel& model, const CorrectionSettings& settings,
                                   std::shared_ptr<const TesseralCorrection> kept = nullptr);

// "zonal correction on: J2..JN of the model beyond the two centres, first order",
// "zonal and tesseral corrections on: ...", empty for none.
std::string CorrectionLabel(Corrections corrections, int degree);

} // namespace pramutik
