#pragma once
#include "pramutik/orbit/euler_orbit.hpp"

namespace pramutik {

// Seven protocol lines: a, e, s with its angle in degrees, alpha, n_l, n_g, n_h.
void WriteEulerElements(EulerOrbit orbit);
// Three protocol lines: l, g, h in degrees.
void WriteEulerAngles(extended l, extended g, extended h);

} // namespace pramutik
