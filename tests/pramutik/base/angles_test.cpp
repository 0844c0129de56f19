// The reduction into one turn: [0, turn) on both sides of zero, whole turns
// to zero, and an angle already in the turn left exactly as it is.
#include <gtest/gtest.h>

#include <numbers>

#include "pramutik/base/angles.hpp"
#include "tests/support/extended_compare.hpp"

namespace pramutik {

namespace {

TEST(AngleInTurn, ReducesIntoZeroToOneTurn) {
    const extended twoPi = 2.0L * std::numbers::pi_v<extended>;
    struct Case {
        extended x, turn, wanted, tol;
    };
    // Tolerances: the rounding of k turns of a rounded 2 pi (2.5e-19 rad a turn),
    // and none for 360, which is exact.
    const Case cases[] = {
        {0, twoPi, 0, 0},
        {1.25L, twoPi, 1.25L, 0},
        {-1, twoPi, twoPi - 1, 1e-18L},
        {7, twoPi, 7 - twoPi, 1e-18L},
        {-360.5L, 360, 359.5L, 0},
        {720, 360, 0, 0},
        {359.75L, 360, 359.75L, 0},
    };
    for (const Case& c : cases) {
        const extended y = AngleInTurn(c.x, c.turn);
        EXPECT_GE(y, 0) << c.x;
        EXPECT_LT(y, c.turn) << c.x;
        EXPECT_EXT_NEAR(y, c.wanted, c.tol);
    }
}

} // namespace

} // namespace pramutik
