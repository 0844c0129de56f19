// The quadrant arctangents of the conversions. Both are built on the
// one-argument arctangent of y/x: its principal value covers the half-plane
// x > 0, and one half-turn is added for x < 0. The y axis is decided by the sign
// of y alone, so the origin, like the negative y axis, gives -pi/2. The range is
// therefore [-pi/2, 3pi/2), not the (-pi, pi] of a two-argument arctangent.
#include <cmath>
#include <numbers>

#include "pramutik/convert/conversion.hpp"

namespace pramutik {

namespace {

constexpr extended pi = std::numbers::pi_v<extended>;
constexpr extended halfPi = pi / 2;  // exact: a change of the exponent only
constexpr extended twoPi = pi * 2;

}  // namespace

extended QuadrantAngle(extended y, extended x) {
    // An exact test: a negative zero abscissa counts as zero as well.
    if (x == 0) return y > 0 ? halfPi : -halfPi;
    extended t = std::atan(y / x);
    if (x < 0) t = t + pi;
    return t;
}

extended PositiveQuadrantAngle(extended y, extended x) {
    extended t = QuadrantAngle(y, x);
    if (t < 0) t = t + twoPi;
    return t;
}

} // namespace pramutik
