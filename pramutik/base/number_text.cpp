// A number from text: the form is checked by the input readers' own parser
// (ParseReal), the value is strtold's (correctly rounded for any number of
// digits), and the range is that of a double, the widest that every other
// program reading the same files takes.
//
// A number to text. An extended x = m 2^e (m the 64-bit significand, e from
// -16445 to 16320) is written with P = digitsAfterPoint + 1 significant
// digits as d 10^k, 10^(P-1) <= d < 10^P, k = E - (P - 1), E = floor(log10 x).
// E is first taken as floor(b log10 2), b = floor(log2 x), which is E or
// E - 1; the quotient q = floor(x / 10^k) shows which (10^(P-1) <= q < 10^P),
// and one step of k mends it. The remainder x / 10^k - q, compared with one
// half exactly, rounds q to nearest with ties to even, as the C library does
// on the exact binary value; a carry to 10^P gives d = 10^(P-1) and E + 1.
//  - k <= 0 and e <= 0 (the magnitudes of the output files): q and the
//    remainder are the integer and fraction parts of N 2^-s, N = m 10^-k,
//    s = -e: for -k <= 38 N fits 192 bits (10^38 < 2^127), and the parts are
//    bit fields of N: exact, no division.
//  - k <= 0 beyond that: the same with N a big integer (m 10^-k 2^max(e,0),
//    at most 16,600 bits for the smallest subnormal).
//  - k > 0 (x >= 10^P): x / 10^k = N' / D' with N' = m 2^max(T,0),
//    D' = 5^k 2^max(-T,0), T = e - k; q by restoring division (q < 2^72),
//    the remainder against D' / 2.
// Nothing is rounded anywhere, so the digits are those of the exact value.
#include "pramutik/base/number_text.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pramutik/base/text_input.hpp"

namespace pramutik {

bool ReadNumber(std::string_view text, extended& value) {
    value = 0;
    extended checked = 0;
    if (text.empty() || !ParseReal(text, checked)) return false;
    const std::string copy(text); // strtold needs the end of the text marked
    errno = 0;
    char* end = nullptr;
    value = std::strtold(copy.c_str(), &end);
    return end == copy.c_str() + copy.size() && errno != ERANGE && std::isfinite(value) &&
           std::fabs(value) <= static_cast<extended>(DBL_MAX);
}

bool DecimalField(std::string_view s, std::size_t pos, std::size_t count, long long& value) {
    if (pos > s.size() || count > s.size() - pos || count > 18) return false; // 18 digits fit a long long
    value = 0;
    for (std::size_t k = pos; k < pos + count; ++k) {
        if (s[k] < '0' || s[k] > '9') return false;
        value = value * 10 + (s[k] - '0');
    }
    return true;
}

bool ReadPositiveNumber(std::string_view text, extended& value) {
    return ReadNumber(text, value) && value > 0;
}

namespace {

using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;

static_assert(sizeof(extended) >= 10 && std::numeric_limits<extended>::digits == 64);

constexpr std::array<u128, 39> Pow10 = [] {
    std::array<u128, 39> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
}();

// The part of x / 10^k beyond the integer q, against one half.
enum class Fraction { BelowHalf, Half, AboveHalf };

// A non-negative integer of 64-bit limbs, least significant first: room for
// m 10^4970 (the smallest subnormal at 20 digits) and 5^4932 2^72.
struct Big {
    static constexpr int Capacity = 264;
    std::array<u64, Capacity> w;
    int n = 0;
};

void MultiplySmall(Big& a, u64 f) {
    u64 carry = 0;
    for (int i = 0; i < a.n; ++i) {
        const u128 t = static_cast<u128>(a.w[i]) * f + carry;
        a.w[i] = static_cast<u64>(t);
        carry = static_cast<u64>(t >> 64);
    }
    if (carry) a.w[a.n++] = carry;
}

void ShiftLeft(Big& a, int bits) {
    const int limbs = bits / 64, sh = bits % 64;
    if (a.n == 0) return;
    a.w[a.n] = 0;
    for (int i = a.n; i >= 0; --i) {
        const u64 hi = a.w[i] << sh;
        const u64 lo = (sh && i > 0) ? a.w[i - 1] >> (64 - sh) : 0;
        a.w[i + limbs] = hi | lo;
    }
    for (int i = 0; i < limbs; ++i) a.w[i] = 0;
    a.n += limbs + 1;
    while (a.n > 0 && a.w[a.n - 1] == 0) --a.n;
}

void ShiftRightOne(Big& a) {
    for (int i = 0; i < a.n; ++i) a.w[i] = (a.w[i] >> 1) | (i + 1 < a.n ? a.w[i + 1] << 63 : 0);
    while (a.n > 0 && a.w[a.n - 1] == 0) --a.n;
}

int Compare(const Big& a, const Big& b) {
    if (a.n != b.n) return a.n < b.n ? -1 : 1;
    for (int i = a.n - 1; i >= 0; --i)
        if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
}

void Subtract(Big& a, const Big& b) { // a >= b
    u64 borrow = 0;
    for (int i = 0; i < a.n; ++i) {
        const u64 bi = i < b.n ? b.w[i] : 0;
        const u64 d = a.w[i] - bi - borrow;
        borrow = (a.w[i] < bi || (a.w[i] == bi && borrow)) ? 1 : 0;
        a.w[i] = d;
    }
    while (a.n > 0 && a.w[a.n - 1] == 0) --a.n;
}

// Bits [from, from + 64) of the limbs w[0..n).
u64 Bits64(const u64* w, int n, int from) {
    const int i = from / 64, sh = from % 64;
    const u64 lo = i < n ? w[i] : 0;
    const u64 hi = i + 1 < n ? w[i + 1] : 0;
    return sh ? (lo >> sh) | (hi << (64 - sh)) : lo;
}

// q = floor(N 2^-s) and the fraction for N = w[0..n); false when q needs more
// than 128 bits.
bool SplitAtBit(const u64* w, int n, int s, u128& q, Fraction& f) {
    for (int i = (s + 128) / 64; i < n; ++i) {
        const int low = (s + 128) % 64;
        const u64 above = i == (s + 128) / 64 ? (low ? w[i] >> low : w[i]) : w[i];
        if (above) return false;
    }
    q = static_cast<u128>(Bits64(w, n, s)) | static_cast<u128>(Bits64(w, n, s + 64)) << 64;
    f = Fraction::BelowHalf;
    if (s == 0) return true;
    const int r = s - 1; // the bit of one half
    if (!((r / 64 < n ? w[r / 64] : 0) >> (r % 64) & 1)) return true;
    bool sticky = false;
    for (int i = 0; i < r / 64 && i < n && !sticky; ++i) sticky = w[i] != 0;
    if (!sticky && r % 64 && r / 64 < n) sticky = (w[r / 64] & ((u64{1} << (r % 64)) - 1)) != 0;
    f = sticky ? Fraction::AboveHalf : Fraction::Half;
    return true;
}

// q = floor(m 2^e / 10^k) and the fraction, k <= 0, e <= 0, -k <= 38, in
// 192 bits; false outside that range.
bool QuotientFixed(u64 m, int e, int k, u128& q, Fraction& f) {
    if (e > 0 || k > 0 || -k > 38) return false;
    const u128 p = Pow10[-k];
    const u128 lo = static_cast<u128>(m) * static_cast<u64>(p);
    const u128 hi = static_cast<u128>(m) * static_cast<u64>(p >> 64);
    const u128 mid = (lo >> 64) + static_cast<u64>(hi);
    const u64 w[3] = {static_cast<u64>(lo), static_cast<u64>(mid),
                      static_cast<u64>(mid >> 64) + static_cast<u64>(hi >> 64)};
    return -e < 192 && SplitAtBit(w, 3, -e, q, f);
}

// The same for any m, e, k, in big integers.
void QuotientBig(u64 m, int e, int k, u128& q, Fraction& f) {
    Big num;
    num.w[0] = m;
    num.n = 1;
    if (k <= 0) {
        for (int left = -k; left > 0; left -= 19) MultiplySmall(num, static_cast<u64>(Pow10[std::min(left, 19)]));
        if (e > 0) ShiftLeft(num, e);
        SplitAtBit(num.w.data(), num.n, e < 0 ? -e : 0, q, f);
        return;
    }
    const int T = e - k;
    Big den;
    den.w[0] = 1;
    den.n = 1;
    for (int left = k; left > 0; left -= 27) {
        u64 p5 = 1;
        for (int i = 0; i < std::min(left, 27); ++i) p5 *= 5;
        MultiplySmall(den, p5);
    }
    if (T > 0) ShiftLeft(num, T);
    if (T < 0) ShiftLeft(den, -T);
    constexpr int QuotientBits = 72;
    Big b = den;
    ShiftLeft(b, QuotientBits - 1);
    q = 0;
    for (int j = QuotientBits - 1; j >= 0; --j) {
        if (Compare(num, b) >= 0) {
            Subtract(num, b);
            q |= static_cast<u128>(1) << j;
        }
        ShiftRightOne(b);
    }
    ShiftLeft(num, 1); // twice the remainder against the divisor
    const int c = Compare(num, den);
    f = c < 0 ? Fraction::BelowHalf : c == 0 ? Fraction::Half : Fraction::AboveHalf;
}

// "00" to "99".
constexpr std::array<char, 200> DigitPairs = [] {
    std::array<char, 200> t{};
    for (int i = 0; i < 100; ++i) {
        t[std::size_t(2 * i)] = static_cast<char>('0' + i / 10);
        t[std::size_t(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return t;
}();

// The eight digits of v < 10^8 at p.
inline void WriteEight(char* p, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) {
        const std::uint32_t r = v % 100;
        v /= 100;
        std::memcpy(p + 2 * i, DigitPairs.data() + 2 * r, 2);
    }
}

// The P digits of d (d < 10^20) as D.DDD...: three independent runs of eight
// digits (d below 10^19 after its 20th digit is taken off).
char* WriteDigits(char* out, u128 d, int P) {
    int lead = 0; // a 20th digit, the one that takes d past 64 bits
    if (P == 20)
        while (d >= Pow10[19]) {
            d -= Pow10[19];
            ++lead;
        }
    u64 v = static_cast<u64>(d);
    char digits[25];
    constexpr u64 E8 = 100000000;
    WriteEight(digits + 16, static_cast<std::uint32_t>(v % E8));
    v /= E8;
    WriteEight(digits + 8, static_cast<std::uint32_t>(v % E8));
    WriteEight(digits, static_cast<std::uint32_t>(v / E8));
    if (P == 20) digits[4] = static_cast<char>('0' + lead); // digits[5..23] hold the other 19
    const char* first = digits + 24 - P;
    *out++ = first[0];
    if (P > 1) {
        *out++ = '.';
        std::memcpy(out, first + 1, static_cast<std::size_t>(P - 1));
        out += P - 1;
    }
    return out;
}

} // namespace

std::size_t WriteScientific(extended x, int digitsAfterPoint, char* out) {
    const int P = std::clamp(digitsAfterPoint, 0, 19) + 1;
    unsigned char bytes[sizeof(extended)];
    std::memcpy(bytes, &x, sizeof bytes);
    u64 m;
    std::uint16_t signExponent;
    std::memcpy(&m, bytes, 8);
    std::memcpy(&signExponent, bytes + 8, 2);
    const int biased = signExponent & 0x7fff;
    char* p = out;
    if (signExponent >> 15) *p++ = '-';
    if (biased == 0x7fff || (biased != 0 && !(m >> 63))) {
        // infinity (integer bit alone); NaN; an unnormal, which the C library
        // also takes as NaN
        const char* word = (biased == 0x7fff && m == u64{1} << 63) ? "inf" : "nan";
        std::memcpy(p, word, 4);
        return static_cast<std::size_t>(p + 3 - out);
    }
    // A pseudo-denormal (the integer bit set at the smallest exponent) counts
    // as the subnormal of its other bits, as the C library takes it.
    if (biased == 0) m &= ~(u64{1} << 63);
    u128 d = 0;
    int E = 0;
    if (m != 0) {
        const int e = (biased == 0 ? 1 : biased) - 16383 - 63;
        const int b = 63 - __builtin_clzll(m) + e; // floor(log2 x)
        E = static_cast<int>((static_cast<long long>(b) * 1292913986LL) >> 32); // floor(b log10 2)
        Fraction f = Fraction::BelowHalf;
        for (;;) {
            const int k = E - (P - 1);
            if (!QuotientFixed(m, e, k, d, f)) QuotientBig(m, e, k, d, f);
            if (d < Pow10[P - 1]) --E;
            else if (d >= Pow10[P]) ++E;
            else break;
        }
        if (f == Fraction::AboveHalf || (f == Fraction::Half && (d & 1))) ++d;
        if (d == Pow10[P]) {
            d = Pow10[P - 1];
            ++E;
        }
    }
    p = WriteDigits(p, d, P);
    *p++ = 'e';
    *p++ = E < 0 ? '-' : '+';
    unsigned a = static_cast<unsigned>(E < 0 ? -E : E);
    char exponent[8];
    int n = 0;
    do {
        exponent[n++] = static_cast<char>('0' + a % 10);
        a /= 10;
    } while (a);
    if (n < 2) exponent[n++] = '0';
    while (n) *p++ = exponent[--n];
    *p = 0;
    return static_cast<std::size_t>(p - out);
}

std::string ScientificText(extended x, int digitsAfterPoint) {
    char text[ScientificTextSize];
    return std::string(text, WriteScientific(x, digitsAfterPoint, text));
}

void AppendScientific(std::string& text, extended x, int digitsAfterPoint) {
    char cell[ScientificTextSize];
    text.append(cell, WriteScientific(x, digitsAfterPoint, cell));
}

} // namespace pramutik
