/*
 * Loads a whole file into one string and cuts it into numbered lines without trailing blanks.
 * SplitLines returns views, so the string from ReadFileText must be kept while its lines are in
 * use. TrimBlanks returns a copy instead.
 */
#include "pramutik/base/file_text.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pramutik/base/error.hpp"

namespace pramutik {

std::string ReadFileText(const std::string& file, const std::string& what) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    // A folder may open as a stream and fail only when read, so it is refused first; a missing
    // file passes on to the open below.
    if (fs::is_directory(status)) throw Error(ErrorCode::FileNotOpened, "is a folder, not " + what, file, 0, EISDIR);
    if (fs::is_character_file(status) || fs::is_block_file(status))
        throw Error(ErrorCode::FileNotOpened, "is a device, not " + what, file, 0, ENODEV);
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw Error(ErrorCode::FileNotOpened, "cannot open " + what + ": " + std::strerror(errno), file, 0, errno);
    std::ostringstream text;
    text << in.rdbuf();
    // Inserting an empty file sets failbit on text, not badbit on in, so it returns an empty
    // string.
    if (in.bad()) throw Error(ErrorCode::FileNotRead, "cannot read " + what, file, 0, errno);
    return std::move(text).str();
}

std::vector<TextLine> SplitLines(std::string_view text) {
    std::vector<TextLine> lines;
    std::size_t a = 0;
    long number = 0;
    while (a < text.size()) {
        const std::size_t lf = text.find('\n', a);
        const bool ended = lf != std::string_view::npos;
        std::size_t b = ended ? lf : text.size();
        // The CR of a CR LF is still in this view and goes with the trailing blanks: "a\r\nb"
        // gives "a" (1, ended) and "b" (2, not ended).
        std::string_view line = text.substr(a, b - a);
        while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.remove_suffix(1);
        lines.push_back({line, ++number, ended});
        a = ended ? lf + 1 : text.size();
    }
    return lines;
}

std::string TrimBlanks(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
    return std::string(s.substr(a, b - a));
}

} // namespace pramutik
