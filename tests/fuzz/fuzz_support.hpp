#pragma once
// What every fuzzing harness of the project shares: the input as a file, and a
// run of the program's own code in which a run-time stop ends the one input
// instead of the process.
//
// A documented stop is a normal outcome once its line is checked: the line must
// read "Runtime error NNN at XXXX:XXXX." with CR LF, NNN one of the program's
// error numbers (2, 3, 4, 5, 100, 101, 106, 200, 203, 205, 207), and the place
// must lie in the program's code. Anything else aborts, and libFuzzer reports
// the input; so does a crash, a sanitizer report, a hang (-timeout) or an exit.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace pramutik::fuzz {

// Writes the bytes to this process's scratch file (in the system's temporary
// folder, removed when the process ends) and returns its path.
std::string WriteInputFile(const std::uint8_t* data, std::size_t size, const char* name = "input");

// Runs `step` through the program's RunOrStop, with the floating-point traps
// of the program when `traps` is set. Returns 0 when the step ran through, else
// the error number of the stop after its line was checked.
int RunCatchingStop(const std::function<void()>& step, bool traps);

// Aborts with the message when `condition` is false (a property of the code
// under test that an input broke).
void Require(bool condition, const char* what);

} // namespace pramutik::fuzz
