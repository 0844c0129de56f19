// The tools' number reader: the accepted form, the value against strtold's
// correctly rounded one (also past the 19 digits the file readers sum exactly),
// and the double range at its edge.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <string>

#include "pramutik/base/number_text.hpp"

namespace pramutik {

namespace {

TEST(NumberText, AcceptedFormsGiveTheCorrectlyRoundedValue) {
    const char* accepted[] = {"0",      "-0.25",  "+7",    ".5",      "5.",
                              "2.5E+3", "1e-3",   "0.1",   "6378.1363",
                              // 25 digits: beyond what a sum of digits keeps exactly
                              "0.1000000000000000000000001", "3.141592653589793238462643383",
                              "1.7976931348623157e308", "-1.7976931348623157e308", "1e-400"};
    for (const char* text : accepted) {
        extended value = -1;
        EXPECT_TRUE(ReadNumber(text, value)) << text;
        EXPECT_EQ(value, std::strtold(text, nullptr)) << text;
    }
}

TEST(NumberText, RejectedForms) {
    const char* rejected[] = {"",      " 1",   "1 ",   "1,",   "+",     "-",     ".",     "e5",   "1e",
                              "1e+",   "0x1p3", "0X10", "inf",  "-inf",  "nan",   "1.2.3", "--1",  "1e5.0",
                              "1d3",   "7000km"};
    for (const char* text : rejected) {
        extended value = -1;
        EXPECT_FALSE(ReadNumber(text, value)) << '"' << text << '"';
        EXPECT_EQ(value, 0) << text;
    }
}

TEST(NumberText, DoubleRangeIsTheLimitAndAValueBeyondItIsReported) {
    extended value = 0;
    // The largest double reads; the next decimal step beyond it does not, but its
    // value is there to name it (a trajectory reader says "beyond the range").
    ASSERT_TRUE(ReadNumber("1.7976931348623157e308", value));
    EXPECT_FALSE(ReadNumber("1.8e308", value));
    EXPECT_EQ(value, 1.8e308L);
    EXPECT_FALSE(ReadNumber("-1e400", value));
    EXPECT_EQ(value, -1e400L);
    // Beyond the extended range: neither a value nor a form.
    EXPECT_FALSE(ReadNumber("1e5000", value));
    // Only the text given is read: a view into a longer buffer stops at its end.
    const std::string line = "12.5,99";
    ASSERT_TRUE(ReadNumber(std::string_view(line).substr(0, 4), value));
    EXPECT_EQ(value, 12.5L);
}

TEST(NumberText, PositiveNumbers) {
    extended value = 0;
    EXPECT_TRUE(ReadPositiveNumber("1e-300", value));
    EXPECT_FALSE(ReadPositiveNumber("0", value));
    EXPECT_FALSE(ReadPositiveNumber("-2", value));
    EXPECT_FALSE(ReadPositiveNumber("2x", value));
}

// Fixed-column digits: a field of digits only, within the text, that a long
// long holds (a longer run of digits would overflow it).
TEST(NumberText, DecimalFields) {
    long long v = -1;
    EXPECT_TRUE(DecimalField("x2016y", 1, 4, v));
    EXPECT_EQ(v, 2016);
    EXPECT_TRUE(DecimalField("999999999999999999", 0, 18, v));
    EXPECT_EQ(v, 999999999999999999LL);
    EXPECT_FALSE(DecimalField("2222222222222222222", 0, 19, v));
    EXPECT_FALSE(DecimalField("20 6", 0, 4, v));
    EXPECT_FALSE(DecimalField("-16", 0, 3, v));
    EXPECT_FALSE(DecimalField("2016", 2, 3, v));
    EXPECT_FALSE(DecimalField("2016", 5, 0, v));
}

} // namespace

} // namespace pramutik
