#pragma once
// The one real type of the system: the x87 80-bit extended format with its
// 64-bit significand. Every quantity of the orbit theory is held in it, and
// every decimal constant is written as a long double literal (1e-6L, 0.375L):
// a bare double literal would cap the precision at 53 bits.
#include <array>
#include <limits>

namespace pramutik {

using extended = long double;

static_assert(std::numeric_limits<extended>::digits == 64,
              "extended must be the 80-bit x87 format with a 64-bit significand");
static_assert(std::numeric_limits<extended>::is_iec559, "extended must be IEEE arithmetic");

// A position (km) or a velocity (km/s) in the equatorial frame of the gravity
// model, z along the polar axis: index 0, 1, 2 for x, y, z.
using Vector3 = std::array<extended, 3>;

} // namespace pramutik
