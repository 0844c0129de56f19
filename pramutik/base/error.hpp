#pragma once
// The one error type of the library. Every call that can fail throws a
// pramutik::Error; nothing in the library prints, stops the process or keeps a
// status in a global. An exception rather than a status or result value: the
// readers and the checked constructions return records (a model, an orbit) and
// have nothing useful to return on failure; an exception derived from
// std::runtime_error is what C++ callers catch by default, what pybind11 turns
// into a Python exception, and what GeographicLib's GeographicErr does. The
// unchecked calls that the batch program runs under its floating-point traps do
// not throw for the orbit's domain; their checked counterparts test it first. The code tells the kind of failure, the message says in
// words what is wrong (with the offending values), and an error about a file
// names the file and, where it applies, the line (1 = first line).
//
// Codes:
//   FileNotOpened  a file cannot be opened; osError is the errno value
//   FileNotRead    a read or close of an open file failed; osError is the errno value
//   MalformedFile  a number of the wrong form, or a line outside the file's layout
//   NotBound       the state's energy integral is not negative: no closed orbit
//   Radial         no motion across the radius: the quadratures degenerate
//   Equatorial     the orbit lies in the equatorial plane, where the eta-motion
//                  has no amplitude and the construction is undefined
//   Collision      the state lies inside the reference body (rho <= re), or the
//                  orbit's pericentre does (rho1 <= re)
//   NoConvergence  an iteration reached its pass limit without meeting its test
//   NoTwoCentreSolution  c and sigma cannot be solved from J2 and J3 (J2 <= 0,
//                  J3^2 >= 4 J2^3, or a radius that is not positive)
//   Circular       the rho-motion has no eccentricity (e = 0): its anomaly is undefined;
//                  or the osculating ellipse of a start is circular to rounding, so
//                  that the pericentre which the zonal correction moves is undefined
//   InvalidArgument  a value that is not finite, or constants outside their range
//                  (mu <= 0, re < 0, c < 0), or an orbit record that is not complete
#include <cstdint>
#include <stdexcept>
#include <string>

#include "pramutik/base/extended.hpp"

namespace pramutik {

enum class ErrorCode {
    FileNotOpened,
    FileNotRead,
    MalformedFile,
    NotBound,
    Radial,
    Equatorial,
    Collision,
    NoConvergence,
    NoTwoCentreSolution,
    Circular,
    InvalidArgument,
};

// The code's name, e.g. "NotBound".
const char* ErrorCodeName(ErrorCode code);

// True for the codes of a state outside the intermediate orbit's domain:
// NotBound, Radial, Equatorial, Collision, Circular, NoConvergence (the
// errors of OrbitOfState, orbit_state.hpp); false for the others (files,
// arguments, a model without two centres).
bool IsOutsideDomain(ErrorCode code);

// A real for a message, to 21 significant digits (every bit of an extended).
std::string ShowReal(extended x);

class Error : public std::runtime_error {
public:
    // what() is the message, preceded by "file:line: " (or "file: ") when a file is named.
    Error(ErrorCode code, const std::string& message, std::string file = {}, int line = 0,
          int osError = 0);

    ErrorCode code() const noexcept { return code_; }
    const std::string& message() const noexcept { return message_; }
    const std::string& file() const noexcept { return file_; } // empty when no file
    int line() const noexcept { return line_; }                // 0 when no line
    int osError() const noexcept { return osError_; }          // errno, 0 when none
    // The code address of the statement that made the error (inside its call of
    // this constructor), for a program that shows where a failure arose.
    std::uintptr_t place() const noexcept { return place_; }

private:
    ErrorCode code_;
    std::string message_;
    std::string file_;
    int line_;
    int osError_;
    std::uintptr_t place_;
};

} // namespace pramutik
