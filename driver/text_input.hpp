#pragma once
// Reading numbers from the system's input text files (the gravity model file,
// the integration results): numbers separated by characters of code 32 or less,
// whole lines skipped up to CR (LF directly after it consumed too), the end mark
// (code 26) ending the file for every reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/extended.hpp"

struct TextFile {
    int fd = -1;
    std::string name;
    char buffer[65536];
    std::size_t pos = 0;  // next unread character in buffer
    std::size_t size = 0; // characters in buffer
    bool eof = false;     // the operating system has no more characters
};

constexpr char EndMark = 26;

// Opens for reading from the first character (closing it first when open). A
// failure stops the run with the operating system's error number (2, 3, 5, ...).
void OpenForReading(TextFile& file, const std::string& name);
void CloseFile(TextFile& file);

// The next number; 0 when the file or the end mark comes first; a malformed run
// stops the run with error 106.
std::int32_t ReadInt(TextFile& file);
extended ReadReal(TextFile& file);

// Consume up to and including the next CR (and an LF right after it); stops
// before the end mark and quietly at the end of the file.
void SkipLine(TextFile& file);

// True when no character is left or the next one is the end mark.
bool AtEnd(TextFile& file);

// Skip characters of code 32 or less (not the end mark); true when a character
// above 32 is next, false at the end of the file or at the end mark.
bool SkipBlanks(TextFile& file);

// The characters of the current line up to, not including, the next CR or end
// mark, of which at most `keep` are returned; the line end itself stays unread.
std::string ReadLineText(TextFile& file, std::size_t keep);

// Parsing of one run of characters, shared with the readers above; false when
// the run is not of the accepted form (or the real is beyond the extended range).
bool ParseInt(std::string_view run, std::int32_t& value);
bool ParseReal(std::string_view run, extended& value);
