/*
 * Turns a failure into an exception that carries its code, message, file, line, errno value and
 * code address. The constructor composes what() through WhatText and also keeps the parts
 * separately for handlers. ShowReal prepares values for messages, and the two functions over
 * ErrorCode classify and name a code.
 */
#include "pramutik/base/error.hpp"

#include <cstdio>
#include <utility>

namespace pramutik {

namespace {

std::string WhatText(const std::string& message, const std::string& file, int line) {
    if (file.empty()) return message;
    if (line > 0) return file + ":" + std::to_string(line) + ": " + message;
    return file + ": " + message;
}

} // namespace

// A code added to the enum gives false until it is listed here.
bool IsOutsideDomain(ErrorCode code) {
    switch (code) {
    case ErrorCode::NotBound:
    case ErrorCode::Radial:
    case ErrorCode::Equatorial:
    case ErrorCode::Collision:
    case ErrorCode::Circular:
    case ErrorCode::NoConvergence: return true;
    default: return false;
    }
}

std::string ShowReal(extended x) {
    // The longest finite text is 29 characters (sign, 21 digits, point, e-4951), within the 48.
    char text[48];
    std::snprintf(text, sizeof text, "%.21Lg", x);
    return text;
}

const char* ErrorCodeName(ErrorCode code) {
    switch (code) {
    case ErrorCode::FileNotOpened: return "FileNotOpened";
    case ErrorCode::FileNotRead: return "FileNotRead";
    case ErrorCode::MalformedFile: return "MalformedFile";
    case ErrorCode::NotBound: return "NotBound";
    case ErrorCode::Radial: return "Radial";
    case ErrorCode::Equatorial: return "Equatorial";
    case ErrorCode::Collision: return "Collision";
    case ErrorCode::NoConvergence: return "NoConvergence";
    case ErrorCode::NoTwoCentreSolution: return "NoTwoCentreSolution";
    case ErrorCode::Circular: return "Circular";
    case ErrorCode::InvalidArgument: return "InvalidArgument";
    }
    return "Unknown";
}

// The base is initialised before the members, so WhatText reads file before std::move empties it.
Error::Error(ErrorCode code, const std::string& message, std::string file, int line, int osError)
    : std::runtime_error(WhatText(message, file, line)), code_(code), message_(message),
      file_(std::move(file)), line_(line), osError_(osError),
      // One byte back from the return address lies inside the call itself.
      place_(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)) - 1) {}

} // namespace pramutik
