#pragma once
// The one error of the comparison library: what went wrong, in a sentence that
// names the bad value, and for input files the file and the line.
#include <stdexcept>
#include <string>

namespace pramutik {

struct CompareError : std::runtime_error {
    enum class Kind {
        Input,  // a malformed, unsupported or unreadable input
        Domain, // a state outside the orbit's domain
        Output, // an output that cannot be written
    };
    Kind kind = Kind::Input;
    std::string file; // empty when the error is not tied to a file
    long line = 0;    // 1-based line in `file`; 0 when not tied to a line

    explicit CompareError(const std::string& message, Kind kind = Kind::Input);
    CompareError(const std::string& file, long line, const std::string& message, Kind kind = Kind::Input);
};

} // namespace pramutik
