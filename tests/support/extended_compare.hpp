#pragma once
// Comparisons of extended values for GoogleTest. EXPECT_NEAR and
// EXPECT_DOUBLE_EQ round their arguments to double and cannot see errors below
// 1e-16; these keep the 64-bit significand and print both values with 21
// significant digits.
#include <gtest/gtest.h>

#include <string>

#include "pramutik/base/extended.hpp"

namespace pramutik {

// The value with 21 significant digits.
std::string Show(extended x);

// Distance in units in the last place of the larger magnitude (0 for equal values).
extended UlpDistance(extended a, extended b);

// |got - wanted| <= tolerance.
::testing::AssertionResult ExtendedNear(const char* gotExpr, const char* wantedExpr,
                                        const char* tolExpr, extended got, extended wanted,
                                        extended tolerance);
// Within `ulps` units in the last place.
::testing::AssertionResult ExtendedUlps(const char* gotExpr, const char* wantedExpr,
                                        const char* ulpsExpr, extended got, extended wanted,
                                        extended ulps);
// |got - wanted| <= tolerance * |wanted|.
::testing::AssertionResult ExtendedRelative(const char* gotExpr, const char* wantedExpr,
                                            const char* tolExpr, extended got, extended wanted,
                                            extended tolerance);

#define EXPECT_EXT_NEAR(got, wanted, tol) EXPECT_PRED_FORMAT3(ExtendedNear, got, wanted, tol)
#define EXPECT_EXT_ULPS(got, wanted, ulps) EXPECT_PRED_FORMAT3(ExtendedUlps, got, wanted, ulps)
#define EXPECT_EXT_REL(got, wanted, tol) EXPECT_PRED_FORMAT3(ExtendedRelative, got, wanted, tol)
#define ASSERT_EXT_NEAR(got, wanted, tol) ASSERT_PRED_FORMAT3(ExtendedNear, got, wanted, tol)

} // namespace pramutik
