// Output items: the fixed-point form of reals with its 18-digit mantissa, the
// 18-decimal cap, half-up rounding on the decimal digits, the sign bit, and
// fields that never truncate.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "program/text_output.hpp"

namespace pramutik {

namespace {

struct RealCase {
    extended x;
    int w;
    int d;
    const char* text;
    const char* why;
};

const RealCase realCases[] = {
    {1.25L, 30, 25, "          1.250000000000000000", "25 decimals capped at 18"},
    {1234567890123.0625L, 30, 18, "1234567890123.062500000000000000",
     "wider than the field: written in full, zeros after the 18th digit"},
    {0.006L, 1, 2, "0.01", "rounding carries into a new leading digit (k = 0)"},
    {0.004L, 1, 2, "0.00", "rounds to zero"},
    {-0.004L, 1, 2, "-0.00", "a negative value rounding to zero keeps its sign"},
    {9.9999L, 6, 2, " 10.00", "carry out of the first digit raises the exponent"},
    {0.0L, 6, 1, "   0.0", "zero"},
    {-0.0L, 6, 1, "  -0.0", "negative zero shows its sign bit"},
    {0.00123L, 1, 5, "0.00123", "leading zeros of a small value"},
    {2.5L, 1, 0, "3", "a tie rounds away from zero on the decimal digits"},
    {123456.5L, 1, 0, "123457", "tie with six digits"},
    {-2.5L, 1, 0, "-3", "negative tie"},
    {1080.0L, 20, 10, "     1080.0000000000", "the J2 line of the model report"},
    {-0.3125L, 30, 18, "         -0.312500000000000000", "a negative two-centre harmonic"},
    {1.25L, 30, 15, "             1.250000000000000", "15 decimals on the console"},
    {0.1L, 1, 18, "0.100000000000000000", "18 digits of the extended value nearest to 0.1"},
    {1.0L / 3.0L, 1, 18, "0.333333333333333333", "the 18th significant digit is exact"},
    {2.0L / 3.0L, 1, 18, "0.666666666666666667", "rounding of the 18-digit mantissa"},
    {0.9996L, 1, 3, "1.000", "rounds up to the next power of ten"},
    {5e-20L, 1, 18, "0.000000000000000000", "below the last decimal: zero (k < 0)"},
    {5e-19L, 1, 18, "0.000000000000000001", "half of the last decimal rounds up"},
    {-4.5e-19L, 1, 18, "-0.000000000000000000", "below half: zero with the sign"},
    {std::numeric_limits<extended>::denorm_min(), 1, 3, "0.000", "a subnormal is written as zero"},
    {6378136.3L, 15, 5, "  6378136.30000", "the radius in metres"},
    {1e36L, 1, 1, " 1.00000000000000000E+0036", "from 1e36 on the form is scientific"},
    {-1.5e40L, 30, 2, "    -1.50000000000000000E+0040", "negative scientific in a field"},
};

TEST(NumberFormat, RealItems) {
    for (const RealCase& c : realCases) {
        EXPECT_EQ(FormatReal(c.x, c.w, c.d), c.text) << c.why;
    }
}

TEST(NumberFormat, IntegersCharactersTexts) {
    EXPECT_EQ(FormatInt(2, 10), "         2");
    EXPECT_EQ(FormatInt(-17, 2), "-17") << "a field never truncates";
    EXPECT_EQ(FormatInt(0, 0), "0");
    EXPECT_EQ(FormatInt(-2147483647 - 1, 1), "-2147483648");

    std::string lines;
    TextSink sink;
    sink.capture = &lines;
    WriteChar(sink, 'n', 9);
    WriteChar(sink, ' ', 10);
    WriteText(sink, "ab", 4);
    WriteText(sink, "abcdef", 3);
    WriteInt(sink, 7, 0);
    WriteReal(sink, 1.5L, 5, 1);
    WriteLineEnd(sink);
    EXPECT_EQ(lines, "        n            ababcdef7  1.5\r\n");
}

TEST(NumberFormat, EveryDigitCountAgreesWithTheExactExpansion) {
    // For values whose 18-digit mantissa needs no rounding, the fixed-point text
    // is the C library's exact expansion rounded half up; compare both ways for
    // every decimal count on a spread of magnitudes.
    const extended values[] = {3.0L, 0.5L, 12.25L, 0.015625L, 1024.125L, 7.0L / 8.0L};
    for (extended x : values) {
        for (int d = 1; d <= 6; ++d) {
            char text[64];
            std::snprintf(text, sizeof text, "%.*Lf", d, x);
            std::string expected = text;
            // printf rounds exact ties to even, the system rounds them up.
            extended scaled = x * std::pow(10.0L, static_cast<extended>(d));
            if (scaled - std::floor(scaled) == 0.5L) continue;
            EXPECT_EQ(FormatReal(x, 1, d), expected) << "x = " << static_cast<double>(x) << " d = " << d;
        }
    }
}

} // namespace

} // namespace pramutik
