/*
 * Each comparison works in extended and passes only when its bound holds, so a NaN on either side
 * fails it. The three share one message builder, which prints both values, their difference and
 * their distance in ulps, then the bound that was missed.
 */
#include "tests/support/extended_compare.hpp"

#include <cmath>
#include <cstdio>

namespace pramutik {

std::string Show(extended x) {
    // The longest finite text, with a sign, 20 decimals and an exponent such as e-4951, takes 29
    // characters.
    char text[64];
    std::snprintf(text, sizeof text, "%.20Le", x);
    return text;
}

extended UlpDistance(extended a, extended b) {
    // Equal infinities must leave here, since their difference is NaN; +0 and -0 also count as
    // equal.
    if (a == b) return 0;
    // The larger magnitude sets the unit: for 1 and 1 - 2^-64 frexp gives exponent 1, so the unit
    // is 2^-63 and the distance 0.5, though the two are neighbours.
    extended scale = std::fmax(std::fabs(a), std::fabs(b));
    int exponent = 0;
    std::frexp(scale, &exponent);
    // One unit in the last place of a value in [2^(exponent-1), 2^exponent).
    extended ulp = std::ldexp(1.0L, exponent - 64);
    return std::fabs(a - b) / ulp;
}

static ::testing::AssertionResult Failure(const char* gotExpr, const char* wantedExpr,
                                          extended got, extended wanted, const std::string& why) {
    return ::testing::AssertionFailure()
           << gotExpr << " = " << Show(got) << "\n  wanted " << wantedExpr << " = " << Show(wanted)
           << "\n  difference " << Show(got - wanted) << " (" << Show(UlpDistance(got, wanted))
           << " ulp); " << why;
}

::testing::AssertionResult ExtendedNear(const char* gotExpr, const char* wantedExpr,
                                        const char* tolExpr, extended got, extended wanted,
                                        extended tolerance) {
    if (std::fabs(got - wanted) <= tolerance) return ::testing::AssertionSuccess();
    return Failure(gotExpr, wantedExpr, got, wanted,
                   std::string("tolerance ") + tolExpr + " = " + Show(tolerance));
}

::testing::AssertionResult ExtendedUlps(const char* gotExpr, const char* wantedExpr,
                                        const char* ulpsExpr, extended got, extended wanted,
                                        extended ulps) {
    if (UlpDistance(got, wanted) <= ulps) return ::testing::AssertionSuccess();
    return Failure(gotExpr, wantedExpr, got, wanted, std::string("allowed ") + ulpsExpr + " ulp");
}

::testing::AssertionResult ExtendedRelative(const char* gotExpr, const char* wantedExpr,
                                            const char* tolExpr, extended got, extended wanted,
                                            extended tolerance) {
    // The bound shrinks with wanted: at wanted = 0 a finite tolerance accepts nothing but zero.
    if (std::fabs(got - wanted) <= tolerance * std::fabs(wanted))
        return ::testing::AssertionSuccess();
    return Failure(gotExpr, wantedExpr, got, wanted,
                   std::string("relative tolerance ") + tolExpr + " = " + Show(tolerance));
}

} // namespace pramutik
