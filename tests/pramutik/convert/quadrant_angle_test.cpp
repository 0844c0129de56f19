// The quadrant arctangents: their ranges [-pi/2, 3pi/2) and [0, 2pi), the axes
// decided by the sign of y alone, and agreement with the true polar angle.
#include <cmath>
#include <numbers>

#include "pramutik/convert/conversion.hpp"
#include "tests/support/extended_compare.hpp"

namespace pramutik {

namespace {

constexpr extended pi = std::numbers::pi_v<extended>;

struct AngleCase {
    extended y;
    extended x;
    extended quadrant;  // QuadrantAngle(y, x)
    extended positive;  // PositiveQuadrantAngle(y, x)
};

// The axes are exact (no arctangent is taken there or it is atan(0)); the
// diagonals carry the rounding of atan(+-1) plus one addition of pi or 2pi.
const AngleCase kCases[] = {
    {1, 0, pi / 2, pi / 2},
    {-1, 0, -pi / 2, 3 * pi / 2},
    {0, 0, -pi / 2, 3 * pi / 2},                   // the origin counts as the negative y axis
    {1, -0.0L, pi / 2, pi / 2},                    // a negative zero abscissa is zero
    {-1, -0.0L, -pi / 2, 3 * pi / 2},
    {0, 1, 0, 0},
    {0, -1, pi, pi},
    {1, 1, pi / 4, pi / 4},
    {1, -1, 3 * pi / 4, 3 * pi / 4},
    {-1, -1, 5 * pi / 4, 5 * pi / 4},              // not the -3pi/4 of atan2
    {-1, 1, -pi / 4, 7 * pi / 4},
    {1e-30L, -1, pi, pi},                          // just above the negative x axis
    {-1e-30L, -1, pi, pi},                         // just below it: still near pi, no jump
    {-1e-30L, 1, -1e-30L, 2 * pi},                 // 2pi - 1e-30 rounds to 2pi
};

TEST(QuadrantAngle, TableOfAxesAndDiagonals) {
    for (const AngleCase& c : kCases) {
        SCOPED_TRACE("y = " + Show(c.y) + ", x = " + Show(c.x));
        EXPECT_EXT_ULPS(QuadrantAngle(c.y, c.x), c.quadrant, 2);
        EXPECT_EXT_ULPS(PositiveQuadrantAngle(c.y, c.x), c.positive, 2);
    }
}

TEST(QuadrantAngle, AgreesWithPolarAngleAroundTheCircle) {
    // Points of every quadrant and radius: the angle reproduces the point and
    // lies in its range.
    for (int k = 0; k < 720; ++k) {
        const extended theta = (k + 0.37L) * (pi / 360) - pi / 2;  // covers [-pi/2, 3pi/2)
        const extended r = k % 3 == 0 ? 1e-3L : (k % 3 == 1 ? 1 : 4e4L);
        const extended y = r * std::sin(theta);
        const extended x = r * std::cos(theta);
        const extended q = QuadrantAngle(y, x);
        const extended p = PositiveQuadrantAngle(y, x);
        SCOPED_TRACE("theta = " + Show(theta));
        EXPECT_GE(q, -pi / 2);
        EXPECT_LT(q, 3 * pi / 2);
        EXPECT_GE(p, 0);
        EXPECT_LT(p, 2 * pi);
        EXPECT_EXT_NEAR(q, theta, 1e-17L);
        EXPECT_EXT_NEAR(std::remainder(p - theta, 2 * pi), 0, 1e-17L);
    }
}

}  // namespace

} // namespace pramutik
