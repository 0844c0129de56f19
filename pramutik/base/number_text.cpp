// A number from text: the form is checked by the input readers' own parser
// (ParseReal), the value is strtold's (correctly rounded for any number of
// digits), and the range is that of a double, the widest that every other
// program reading the same files takes.
#include "pramutik/base/number_text.hpp"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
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

} // namespace pramutik
