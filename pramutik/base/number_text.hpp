#pragma once
// The one checked reader of a number given as text (a command-line value, a
// field of a CSV, a token of a trajectory file), for every tool.
#include <cstddef>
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

} // namespace pramutik
