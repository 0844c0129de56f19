/*
 * Both constructors build the whole what() text in the base class and keep kind, file and line
 * apart for the caller.
 */
#include "tools/compare/compare_error.hpp"

namespace pramutik {

CompareError::CompareError(const std::string& message, Kind errorKind)
    : std::runtime_error(message), kind(errorKind) {}

CompareError::CompareError(const std::string& fileName, long lineNumber, const std::string& message,
                           Kind errorKind)
    : std::runtime_error(fileName + (lineNumber > 0 ? ", line " + std::to_string(lineNumber) : std::string()) +
                         ": " + message),
      kind(errorKind), file(fileName), line(lineNumber) {}

} // namespace pramutik
