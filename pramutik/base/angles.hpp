#pragma once
// The reductions of an angle, one definition for every layer: by whole turns
// to the nearest turn (ReduceAngle, the fast path's exact reduction) or into
// one turn from zero (AngleInTurn, for angles that are phases or directions).
#include "pramutik/base/extended.hpp"

namespace pramutik {

// ReduceAngle: x - 2 pi k in [-pi, pi) (rad), k the nearest whole number to
// x/(2 pi).
// Given: x finite with |x| < 2^33 rad.
// Returned: the reduced angle, exact to some 2^-64 rad: 2 pi is split into a
// 32-bit head, whose product with k is exact for |k| < 2^31, and a 64-bit
// tail (fast_state.hpp, note 1 of its error analysis; W. J. Cody and W.
// Waite, Software Manual for the Elementary Functions (1980), ch. 8).
extended ReduceAngle(extended x);

// AngleInTurn: x - turn k in [0, turn), k = floor(x / turn).
// Given: x finite; turn > 0 (2 pi rad, or 360 deg).
// Returned: std::fmod(x, turn), plus turn when that is negative; fmod is exact,
// so the error is that of `turn` itself times k (for 2 pi rounded to 64 bits,
// some 2.5e-19 |k| rad).
extended AngleInTurn(extended x, extended turn);

} // namespace pramutik
