#pragma once
// Dense output of the tesseral correction: its displacement dr(t) and rate
// dv(t) (TesseralCorrectionAt) summed directly at the nodes of Chebyshev
// pieces over a span of time, and interpolated between them, for callers
// that want the corrected state at many times of one span (an ephemeris, the
// residuals at every record of a fit, whose trial orbits share one tesseral
// correction).
//
// Method. The span is cut into equal pieces of at most a fraction of a
// revolution (shorter where the series would ask for a degree above 64); on
// each piece dr is interpolated by the polynomial of odd degree N = 2M + 1
// that takes its values and its rates dv at the M + 1 Chebyshev-Lobatto
// points (Hermite interpolation; the pieces share their end points), held as
// Chebyshev coefficients, dv as the coefficients of its derivative, both
// evaluated by Clenshaw's recurrence. N is chosen from the series: the
// fastest frequency of dr is below omega = max |nu_k| + n (the terms'
// frequencies, moved by the orbit's own turning in the Kepler map), and the
// Chebyshev coefficients of e^(i omega t) on a piece of half-length h are
// 2 J_k(omega h), below 2 (omega h / 2)^k / k!: the degree where the terms'
// amplitudes times that tail fall below a quarter of the tolerances bounds
// what is needed; the first piece then lowers it while its own last two
// coefficients stay below a quarter of the tolerances, and every piece
// checks them and raises its degree by a quarter until they pass, up to
// MaxDenseDegree; a piece that still does not pass is left to the direct sum.
//
// Error. Against the direct sum at any time of the span: below the position
// tolerance (km) and the velocity tolerance (km/s) per component. The error
// of the interpolant is of the size of the Chebyshev coefficients it leaves
// out (for interpolation from values at most twice their sum); these fall
// faster than geometrically past omega h, so the last two kept, held below a
// quarter of the tolerance, bound them with a wide margin (an estimate, not
// a proof: the series' a priori degree is the proof for its own terms). The
// rounding in double adds some N u |dr| (below 1e-14 km). Measured at 2,000
// times over 2 days of test orbits 1, 5 and 6 at 70 x 70 with the defaults
// (1e-7 km, 1e-9 km/s): at most 3.5e-9 km and 6.6e-11 km/s; with the zonal
// drift added (the corrected orbit's whole, over 25 h) at most 5.5e-9 km and
// 1.1e-10 km/s (tests/pramutik/corrections/tesseral_dense_test.cpp;
// docs/speed.md).
//
// Cost. Set-up: (N + 1) / 2 direct sums per piece, less the shared end
// points (test orbit 1: degree 25, one sum every 61 s of the span); a state:
// one Clenshaw recurrence of degree N in six components
// (bench/tesseral_bench.cpp, docs/speed.md). Memory: 48 (N + 1) bytes a
// piece.
//
// Thread safety: made on one thread; a made output is read-only and may be
// evaluated from any number of threads.
#include <cstddef>
#include <functional>
#include <vector>

#include "pramutik/base/extended.hpp"
#include "pramutik/corrections/tesseral_correction.hpp"

namespace pramutik {

constexpr int MaxDenseDegree = 96;

struct TesseralDenseSettings {
    double positionTolerance = 1e-7; // km, bound on |dr - direct sum| per component
    double velocityTolerance = 1e-9;  // km/s, the same for dv
    int piecesPerRevolution = 8;      // longest piece: the orbit's period over this (1..64)
};

struct TesseralDenseOutput {
    extended tBegin = 0, tEnd = 0; // s, the span covered
    extended pieceLength = 0;      // s, every piece
    int pieces = 0;
    std::vector<int> degree;               // per piece; 0: left to the direct sum
    std::vector<std::size_t> offset;       // per piece: its first coefficient
    std::vector<double> coefficients;      // per piece (degree + 1) x 6: c_k of dr x y z, dv x y z
    // Set-up figures.
    int firstDegree = 0;        // the degree chosen from the series
    int highestDegree = 0;      // the highest a piece needed
    int directPieces = 0;       // pieces left to the direct sum
    std::size_t directSums = 0; // direct sums at the nodes
    double largestTail = 0;     // km: the largest position coefficient left out, over the pieces
};

// MakeTesseralDenseOutput: the dense output of a correction over a span.
// Given:    the correction; the span tBegin <= tEnd (s, same clock as
//           startTime, finite); settings.
// Returned: the pieces with their coefficients and the set-up figures. A
//           correction without terms gives no pieces (TesseralDenseAt then
//           answers false and the direct sum, exactly zero, is used).
// Notes:    throws pramutik::Error (InvalidArgument) for a span that is not
//           finite or reversed, tolerances not positive, or
//           piecesPerRevolution outside 1..64.
TesseralDenseOutput MakeTesseralDenseOutput(const TesseralCorrection& correction, extended tBegin, extended tEnd,
                                            const TesseralDenseSettings& settings = {});

// A displacement to interpolate: f[0..2] dr (km), f[3..5] dv (km/s) at t.
using DisplacementFunction = std::function<void(extended t, double f[6])>;

// MakeDenseOutput: the same pieces for another displacement along the orbit
// of the correction (for example the corrected orbit's zonal drift): the
// pieces and the first degree from the correction's series as above, each
// piece checking its own coefficients.
// Given:    as MakeTesseralDenseOutput; f, called at the nodes in order of
//           time on the calling thread; derivative: true when f's dv is the
//           time derivative of its dr (the tesseral displacement: Hermite
//           interpolation on both, half the nodes), false when not (the
//           zonal drift, whose velocity leaves out part of the position's
//           rate: dr and dv each interpolated from their values).
// Returned, Notes: as MakeTesseralDenseOutput.
TesseralDenseOutput MakeDenseOutput(const TesseralCorrection& correction, const DisplacementFunction& f,
                                    bool derivative, extended tBegin, extended tEnd,
                                    const TesseralDenseSettings& settings = {});

// SumOfDenseOutputs: one dense output of the sum of two made over the same
// span with the same correction and settings (so the same pieces): per
// piece the coefficients added, of the higher degree; a piece that either
// leaves to the direct sum is left to it.
// Notes: throws pramutik::Error (InvalidArgument) when the pieces differ.
TesseralDenseOutput SumOfDenseOutputs(const TesseralDenseOutput& a, const TesseralDenseOutput& b);

// TesseralDenseAt: dr (km) and dv (km/s) at t from the pieces.
// Returned: true with dr, dv when t lies in the span and its piece is
//           interpolated; false otherwise (dr, dv untouched: sum directly).
bool TesseralDenseAt(const TesseralDenseOutput& dense, extended t, Vector3& dr, Vector3& dv);

// The position alone: the dr of TesseralDenseAt, bit for bit.
bool TesseralDensePositionAt(const TesseralDenseOutput& dense, extended t, Vector3& dr);

} // namespace pramutik
