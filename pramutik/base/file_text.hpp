#pragma once
// A whole text file in memory, for the readers of small data files (the
// Earth-orientation tables, SP3 orbits: a few MB).
#include <string>
#include <string_view>
#include <vector>

namespace pramutik {

// Given: a file name; `what` names the file's kind in messages ("the SP3 file").
// Returned: its bytes. Throws pramutik::Error: FileNotOpened (with errno) for a
// file that cannot be opened, a folder or a device; FileNotRead for a failed read.
std::string ReadFileText(const std::string& file, const std::string& what);

// One line of a text: its characters without the line end (LF or CR LF) and
// trailing blanks; `ended` false for a last line that has no line end (a file
// cut while written).
struct TextLine {
    std::string_view text;
    long number = 0; // from 1
    bool ended = true;
};

// Given: a text. Returned: its lines (views into the text, which must outlive
// them); a last line without a line end is kept with ended = false.
std::vector<TextLine> SplitLines(std::string_view text);

// Given: a text. Returned: it without the blanks and control characters (bytes
// up to ' ') at either end.
std::string TrimBlanks(std::string_view s);

} // namespace pramutik
