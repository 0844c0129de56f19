// The installed layout is that of `cmake --install`: programs in PREFIX/bin,
// data in PREFIX/share/pramutik. The path from the one to the other is fixed at
// configure time (PRAMUTIK_DATA_FROM_PROGRAMS, from GNUInstallDirs' BINDIR and
// DATADIR), so that the installed tree may be moved as a whole.
#include "pramutik/base/installed_data.hpp"

#include "pramutik/base/checksum.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#ifndef PRAMUTIK_DATA_FROM_PROGRAMS
#define PRAMUTIK_DATA_FROM_PROGRAMS "../share/pramutik"
#endif

namespace pramutik {

namespace {

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ProgramFolder() {
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return "";
    const std::string path(buffer.data(), static_cast<std::size_t>(n));
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

} // namespace

std::string InstalledDataFolder() {
    const std::string programs = ProgramFolder();
    if (programs.empty()) return "";
    // PREFIX/bin/../share/pramutik as PREFIX/share/pramutik (bin is the real
    // folder of the running program, not a link, so ".." is its parent).
    return std::filesystem::path(programs + "/" + PRAMUTIK_DATA_FROM_PROGRAMS).lexically_normal().string();
}

std::string DataFileLabel(const std::string& path, bool defaulted) {
    std::error_code error;
    std::string shown = std::filesystem::absolute(path, error).lexically_normal().string();
    if (error) shown = path;
    for (char& ch : shown)
        if (static_cast<unsigned char>(ch) < 32 || ch == 127) ch = '?';
    std::uint32_t crc = 0;
    std::uintmax_t bytes = 0;
    if (!FileCrc32(path, crc, bytes)) return shown + " (not readable)";
    char sum[64];
    std::snprintf(sum, sizeof sum, " (CRC-32 %08x, %ju bytes", static_cast<unsigned>(crc), bytes);
    shown += sum;
    if (defaulted) {
        std::string name = std::filesystem::path(path).filename().string();
        for (char& ch : name)
            if (static_cast<unsigned char>(ch) < 32 || ch == 127) ch = '?';
        shown += path.find('/') == std::string::npos
                     ? "; the current folder's " + name + ", read before the installed one"
                     : std::string("; the installed one");
    }
    return shown + ")";
}

std::string DefaultDataFile(const std::string& name) {
    if (IsRegularFile(name)) return name;
    const std::string folder = InstalledDataFolder();
    if (!folder.empty() && IsRegularFile(folder + "/" + name)) return folder + "/" + name;
    return name;
}

} // namespace pramutik
