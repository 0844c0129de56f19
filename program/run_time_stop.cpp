// The run-time stop and the floating-point traps.
//
// The place shown in the error line is a code address as an offset from the
// start of the program image (the linker's __executable_start), so that the same
// build shows the same place for the same failure whatever address the loader
// chose; `addr2line -e <program> 0x<offset>` names the source line.
#include "program/run_time_stop.hpp"

#include <cerrno>
#include <cfenv>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace pramutik {

extern "C" char __executable_start; // provided by the GNU linker

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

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

[[noreturn]] void StopAt(int errorNumber, std::uintptr_t address) {
    char line[64];
    std::size_t length = FormatStopLine(errorNumber, address, line);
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

void FloatingPointFault(int, siginfo_t* info, void*) {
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
    StopAt(errorNumber, reinterpret_cast<std::uintptr_t>(info->si_addr));
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

void RunTimeStop(int errorNumber) {
    StopAt(errorNumber, reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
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

void EnableFloatingPointTraps() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = FloatingPointFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGFPE, &action, nullptr);
    // A flag left pending would trap at the next x87 instruction.
    std::feclearexcept(FE_ALL_EXCEPT);
    ::feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
}

} // namespace pramutik
