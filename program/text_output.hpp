#pragma once
// Output items of the protocol and the console: literal texts, characters,
// integers and fixed-point reals, each right-justified in a field of blanks that
// never truncates, and the line end CR LF.
//
// A sink collects the items of the current line and hands the complete line to
// the operating system at its line end; a write that cannot be completed stops
// the run with error 101 (disk file) at that moment. So a stop never leaves a
// half-written line and everything written before it is in the file.
#include <cstdint>
#include <string>
#include <string_view>

#include "pramutik/base/extended.hpp"

namespace pramutik {

struct TextSink {
    int fd = -1;                    // open file descriptor, or -1 when closed
    std::string line;               // items of the line not yet ended
    std::string* capture = nullptr; // tests: complete lines are appended here instead
};

void WriteText(TextSink& out, std::string_view text, int w = 0);
void WriteChar(TextSink& out, char ch, int w = 0);
void WriteInt(TextSink& out, std::int32_t i, int w = 0);
void WriteReal(TextSink& out, extended x, int w, int d);
void WriteLineEnd(TextSink& out);

// One report line: label, x:w:d, unit, (end of line).
void WriteRealLine(TextSink& out, std::string_view label, extended x, int w, int d,
                   std::string_view unit = {});

// The characters of the items, without writing them anywhere.
std::string FormatInt(std::int32_t i, int w);
std::string FormatReal(extended x, int w, int d);

// Creates (truncates) the protocol file as the sink `protocol`; when that fails
// for any reason the null device takes its place silently. Failing to open the
// null device stops the run.
void OpenProtocol(TextSink& protocol, const char* name);
void CloseProtocol(TextSink& protocol);

} // namespace pramutik
