// Output items and the two output channels.
//
// Reals are written in fixed-point form from an 18-digit decimal mantissa: the
// exact decimal expansion of the binary value rounded to 18 significant digits
// (ties to even), then rounded half up on the decimal digits at the last digit
// shown. At most 18 significant digits are ever shown and at most 18 decimals;
// the positions after the 18th significant digit are zeros.
#include "program/text_output.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "program/run_time_stop.hpp"

namespace pramutik {

namespace {

constexpr int MantissaDigits = 18;
constexpr int MaxDecimals = 18;
constexpr int ScientificFrom = 36; // decimal exponent from which the form is scientific

std::string RightJustify(std::string text, int w) {
    if (w > static_cast<int>(text.size())) text.insert(0, static_cast<std::size_t>(w) - text.size(), ' ');
    return text;
}

// |x| = D * 10^(E - 17) with the 18 digits of D in `digits`.
void DecimalMantissa(extended x, char digits[MantissaDigits], int& E) {
    char text[64];
    // "%.17Le" is the exact expansion rounded to 18 significant digits.
    std::snprintf(text, sizeof text, "%.17Le", std::fabs(x));
    digits[0] = text[0];
    for (int i = 1; i < MantissaDigits; ++i) digits[i] = text[i + 1];
    E = std::atoi(text + MantissaDigits + 2);
}

// Keeps k digits (0 <= k < 18), rounding half up on the digits; a carry out of
// the first digit raises E.
void RoundMantissa(char digits[MantissaDigits], int k, int& E) {
    bool up = digits[k] >= '5';
    for (int i = k; i < MantissaDigits; ++i) digits[i] = '0';
    if (!up) return;
    int i = k - 1;
    for (; i >= 0; --i) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            break;
        }
    }
    if (i < 0) {
        digits[0] = '1';
        for (int j = 1; j < MantissaDigits; ++j) digits[j] = '0';
        ++E;
    }
}

std::string ZeroText(bool negative, int d) {
    std::string text = negative ? "-0" : "0";
    if (d > 0) text += "." + std::string(static_cast<std::size_t>(d), '0');
    return text;
}

void WriteOut(TextSink& out, const std::string& text) {
    if (out.capture != nullptr) {
        out.capture->append(text);
        return;
    }
    if (out.fd < 0) return;
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(out.fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) RunTimeStop(ErrorDiskWrite);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

} // namespace

std::string FormatInt(std::int32_t i, int w) {
    return RightJustify(std::to_string(static_cast<long long>(i)), w);
}

std::string FormatReal(extended x, int w, int d) {
    if (d > MaxDecimals) d = MaxDecimals;
    if (d < 0) d = 0;
    bool negative = std::signbit(x);
    int kind = std::fpclassify(x);
    if (kind == FP_ZERO || kind == FP_SUBNORMAL) return RightJustify(ZeroText(negative, d), w);

    char digits[MantissaDigits];
    int E = 0;
    DecimalMantissa(x, digits, E);

    if (E >= ScientificFrom) {
        char exponent[16];
        std::snprintf(exponent, sizeof exponent, "%04d", E);
        std::string text = negative ? "-" : " ";
        text += digits[0];
        text += '.';
        text.append(digits + 1, MantissaDigits - 1);
        text += "E+";
        text += exponent;
        return RightJustify(text, w);
    }

    int k = d + E + 1; // significant digits shown
    if (k < 0) return RightJustify(ZeroText(negative, d), w);
    if (k < MantissaDigits) RoundMantissa(digits, k, E);

    auto digitAt = [&](int i) { return i < MantissaDigits ? digits[i] : '0'; };
    std::string text = negative ? "-" : "";
    if (E < 0) {
        text += '0';
    } else {
        for (int i = 0; i <= E; ++i) text += digitAt(i);
    }
    if (d > 0) {
        text += '.';
        int next = 0; // mantissa digit that comes next
        int zeros = 0;
        if (E < 0) {
            zeros = std::min(d, -E - 1);
            text.append(static_cast<std::size_t>(zeros), '0');
        } else {
            next = E + 1;
        }
        for (int i = zeros; i < d; ++i) text += digitAt(next++);
    }
    return RightJustify(text, w);
}

void WriteText(TextSink& out, std::string_view text, int w) {
    out.line += RightJustify(std::string(text), w);
}

void WriteChar(TextSink& out, char ch, int w) {
    out.line += RightJustify(std::string(1, ch), w);
}

void WriteInt(TextSink& out, std::int32_t i, int w) {
    out.line += FormatInt(i, w);
}

void WriteReal(TextSink& out, extended x, int w, int d) {
    out.line += FormatReal(x, w, d);
}

void WriteLineEnd(TextSink& out) {
    out.line += "\r\n";
    std::string line;
    line.swap(out.line);
    WriteOut(out, line);
}

void WriteRealLine(TextSink& out, std::string_view label, extended x, int w, int d,
                   std::string_view unit) {
    WriteText(out, label);
    WriteReal(out, x, w, d);
    WriteText(out, unit);
    WriteLineEnd(out);
}

void OpenProtocol(TextSink& protocol, const char* name) {
    protocol.line.clear();
    int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        // The protocol output is lost, the run goes on: a sink that discards.
        fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (fd < 0) RunTimeStop(OpenErrorNumber(errno, "/dev/null", true));
    }
    protocol.fd = fd;
}

void CloseProtocol(TextSink& protocol) {
    if (!protocol.line.empty()) {
        std::string rest;
        rest.swap(protocol.line);
        WriteOut(protocol, rest);
    }
    if (protocol.fd >= 0) {
        int fd = protocol.fd;
        protocol.fd = -1;
        if (::close(fd) != 0 && errno != EINTR) RunTimeStop(ErrorDiskWrite);
    }
}

} // namespace pramutik
