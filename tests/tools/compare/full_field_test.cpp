// The intermediate orbit in the full 70 x 70 field, on the main job's 7-day
// trajectory of test orbit 1 (integrated once by the CTest fixture). From the
// first state the residual is mostly an along-track drift of some 1.7 km a
// day, from the mean-motion bias that the short-period tesseral terms put into
// the osculating state; a fitted start takes most of it out. Both bounds are
// two-sided: a fit that did nothing, or a comparison that lost the tesserals,
// fails as well.
#include <gtest/gtest.h>

#include "tests/tools/compare/compare_fixtures.hpp"

using namespace compare_test;

namespace {

struct Maxima {
    extended fromFirst = 0, fitted = 0;
};

Maxima MaximaOverSevenDays(extended fitDays) {
    const Comparison c = CompareFile(FULL_FIELD_RESULTS, fitDays);
    EXPECT_EQ(c.fromFirst.size(), 10081u);
    EXPECT_TRUE(c.fit.converged()) << c.fit.failure;
    EXPECT_EQ(c.daysFitted.size(), 7u);
    return {Largest(c.fromFirst, &RtnResidual::dr), Largest(c.fitted, &RtnResidual::dr)};
}

TEST(FullField, SevenDayFitKeepsTheResidualNearOneKilometre) {
    const Maxima m = MaximaOverSevenDays(0);
    EXPECT_GT(m.fromFirst, 11.0L);
    EXPECT_LT(m.fromFirst, 12.5L);
    EXPECT_LE(m.fitted, 1.2L);
    EXPECT_GT(m.fitted, 0.8L);
}

TEST(FullField, FitOverTheFirstDayHoldsSevenDays) {
    const Maxima m = MaximaOverSevenDays(1);
    EXPECT_LE(m.fitted, 2.1L);
    EXPECT_GT(m.fitted, 1.5L);
}

} // namespace
