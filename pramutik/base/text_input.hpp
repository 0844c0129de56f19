#pragma once
// Reading numbers from the system's input text files (the gravity model file,
// the integration results): numbers separated by characters of code 32 or less,
// whole lines skipped up to CR (LF directly after it consumed too), the end mark
// (code 26) ending the file for every reader. A failure throws pramutik::Error
// naming the file (and for a malformed number its line): FileNotOpened or
// FileNotRead with the errno value, MalformedFile.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pramutik/base/error.hpp"
#include "pramutik/base/extended.hpp"

namespace pramutik {

struct TextFile {
    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    // A file still open when its variable ends (a reader left by a thrown
    // error) is closed, so that no failure leaks a descriptor.
    ~TextFile();

    int fd = -1;
    std::string name;
    char buffer[65536];
    std::size_t pos = 0;  // next unread character in buffer
    std::size_t size = 0; // characters in buffer
    bool eof = false;     // the operating system has no more characters
    int line = 1;         // line of the next unread character (CR, LF and CR LF end a line)
    bool afterCR = false; // the last character consumed was a CR
};

constexpr char EndMark = 26;

// Opens for reading from the first character (closing it first when open). A
// failure throws FileNotOpened with the errno value (EISDIR for a folder).
void OpenForReading(TextFile& file, const std::string& name);
void CloseFile(TextFile& file);

// The next number; 0 when the file or the end mark comes first; a malformed run
// throws MalformedFile at the line where the run begins.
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

} // namespace pramutik
