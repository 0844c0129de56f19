// The run-time stop and the floating-point traps.
//
// The place shown in the error line is a code address as an offset from the
// start of the program image (the linker's __executable_start), so that the same
// build shows the same place for the same failure whatever address the loader
// chose; `addr2line -e <program> 0x<offset>` names the source line.
//
// A return address names the instruction after a call, which for a call that
// never returns may belong to another line or function: one byte back lies
// inside the call instruction itself. A floating-point fault inside a shared
// library (the mathematics library) has its address there, which moves from run
// to run and names no line of the program: the stack is walked from the
// interrupted instruction to the first return address inside the program's
// own code, the program's call that led to the fault.
#include "program/run_time_stop.hpp"

#include <cerrno>
#include <cfenv>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

namespace pramutik {

extern "C" char __executable_start; // provided by the GNU linker: start of the program image
extern "C" char etext;              // and the end of its code

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// The harnesses' hook, the one process-wide variable of the program: a stop
// comes from the SIGFPE handler or from any depth of the run (a failed write of
// a line, a reader), where no run state is passed, so the hook cannot travel as
// a parameter. The stop itself needs nothing of the run state.
RunTimeStopHook stopHook = nullptr;

bool InProgramCode(std::uintptr_t address) {
    return address >= reinterpret_cast<std::uintptr_t>(&__executable_start) &&
           address < reinterpret_cast<std::uintptr_t>(&etext);
}

// The program's own place of a fault at `pc`: pc itself when it lies in the
// program's code; else one byte before the first return address in the
// program's code among the callers of the interrupted function (0 if none).
std::uintptr_t ProgramPlace(std::uintptr_t pc) {
    if (InProgramCode(pc)) return pc;
    void* frames[128];
    int count = ::backtrace(frames, 128);
    int k = 0;
    // The frames of the handler itself and of the signal trampoline come first.
    while (k < count && reinterpret_cast<std::uintptr_t>(frames[k]) != pc) ++k;
    for (++k; k < count; ++k) {
        auto address = reinterpret_cast<std::uintptr_t>(frames[k]);
        if (InProgramCode(address)) return address - 1;
    }
    return 0;
}

// "Runtime error NNN at XXXX:XXXX.\r\n" into `line` (at least 40 characters),
// with async-signal-safe means only; returns its length.
std::size_t FormatStopLine(int errorNumber, std::uintptr_t address, char* line) {
    static const char head[] = "Runtime error ";
    std::size_t n = 0;
    for (const char* p = head; *p != '\0'; ++p) line[n++] = *p;
    unsigned number = static_cast<unsigned>(errorNumber) % 1000u;
    line[n++] = static_cast<char>('0' + number / 100);
    line[n++] = static_cast<char>('0' + number / 10 % 10);
    line[n++] = static_cast<char>('0' + number % 10);
    line[n++] = ' ';
    line[n++] = 'a';
    line[n++] = 't';
    line[n++] = ' ';
    auto offset = static_cast<std::uint32_t>(address - reinterpret_cast<std::uintptr_t>(&__executable_start));
    for (int shift = 28; shift >= 0; shift -= 4) {
        line[n++] = HexDigits[(offset >> shift) & 0xFu];
        if (shift == 16) line[n++] = ':';
    }
    line[n++] = '.';
    line[n++] = '\r';
    line[n++] = '\n';
    return n;
}

[[noreturn]] void StopAt(int errorNumber, std::uintptr_t address, bool fromTrap) {
    char line[64];
    std::size_t length = FormatStopLine(errorNumber, address, line);
    line[length] = '\0';
    if (stopHook != nullptr) {
        auto place = static_cast<unsigned>(address - reinterpret_cast<std::uintptr_t>(&__executable_start));
        stopHook(RunTimeStopEvent{errorNumber, place, line, fromTrap});
    }
    const char* p = line;
    while (length > 0) {
        ssize_t written = ::write(STDOUT_FILENO, p, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        p += written;
        length -= static_cast<std::size_t>(written);
    }
    ::_exit(errorNumber);
}

// The new-handler: operator new calls it when an allocation fails. Its own frame
// and the allocation routines of the C++ library come first on the stack; the
// first return address in the program's code after its own is the call that
// asked for the memory.
void OutOfMemory() {
    void* frames[128];
    int count = ::backtrace(frames, 128);
    for (int k = 1; k < count; ++k) {
        auto address = reinterpret_cast<std::uintptr_t>(frames[k]);
        if (InProgramCode(address)) StopAt(ErrorOutOfMemory, address - 1, false);
    }
    RunTimeStop(ErrorOutOfMemory);
}

void FloatingPointFault(int, siginfo_t* info, void* context) {
    int errorNumber = ErrorInvalidOperation;
    switch (info->si_code) {
    case FPE_FLTDIV:
    case FPE_INTDIV:
        errorNumber = ErrorDivisionByZero;
        break;
    case FPE_FLTOVF:
        errorNumber = ErrorOverflow;
        break;
    default:
        break;
    }
    // si_addr is the faulting instruction; the interrupted one, from which the
    // stack is walked, is the context's instruction pointer.
    auto pc = static_cast<std::uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
    auto fault = reinterpret_cast<std::uintptr_t>(info->si_addr);
    StopAt(errorNumber, InProgramCode(fault) ? fault : ProgramPlace(pc), true);
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

void RunTimeStop(int errorNumber) {
    StopAt(errorNumber, reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)) - 1, false);
}

void RunTimeStopAt(int errorNumber, std::uintptr_t place) {
    if (!InProgramCode(place)) RunTimeStop(errorNumber);
    StopAt(errorNumber, place, false);
}

void SetRunTimeStopHook(RunTimeStopHook hook) { stopHook = hook; }

void ReserveStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open() takes the lowest free number, which is fd itself.
        int held = ::open("/dev/null", O_RDONLY);
        if (held != fd) {
            if (held >= 0) ::close(held);
            ::_exit(ErrorTooManyFiles);
        }
    }
}

int StopNumberOf(const Error& error) {
    switch (error.code()) {
    case ErrorCode::FileNotOpened: return OpenErrorNumber(error.osError(), error.file().c_str(), false);
    case ErrorCode::FileNotRead: return ErrorDiskRead;
    case ErrorCode::MalformedFile: return ErrorNumericFormat;
    default: return ErrorInvalidOperation;
    }
}

int OpenErrorNumber(int err, const char* path, bool forWriting) {
    switch (err) {
    case ENOENT: {
        std::string name(path);
        std::size_t slash = name.find_last_of('/');
        std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : name.substr(0, slash));
        return IsFolder(folder) ? ErrorFileNotFound : ErrorPathNotFound;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return ErrorPathNotFound;
    case EMFILE:
    case ENFILE:
        return ErrorTooManyFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return ErrorAccessDenied;
    case ENOSPC:
    case EDQUOT:
        return ErrorDiskWrite;
    default:
        return forWriting ? ErrorDiskWrite : ErrorDiskRead;
    }
}

void StopWhenMemoryRunsOut() {
    // The first walk of the stack loads the unwinder while memory is still there.
    void* frame[1];
    ::backtrace(frame, 1);
    std::set_new_handler(OutOfMemory);
}

void EnableFloatingPointTraps() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = FloatingPointFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGFPE, &action, nullptr);
    // The first walk of the stack loads the unwinder; done here, not in the handler.
    void* frame[1];
    ::backtrace(frame, 1);
    // A flag left pending would trap at the next x87 instruction.
    std::feclearexcept(FE_ALL_EXCEPT);
    ::feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
}

} // namespace pramutik
