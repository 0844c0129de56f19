// Fuzzing the number and run readers: one run parsed as an integer and as a
// real, and the whole input read as a file by a sequence of ReadInt, ReadReal,
// SkipLine and ReadLineText that its first byte chooses.
//
// Properties: an accepted integer is the value its digits say; an accepted real
// is finite and, for at most 19 mantissa digits and a power of ten of at most
// 27, the correctly rounded value (strtold's); the readers end at the end of
// the file or stop with a documented stop line.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pramutik/base/text_input.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

using namespace pramutik;

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Mantissa digits and the power of ten (exponent less fraction digits) of a run
// of the accepted form [+-]digits[.digits][(e|E)[+-]digits].
void MantissaAndPower(std::string_view run, int& digits, long& power) {
    std::size_t i = 0;
    digits = 0;
    int fraction = 0;
    if (i < run.size() && (run[i] == '+' || run[i] == '-')) ++i;
    for (; i < run.size() && IsDigit(run[i]); ++i) ++digits;
    if (i < run.size() && run[i] == '.')
        for (++i; i < run.size() && IsDigit(run[i]); ++i, ++fraction) ++digits;
    long exponent = 0;
    bool negative = false;
    if (i < run.size() && (run[i] == 'e' || run[i] == 'E')) {
        ++i;
        if (i < run.size() && (run[i] == '+' || run[i] == '-')) negative = run[i++] == '-';
        for (; i < run.size(); ++i) exponent = exponent * 10 + (run[i] - '0');
    }
    power = (negative ? -exponent : exponent) - fraction;
}

void CheckParsers(std::string_view run) {
    const std::string text(run);
    std::int32_t i = 0;
    if (ParseInt(run, i)) {
        fuzz::Require(text.find_first_not_of("+-0123456789") == std::string::npos, "integer of another form accepted");
        fuzz::Require(std::strtoll(text.c_str(), nullptr, 10) == i, "integer is not the value of its digits");
    }
    extended x = 0;
    if (ParseReal(run, x)) {
        fuzz::Require(std::isfinite(x), "real beyond the extended range accepted");
        int digits = 0;
        long power = 0;
        MantissaAndPower(run, digits, power);
        if (digits <= 19 && power >= -27 && power <= 27)
            fuzz::Require(x == std::strtold(text.c_str(), nullptr), "real is not correctly rounded");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 64) CheckParsers(std::string_view(reinterpret_cast<const char*>(data), 64));
    else CheckParsers(std::string_view(reinterpret_cast<const char*>(data), size));
    if (size == 0) return 0;
    const std::uint8_t plan = data[0];
    const std::string path = fuzz::WriteInputFile(data + 1, size - 1);
    fuzz::RunCatchingStop(
        [&] {
            static TextFile file; // 64 kB of buffer: not on the stack
            OpenForReading(file, path);
            for (std::size_t k = 0; k < 4 * size && !AtEnd(file); ++k) {
                switch ((plan >> (2 * (k % 4))) & 3u) {
                case 0: ReadInt(file); break;
                case 1: ReadReal(file); break;
                case 2: SkipLine(file); break;
                default: fuzz::Require(ReadLineText(file, 255).size() <= 255, "line text beyond its limit"); break;
                }
            }
            CloseFile(file);
        },
        false);
    return 0;
}
