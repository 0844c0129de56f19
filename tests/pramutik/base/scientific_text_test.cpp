// The writer of the output files' numbers against the C library's "%.*Le":
// the same text for the edge values (signed zeros, infinities, NaNs, the
// subnormal and normal limits, every power of ten near the file magnitudes and
// across the range, with their neighbours), for exact ties (rounded to even,
// so a rounding on a double or on a shortened value would show), and for
// random values at the two precisions of the files and at every other.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "pramutik/base/number_text.hpp"

namespace pramutik {

namespace {

std::string LibraryText(extended x, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*Le", digits, x);
    return text;
}

// The bits of x, to name a value that differs.
std::string Bits(extended x) {
    unsigned char b[sizeof(extended)];
    std::memcpy(b, &x, sizeof b);
    char text[32];
    std::snprintf(text, sizeof text, "%02x%02x:%02x%02x%02x%02x%02x%02x%02x%02x", b[9], b[8], b[7], b[6], b[5],
                  b[4], b[3], b[2], b[1], b[0]);
    return text;
}

extended FromBits(std::uint16_t signExponent, std::uint64_t m) {
    extended x = 0;
    unsigned char b[sizeof(extended)] = {};
    std::memcpy(b, &m, 8);
    std::memcpy(b + 8, &signExponent, 2);
    std::memcpy(&x, b, sizeof b);
    return x;
}

// Counts the values whose text differs from the C library's and reports the
// first few.
struct Checker {
    int differing = 0;
    long checked = 0;
    void Check(extended x, int digits) {
        ++checked;
        const std::string want = LibraryText(x, digits);
        char got[ScientificTextSize];
        const std::size_t n = WriteScientific(x, digits, got);
        if (want == got && n == want.size()) return;
        if (++differing <= 5)
            ADD_FAILURE() << "x = " << Bits(x) << ", %." << digits << "Le: wanted " << want << ", got " << got;
    }
};

constexpr int FileDigits[] = {16, 19};

TEST(ScientificText, EdgeValuesAndPowersOfTen) {
    const extended inf = std::numeric_limits<extended>::infinity();
    const extended nan = std::numeric_limits<extended>::quiet_NaN();
    std::vector<extended> values = {0.0L, -0.0L, inf, -inf, nan, -nan, LDBL_MIN, -LDBL_MIN, LDBL_MAX,
                                    -LDBL_MAX, LDBL_TRUE_MIN, -LDBL_TRUE_MIN, 3 * LDBL_TRUE_MIN,
                                    LDBL_MIN - LDBL_TRUE_MIN, 1.0L, -1.0L, 0.5L, 9.5L, 0.1L, -2206.0067270529418038L,
                                    std::numeric_limits<extended>::signaling_NaN(), DBL_MAX, DBL_MIN, DBL_TRUE_MIN,
                                    18446744073709551615.0L, 18446744073709551616.0L};
    // Every power of ten from 1e-45 to 1e45 (the fixed-width part and its
    // edges), every 7th beyond over the whole range, each with its neighbours:
    // the carry of 9.99...e(k-1) into 1e(k) and the estimate of the exponent.
    for (int k = -4951; k <= 4932; k += (k >= -45 && k <= 45) ? 1 : 7) {
        char text[16];
        std::snprintf(text, sizeof text, "1e%d", k);
        const extended p = std::strtold(text, nullptr);
        values.insert(values.end(), {p, std::nextafter(p, 0.0L), std::nextafter(p, inf), -p});
    }
    // The encodings that arithmetic never makes: a pseudo-denormal (the
    // integer bit set at the smallest exponent), an unnormal, a pseudo-infinity.
    values.insert(values.end(), {FromBits(0, (std::uint64_t{1} << 63) | 5), FromBits(0x3fff, 5),
                                 FromBits(0x7fff, 0), FromBits(0xffff, 1)});
    // Powers of two, where the binary exponent changes.
    for (int b = -16445; b <= 16383; b += 61) values.push_back(std::ldexp(1.0L, b));
    Checker c;
    for (extended x : values)
        for (int digits : FileDigits) c.Check(x, digits);
    for (extended x : {0.0L, -0.0L, 1.0L, 9.5L, 0.95L, LDBL_TRUE_MIN, LDBL_MAX, 1e-20L, 99.5L, 1e17L})
        for (int digits = 0; digits <= 19; ++digits) c.Check(x, digits);
    EXPECT_EQ(c.differing, 0) << "of " << c.checked;
}

TEST(ScientificText, ExactTiesRoundToEven) {
    // x = u 2^-j (u odd) has the significant digits of u 5^j, the last a 5:
    // at one digit fewer it lies exactly half-way between two neighbours.
    std::mt19937_64 random(20270103);
    Checker c;
    int ties = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        const int j = 1 + static_cast<int>(random() % 27);
        __extension__ typedef unsigned __int128 u128;
        u128 p5 = 1;
        for (int i = 0; i < j; ++i) p5 *= 5;
        // u below 10^21 / 5^j and below 2^64, so that u 5^j has at most 21 digits
        u128 limit = (static_cast<u128>(100000000000ULL) * 10000000000ULL) / p5;
        if (limit > (static_cast<u128>(1) << 64)) limit = static_cast<u128>(1) << 64;
        if (limit < 2) continue;
        const std::uint64_t range = static_cast<std::uint64_t>(limit - 1);
        const std::uint64_t u = (random() % range) | 1;
        u128 digitsOf = static_cast<u128>(u) * p5;
        int n = 0;
        for (; digitsOf; digitsOf /= 10) ++n;
        if (n < 2 || n > 21) continue;
        const extended x = std::ldexp(static_cast<extended>(u), -j - 2 * static_cast<int>(random() % 3));
        // the tie itself at n - 1 digits, and its neighbours, which are not ties
        c.Check(x, n - 2);
        c.Check(-x, n - 2);
        c.Check(std::nextafter(x, 0.0L), n - 2);
        c.Check(std::nextafter(x, 1e30L), n - 2);
        ++ties;
    }
    // Integer ties at 17 digits: 18-digit odd multiples of 5, exact in 64 bits.
    for (int trial = 0; trial < 2000; ++trial) {
        const std::uint64_t u = 100000000000000000ULL + (random() % 90000000000000000ULL) / 10 * 10 + 5;
        c.Check(static_cast<extended>(u), 16);
        c.Check(static_cast<extended>(u) * 10, 16);
    }
    EXPECT_GT(ties, 10000);
    EXPECT_EQ(c.differing, 0) << "of " << c.checked;
}

TEST(ScientificText, RandomValues) {
    std::mt19937_64 random(4951);
    Checker c;
    // The magnitudes of the output files (2^-80 to 2^80, km, km/s, s and
    // their residuals): all 64 bits of the significand random.
    for (int trial = 0; trial < 300000; ++trial) {
        const std::uint64_t m = random() | (std::uint64_t{1} << 63);
        const int b = static_cast<int>(random() % 161) - 80;
        const std::uint16_t se = static_cast<std::uint16_t>((16383 + b) | (trial % 2 ? 0x8000 : 0));
        c.Check(FromBits(se, m), FileDigits[trial % 2]);
    }
    // Any exponent, any precision, subnormals among them.
    for (int trial = 0; trial < 3000; ++trial) {
        const std::uint64_t m = random();
        const std::uint16_t biased = static_cast<std::uint16_t>(random() % 0x7fff);
        const std::uint64_t significand = biased == 0 ? m >> 1 : m | (std::uint64_t{1} << 63);
        c.Check(FromBits(biased, significand), static_cast<int>(random() % 20));
    }
    EXPECT_EQ(c.differing, 0) << "of " << c.checked;
}

TEST(ScientificText, PrecisionOutsideTheRangeIsClamped) {
    EXPECT_EQ(ScientificText(2.5L, -3), LibraryText(2.5L, 0));
    EXPECT_EQ(ScientificText(1.0L / 3, 40), LibraryText(1.0L / 3, 19));
    EXPECT_EQ(ScientificText(-1.0L / 3, 19), "-3.3333333333333333334e-01");
}

} // namespace

} // namespace pramutik
