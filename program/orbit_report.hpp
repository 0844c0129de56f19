#pragma once
#include "pramutik/orbit/euler_orbit.hpp"
#include "program/text_output.hpp"

namespace pramutik {

// Seven protocol lines: a, e, s with its angle in degrees, alpha, n_l, n_g, n_h.
void WriteEulerElements(TextSink& protocol, EulerOrbit orbit);
// Three protocol lines: l, g, h in degrees.
void WriteEulerAngles(TextSink& protocol, extended l, extended g, extended h);

} // namespace pramutik
