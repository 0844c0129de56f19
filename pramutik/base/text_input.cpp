// Reading numbers and lines from the system's input text files.
//
// A number is a run of characters of code above 32; an integer run is cut after
// 32 characters, a real run after 64, the rest left for the next read. A real's
// digits are accumulated in extended arithmetic (value*10 + digit) and scaled
// once by the power of ten of the point and the exponent: for up to 19 digits
// and a power of at most 27 (10^27 is exact in the 64-bit significand) the
// value is the correctly rounded one.
//
// Line ends: CR, CR LF, and also a bare LF, so that a file saved with Unix line
// ends reads line by line as well.
#include "pramutik/base/text_input.hpp"

#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pramutik/base/error.hpp"

namespace pramutik {

namespace {

constexpr std::size_t IntRunLength = 32;
constexpr std::size_t RealRunLength = 64;
constexpr int ExponentLimit = 4999; // |exponent| < 4999
constexpr int ExactPowers = 27;     // 10^0 .. 10^27 are exact extended values
constexpr int ExactDigits = 19;     // whole numbers of 19 digits are below 2^64

// Makes sure a character is in the buffer unless the file is exhausted.
bool Fill(TextFile& file) {
    if (file.pos < file.size) return true;
    if (file.eof || file.fd < 0) return false;
    for (;;) {
        ssize_t n = ::read(file.fd, file.buffer, sizeof file.buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            throw Error(ErrorCode::FileNotRead, std::strerror(err), file.name, 0, err);
        }
        file.pos = 0;
        file.size = static_cast<std::size_t>(n);
        if (n == 0) file.eof = true;
        return n > 0;
    }
}

// The next character as 0..255, or -1 at the end of the file.
int Peek(TextFile& file) {
    if (!Fill(file)) return -1;
    return static_cast<unsigned char>(file.buffer[file.pos]);
}

void Advance(TextFile& file) {
    const char ch = file.buffer[file.pos++];
    if (ch == '\r' || (ch == '\n' && !file.afterCR)) ++file.line;
    file.afterCR = ch == '\r';
}

[[noreturn]] void ThrowMalformed(const TextFile& file, int line, std::string_view run,
                                 const char* kind) {
    throw Error(ErrorCode::MalformedFile, "malformed " + std::string(kind) + " \"" + std::string(run) + "\"",
                file.name, line);
}

// The run of characters above 32 that follows the blanks, at most `limit`
// (<= RealRunLength) long, copied into `run` without allocating; its length.
// The characters are taken from the buffer a stretch at a time: none of them
// ends a line, and the last one consumed is not a CR.
std::size_t ReadRun(TextFile& file, std::size_t limit, char* run) {
    if (!SkipBlanks(file)) return 0;
    std::size_t n = 0;
    while (n < limit && Fill(file)) {
        const char* p = file.buffer + file.pos;
        const std::size_t available = std::min(file.size - file.pos, limit - n);
        std::size_t k = 0;
        while (k < available && static_cast<unsigned char>(p[k]) > 32) ++k;
        std::memcpy(run + n, p, k);
        n += k;
        file.pos += k;
        if (k > 0) file.afterCR = false;
        if (k < available) break; // a character of code 32 or less is next
    }
    return n;
}

extended PowerOfTen(int n) {
    static const extended exact[ExactPowers + 1] = {
        1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
        1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
        1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
    if (n <= ExactPowers) return exact[n];
    return std::pow(10.0L, static_cast<extended>(n));
}

// value * 10^n: false when the result is beyond the extended range. A result
// below the normalised range comes out as a subnormal or zero. value is a whole
// number from 1 to below 10^64 (at most 64 digits): with |n| <= 27 the factor is
// an exact power, and neither the product (below 10^91) nor the quotient (at
// least 1e-27) can overflow, underflow or be invalid, so no trap can fire and
// the floating-point environment is left alone. Beyond that the traps are held
// off for the operation.
bool Scale(extended value, int n, extended& result) {
    if (n >= -ExactPowers && n <= ExactPowers) {
        result = n >= 0 ? value * PowerOfTen(n) : value / PowerOfTen(-n);
        return true;
    }
    std::fenv_t saved;
    std::feholdexcept(&saved);
    if (n >= 0) {
        result = value * PowerOfTen(n);
    } else if (n >= -4900) {
        result = value / PowerOfTen(-n);
    } else {
        // 10^|n| itself would overflow; divide in two steps.
        result = value / PowerOfTen(-n - 100) / PowerOfTen(100);
    }
    bool finite = std::isfinite(result);
    std::fesetenv(&saved);
    return finite;
}

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

} // namespace

bool ParseInt(std::string_view run, std::int32_t& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < run.size() && (run[i] == '+' || run[i] == '-')) negative = run[i++] == '-';
    if (i == run.size()) return false;
    long long magnitude = 0;
    for (; i < run.size(); ++i) {
        if (!IsDigit(run[i])) return false;
        magnitude = magnitude * 10 + (run[i] - '0');
        if (magnitude > 2147483648LL) return false;
    }
    if (!negative && magnitude > 2147483647LL) return false;
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

bool ParseReal(std::string_view run, extended& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < run.size() && (run[i] == '+' || run[i] == '-')) negative = run[i++] == '-';
    // The digits as value*10 + digit: in a 64-bit integer up to the 19th digit,
    // where every step is exact in extended too (the value stays below
    // 10^19 < 2^64), then in extended from that same value.
    std::uint64_t leading = 0;
    extended digits = 0;
    int mantissaDigits = 0;
    int fractionDigits = 0;
    auto addDigit = [&](char ch) {
        if (mantissaDigits < ExactDigits) {
            leading = leading * 10 + static_cast<std::uint64_t>(ch - '0');
        } else {
            if (mantissaDigits == ExactDigits) digits = static_cast<extended>(leading);
            digits = digits * 10 + static_cast<extended>(ch - '0');
        }
        ++mantissaDigits;
    };
    for (; i < run.size() && IsDigit(run[i]); ++i) addDigit(run[i]);
    if (i < run.size() && run[i] == '.') {
        for (++i; i < run.size() && IsDigit(run[i]); ++i, ++fractionDigits) addDigit(run[i]);
    }
    if (mantissaDigits == 0) return false;
    if (mantissaDigits <= ExactDigits) digits = static_cast<extended>(leading);
    int exponent = 0;
    if (i < run.size() && (run[i] == 'e' || run[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < run.size() && (run[i] == '+' || run[i] == '-')) negativeExponent = run[i++] == '-';
        if (i == run.size()) return false;
        for (; i < run.size(); ++i) {
            if (!IsDigit(run[i])) return false;
            exponent = exponent * 10 + (run[i] - '0');
            if (exponent >= ExponentLimit) return false;
        }
        if (negativeExponent) exponent = -exponent;
    }
    if (i != run.size()) return false;
    extended magnitude = 0;
    if (digits != 0 && !Scale(digits, exponent - fractionDigits, magnitude)) return false;
    value = negative ? -magnitude : magnitude;
    return true;
}

TextFile::~TextFile() {
    if (fd >= 0) ::close(fd);
}

void OpenForReading(TextFile& file, const std::string& name) {
    if (file.fd >= 0) CloseFile(file);
    file.name = name;
    file.pos = file.size = 0;
    file.eof = false;
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        throw Error(ErrorCode::FileNotOpened, std::strerror(err), name, 0, err);
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw Error(ErrorCode::FileNotOpened, std::strerror(EISDIR), name, 0, EISDIR);
    }
    file.fd = fd;
    file.line = 1;
    file.afterCR = false;
}

void CloseFile(TextFile& file) {
    if (file.fd < 0) return;
    int fd = file.fd;
    file.fd = -1;
    file.pos = file.size = 0;
    file.eof = false;
    if (::close(fd) != 0 && errno != EINTR) {
        const int err = errno;
        throw Error(ErrorCode::FileNotRead, std::strerror(err), file.name, 0, err);
    }
}

std::int32_t ReadInt(TextFile& file) {
    char text[IntRunLength];
    const std::string_view run(text, ReadRun(file, IntRunLength, text));
    std::int32_t value = 0;
    if (!run.empty() && !ParseInt(run, value)) ThrowMalformed(file, file.line, run, "integer");
    return value;
}

extended ReadReal(TextFile& file) {
    char text[RealRunLength];
    const std::string_view run(text, ReadRun(file, RealRunLength, text));
    extended value = 0;
    if (!run.empty() && !ParseReal(run, value)) ThrowMalformed(file, file.line, run, "real");
    return value;
}

void SkipLine(TextFile& file) {
    for (int ch = Peek(file); ch >= 0 && ch != EndMark; ch = Peek(file)) {
        Advance(file);
        if (ch == '\n') return;
        if (ch == '\r') {
            if (Peek(file) == '\n') Advance(file);
            return;
        }
    }
}

bool AtEnd(TextFile& file) {
    int ch = Peek(file);
    return ch < 0 || ch == EndMark;
}

bool SkipBlanks(TextFile& file) {
    for (int ch = Peek(file); ch >= 0; ch = Peek(file)) {
        if (ch == EndMark) return false;
        if (ch > 32) return true;
        Advance(file);
    }
    return false;
}

std::string ReadLineText(TextFile& file, std::size_t keep) {
    std::string text;
    for (int ch = Peek(file); ch >= 0 && ch != '\r' && ch != '\n' && ch != EndMark; ch = Peek(file)) {
        if (text.size() < keep) text += static_cast<char>(ch);
        Advance(file);
    }
    return text;
}

} // namespace pramutik
