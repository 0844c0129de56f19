#pragma once
// The one checked reader of a number given as text (a command-line value, a
// field of a CSV, a token of a trajectory file), for every tool, and the one
// writer of an extended value in the scientific form of the output files.
#include <cstddef>
#include <string>
#include <string_view>

#include "pramutik/base/extended.hpp"

namespace pramutik {

// Given: text, the whole of which is to be one decimal number: an optional sign,
// digits with an optional point (at least one digit), an optional exponent
// (e or E, an optional sign, digits); no blanks, no hexadecimal form, no inf or
// nan (the form that ParseReal of text_input.hpp accepts).
// Returned: true when the text is of that form and its value lies within the
// range of a double (|x| <= DBL_MAX, and not beyond the extended range);
// false otherwise.
// value: strtold's value of the text (the correctly rounded extended) when the
// form is right, also when it lies beyond the double range, so that a caller
// can say so; 0 when the form is wrong.
// Notes: pure, thread-safe; never reads beyond the text.
bool ReadNumber(std::string_view text, extended& value);

// Given: text, to be a whole positive number (> 0) in the form of ReadNumber.
// Returned: true with its value, false otherwise.
bool ReadPositiveNumber(std::string_view text, extended& value);

// Given: text, a position and a count. Returned: true with the `count`
// characters of s from `pos` read as a whole decimal number (digits only, no
// sign, no blanks); false when one of them is no digit, s is shorter, or
// count exceeds 18 (what a long long holds).
bool DecimalField(std::string_view s, std::size_t pos, std::size_t count, long long& value);

// Characters that WriteScientific may write, its terminating zero included.
constexpr std::size_t ScientificTextSize = 32;

// WriteScientific: an extended value as d.ddd...e+XX, the text of
// std::snprintf(out, ScientificTextSize, "%.*Le", digitsAfterPoint, x) under
// the C library of GNU systems, in the default rounding mode.
// Given:    x, any value (finite, infinite, NaN, signed zero, subnormal);
//           digitsAfterPoint from 0 to 19 (1 to 20 significant digits; the
//           output files use 16 and 19); out, room for ScientificTextSize
//           characters.
// Returned: the number of characters written before the terminating zero;
//           out holds "-" for a set sign bit (also -0 and -nan), the
//           significant digits of x correctly rounded (to nearest, ties to
//           even, on the exact binary value), the exponent with its sign and
//           at least two digits; "inf", "nan" for those values. A
//           digitsAfterPoint below 0 is taken as 0, above 19 as 19.
// Notes:    pure, thread-safe, no allocation. Exact: for the magnitudes of the
//           output files (1e-21 to 1e17 at 16 digits, 1e-18 to 1e19 at 19) in
//           fixed 192-bit integer arithmetic, some 7 times faster than
//           snprintf (bench/number_text_bench.cpp); beyond those in big-integer
//           arithmetic over the whole extended range. The identity with
//           snprintf is tested on edge cases, ties and random values
//           (tests/pramutik/base/number_text_test.cpp).
std::size_t WriteScientific(extended x, int digitsAfterPoint, char* out);

// The same text as a string, or appended to one (the rows of a file).
std::string ScientificText(extended x, int digitsAfterPoint);
void AppendScientific(std::string& text, extended x, int digitsAfterPoint);

} // namespace pramutik
