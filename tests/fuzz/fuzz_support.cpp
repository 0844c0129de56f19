// The stop hook of the harnesses: a stop throws, so that the stack of the run
// unwinds (no leaks) and the next input starts afresh. A stop raised by the
// floating-point trap throws out of the signal handler: the harnesses are
// compiled with -fnon-call-exceptions, so that a trapping instruction can
// throw, and the signal mask that the handler set is lifted afterwards.
#include "tests/fuzz/fuzz_support.hpp"

#include <cfenv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "program/run_time_stop.hpp"

extern "C" char __executable_start;
extern "C" char etext;

namespace pramutik::fuzz {

namespace {

struct StopThrown {
    int errorNumber;
};

bool Documented(int errorNumber) {
    for (int n : {2, 3, 4, 5, 100, 101, 106, 200, 203, 205, 207})
        if (n == errorNumber) return true;
    return false;
}

void CheckAndThrow(const RunTimeStopEvent& stop) {
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, "Runtime error %03d at %04X:%04X.\r\n", stop.errorNumber,
                  stop.place >> 16, stop.place & 0xFFFFu);
    const auto codeSize = static_cast<unsigned>(&etext - &__executable_start);
    if (!Documented(stop.errorNumber) || std::strcmp(stop.line, wanted) != 0 || stop.place == 0 ||
        stop.place >= codeSize) {
        std::fprintf(stderr, "fuzz: undocumented stop line '%s' (error %d, place %X)\n", stop.line,
                     stop.errorNumber, stop.place);
        std::abort();
    }
    throw StopThrown{stop.errorNumber};
}

struct ScratchFolder {
    std::string path;
    ScratchFolder() {
        std::error_code error;
        std::string pattern = std::filesystem::temp_directory_path(error).string() + "/pramutik-fuzz-XXXXXX";
        if (error || ::mkdtemp(pattern.data()) == nullptr) {
            std::perror("fuzz: scratch folder");
            std::abort();
        }
        path = pattern;
    }
    ~ScratchFolder() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

} // namespace

std::string WriteInputFile(const std::uint8_t* data, std::size_t size, const char* name) {
    static ScratchFolder folder;
    const std::string path = folder.path + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    Require(static_cast<bool>(out), "the input file could not be written");
    return path;
}

int RunCatchingStop(const std::function<void()>& step, bool traps) {
    static const bool hooked = (SetRunTimeStopHook(CheckAndThrow), true);
    (void)hooked;
    int stopped = 0;
    if (traps) EnableFloatingPointTraps();
    try {
        RunOrStop(step);
    } catch (const StopThrown& stop) {
        stopped = stop.errorNumber;
    }
    // Leaving the trap handler by a throw keeps SIGFPE blocked and the FPU in
    // the handler's state: unblock it and mask the traps again.
    sigset_t fpe;
    sigemptyset(&fpe);
    sigaddset(&fpe, SIGFPE);
    sigprocmask(SIG_UNBLOCK, &fpe, nullptr);
    fedisableexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);
    return stopped;
}

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

} // namespace pramutik::fuzz
