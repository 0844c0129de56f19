// The generator and the floating-point stops.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>

#include "program/random.hpp"
#include "program/run_time_stop.hpp"

namespace pramutik {

namespace {

// The state is advanced first, as state * 134775813 + 1, and the draw is then scaled from the new
// state: 0 becomes 1, and 360 / 2^32 truncates to 0.
TEST(Random, FirstDrawFromSeedZero) {
    std::uint32_t randomSeed = 0;
    EXPECT_EQ(RandomBelow(randomSeed, 360), 0);
    EXPECT_EQ(randomSeed, 1u);
    // (1*134775813 + 1) * 360 / 2^32 = 11.29...
    EXPECT_EQ(RandomBelow(randomSeed, 360), 11);
    EXPECT_EQ(randomSeed, 134775814u);
}

TEST(Random, StaysBelowItsBoundAndCoversIt) {
    std::uint32_t randomSeed = 0xFFFFFFFFu; // the largest state gives the largest product
    std::set<int> seen;
    // 20000 draws give each of the 360 values about 55 chances, and the fixed seed makes the
    // outcome the same on every run.
    for (int i = 0; i < 20000; ++i) {
        const int r = RandomBelow(randomSeed, 360);
        ASSERT_LT(r, 360);
        seen.insert(r);
    }
    EXPECT_EQ(seen.size(), 360u) << "every angle can be drawn";
    randomSeed = 0xFFFFFFFEu; // next state 0xFFFFFFFF * ... mod 2^32
    // With bound 1 the scaled value state / 2^32 stays below 1, so each draw truncates to 0.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(RandomBelow(randomSeed, 1), 0);
}

TEST(Random, SeedFromClockPacksTheTimeOfDay) {
    std::uint32_t randomSeed = 0;
    SeedRandomFromClock(randomSeed);
    // Low word: hour in the high byte, minute in the low byte; high word: second, then hundredths.
    // 13:45:30.25 packs to 0x1E190D2D.
    std::uint32_t hoursMinutes = randomSeed & 0xFFFFu;
    std::uint32_t secondsHundredths = randomSeed >> 16;
    EXPECT_LT(hoursMinutes >> 8, 24u);
    EXPECT_LT(hoursMinutes & 0xFFu, 60u);
    // 60 is allowed because a clock may report a leap second.
    EXPECT_LE(secondsHundredths >> 8, 60u);
    EXPECT_LT(secondsHundredths & 0xFFu, 100u);
}

// Volatile operands keep the compiler from folding the faulting operations, so they execute after
// the traps are enabled.
volatile long double zero = 0.0L;
volatile long double minusOne = -1.0L;
volatile long double huge = 1e4900L;

TEST(TrapsDeathTest, FaultsStopWithTheirNumbers) {
    // EXPECT_EXIT runs its statement in a child process, so neither the stop nor the enabled traps
    // reach this one.
    EXPECT_EXIT(
        {
            EnableFloatingPointTraps();
            volatile long double q = 1.0L / zero;
            (void)q;
        },
        ::testing::ExitedWithCode(200), "");
    EXPECT_EXIT(
        {
            EnableFloatingPointTraps();
            volatile long double r = std::sqrt(minusOne);
            (void)r;
        },
        ::testing::ExitedWithCode(207), "");
    // The product 1e9800 exceeds the 80-bit format's largest value, about 1.2e4932.
    EXPECT_EXIT(
        {
            EnableFloatingPointTraps();
            volatile long double p = huge * huge;
            (void)p;
        },
        ::testing::ExitedWithCode(205), "");
    EXPECT_EXIT(
        {
            EnableFloatingPointTraps();
            volatile long double q = zero / zero;
            (void)q;
        },
        ::testing::ExitedWithCode(207), "")
        << "0/0 is an invalid operation";
}

TEST(Traps, UnderflowAndInexactGoOn) {
    // Here the traps are enabled in the test process itself: a trapped underflow or inexact result
    // would end it before the checks.
    EnableFloatingPointTraps();
    volatile long double tiny = 1e-4940L;
    volatile long double smaller = tiny * tiny; // underflows to zero
    volatile long double third = 1.0L / 3.0L;    // inexact
    EXPECT_EQ(smaller, 0.0L);
    EXPECT_GT(third, 0.33L);
}

} // namespace

} // namespace pramutik
