#pragma once
// The span of time over which the corrected intermediate orbit is evaluated
// from its start: the tools (propagate) and Python refuse a time beyond it
// rather than print positions the theory cannot stand behind.
//
// The bound is the span the orbit is tested over: the batch program moves
// along its orbits forward and backward over 0 to 500 days (docs/protocol.md).
// Beyond it nothing is measured, and the first-order theory carries terms
// linear in t (the drift of i, the errors of 0.07 to 0.6 per cent of the
// first-order rates) and the resonant tesseral terms of 12- and 24-hour
// orbits to first order only: measured with both corrections, sampled four
// times over each span, a geostationary orbit's radius leaves its range by
// 270 km within 10 years, a Molniya orbit's by 60 km, and at 1e10 days a
// 7000 km orbit's zonal drift takes it to 65,000 km; within 500 days the
// radii of these orbits stay within 20 km of their ranges.
#include <string>

#include "pramutik/base/extended.hpp"

namespace pramutik {

constexpr extended MaxPropagationDays = 500.0L;

// Given: tau (s), the time from the orbit's start (either sign).
// Returned: an empty text when |tau| <= MaxPropagationDays days; otherwise
// why the time is refused (a text naming tau and the bound). A NaN tau is
// refused too.
std::string OutsidePropagationSpan(extended tau);

} // namespace pramutik
