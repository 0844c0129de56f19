#pragma once
// The run-time stop: one line "Runtime error NNN at XXXX:XXXX." on standard
// output, the error number as exit status, nothing else written and the protocol
// not closed. The place XXXX:XXXX is a code address in the program as an offset
// into the program image, its upper and lower 16 bits in hexadecimal (look it
// up with `addr2line -e pramutik 0xXXXXXXXX`): for a stop through RunTimeStop
// an address inside the instruction that called it; for a floating-point fault
// the faulting instruction, or, when the fault arises inside a library (the C
// mathematics library), an address inside the program's call that led there.
// The same build shows the same place for the same failure on every run.
//
// Error numbers: 2 file not found, 3 path not found, 4 too many open files,
// 5 access denied, 100 disk read error, 101 disk write error, 106 invalid
// numeric format, 200 division by zero, 203 out of memory, 205 floating-point
// overflow, 207 invalid floating-point operation.
#include <cstdint>
#include <new>

#include "pramutik/base/error.hpp"

namespace pramutik {

constexpr int ErrorFileNotFound = 2;
constexpr int ErrorPathNotFound = 3;
constexpr int ErrorTooManyFiles = 4;
constexpr int ErrorAccessDenied = 5;
constexpr int ErrorDiskRead = 100;
constexpr int ErrorDiskWrite = 101;
constexpr int ErrorNumericFormat = 106;
constexpr int ErrorDivisionByZero = 200;
constexpr int ErrorOutOfMemory = 203;
constexpr int ErrorOverflow = 205;
constexpr int ErrorInvalidOperation = 207;

// Stops the run; the place is the call of this function.
[[noreturn]] void RunTimeStop(int errorNumber);
// Stops the run at a code address of the program (a library error's place of
// the throw); at the call of this function when `place` lies outside the
// program's code.
[[noreturn]] void RunTimeStopAt(int errorNumber, std::uintptr_t place);

// A stop as a harness sees it: the error number, the place (offset into the
// program image), the line the stop writes, and whether it comes from the
// floating-point trap (inside the signal handler: a hook may leave it by a
// throw only through code compiled with -fnon-call-exceptions, and SIGFPE then
// stays blocked until the catcher unblocks it).
struct RunTimeStopEvent {
    int errorNumber;
    unsigned place;
    const char* line; // "Runtime error NNN at XXXX:XXXX.\r\n", NUL-terminated
    bool fromTrap;
};
using RunTimeStopHook = void (*)(const RunTimeStopEvent& stop);

// For test and fuzzing harnesses that run the readers many times in one
// process: `hook` is called at every stop before anything is written; a hook
// that returns lets the stop go on (line, exit). nullptr removes the hook.
void SetRunTimeStopHook(RunTimeStopHook hook);

// Descriptors 0, 1 and 2 that the process was started without are opened on
// the null device for reading only, before any file of the run is opened: no
// file of the run takes their numbers, and a write to a closed standard output
// fails (error 101) instead of reaching the protocol. Called once at the start.
void ReserveStandardDescriptors();

// The error number of a failed open(2) of `path` (errno value `err`): 2 the file
// does not exist, 3 its folder does not exist (or a part of the path is no
// folder), 4 too many open files, 5 access denied (also a folder opened as a
// file, a read-only file system), 101 no room to create it; any other cause
// 100 when reading, 101 when writing.
int OpenErrorNumber(int err, const char* path, bool forWriting);

// The error number of a failure that the library reports: an open that failed
// its OpenErrorNumber, a failed read or close 100, a malformed file 106; an
// orbit or model outside its domain 207, the invalid operation that the
// unchecked computation would have trapped.
int StopNumberOf(const Error& error);

// Runs step(); a library error or an exhausted memory thrown out of it stops
// the run with its error number (203 for the memory).
template <class Step>
void RunOrStop(Step&& step) {
    try {
        step();
    } catch (const Error& error) {
        RunTimeStopAt(StopNumberOf(error), error.place());
    } catch (const std::bad_alloc&) {
        RunTimeStop(ErrorOutOfMemory);
    }
}

// Makes an allocation that fails stop the run with 203 at the program's call
// that asked for the memory, without throwing: when memory is nearly exhausted
// the C++ runtime may have no room left for the exception object itself, and a
// throw would then end the process with an abort instead of the stop line.
// Called once at the start of the program.
void StopWhenMemoryRunsOut();

// Unmasks the invalid-operation, division-by-zero and overflow exceptions of the
// x87 and SSE units and installs the SIGFPE handler that turns them into stops
// 207, 200 and 205. Called once at the start of the program.
void EnableFloatingPointTraps();

} // namespace pramutik
