// Drawing with gnuplot: its text constants made safe for any input, running
// it without a shell, and the check that what it wrote is a whole PNG.
//
// A PNG is whole when its signature is followed by chunks (length, type, data,
// CRC-32 of type and data) of which IHDR is the first and IEND the last, with
// nothing after it; a file cut by a full disk lacks its last chunks.
#include "pramutik/output/gnuplot.hpp"
#include "pramutik/output/stop_signals.hpp"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace pramutik {

std::string PngNameProblem(const std::string& name) {
    const std::string last = std::filesystem::path(name).filename().string();
    const std::size_t dot = last.rfind('.');
    if (dot == std::string::npos || dot == 0) return {};
    std::string extension = last.substr(dot);
    for (char& ch : extension) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (extension == ".png") return {};
    return "the plot is a PNG, and the name ends in " + last.substr(dot) + ": name it FILE.png";
}

bool PngSize(const std::string& file, int& width, int& height) {
    std::ifstream in(file, std::ios::binary);
    unsigned char b[24];
    if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return false;
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (std::memcmp(b, signature, 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0) return false;
    auto be = [&](int at) { return (b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]; };
    width = be(16);
    height = be(20);
    return true;
}

namespace {

std::uint32_t Crc32(const unsigned char* data, std::size_t size, std::uint32_t crc) {
    // The CRC of PNG chunks (ISO 3309, the polynomial 0xedb88320 reflected).
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    for (std::size_t k = 0; k < size; ++k) crc = table[(crc ^ data[k]) & 0xff] ^ (crc >> 8);
    return crc;
}

std::uint32_t BigEndian(const unsigned char* b) {
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

} // namespace

bool PngComplete(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 8 || std::memcmp(b, signature, 8) != 0) return false;
    std::size_t at = 8;
    for (bool first = true;; first = false) {
        if (bytes.size() - at < 12) return false;
        const std::uint32_t length = BigEndian(b + at);
        if (length > bytes.size() - at - 12) return false;
        const unsigned char* type = b + at + 4;
        if (first && std::memcmp(type, "IHDR", 4) != 0) return false;
        const std::uint32_t crc = Crc32(type, 4 + std::size_t{length}, 0xffffffffu) ^ 0xffffffffu;
        if (crc != BigEndian(type + 4 + length)) return false;
        at += 12 + std::size_t{length};
        if (std::memcmp(type, "IEND", 4) == 0) return at == bytes.size();
    }
}

std::string Quoted(const std::string& text) {
    // Runs of plain characters in single quotes; a line end and a single
    // quote as double-quoted constants of their own, which hold no backquote
    // and no backslash but the one of "\n".
    std::vector<std::string> pieces;
    std::string run;
    auto endRun = [&] {
        if (!run.empty()) pieces.push_back("'" + run + "'");
        run.clear();
    };
    for (char ch : text) {
        if (ch == '\n' || ch == '\'') {
            endRun();
            pieces.push_back(ch == '\n' ? "\"\\n\"" : "\"'\"");
        } else {
            run += static_cast<unsigned char>(ch) < 32 || ch == 127 ? '?' : ch;
        }
    }
    endRun();
    if (pieces.empty()) return "''";
    if (pieces.size() == 1) return pieces.front();
    std::string joined = "(" + pieces.front();
    for (std::size_t k = 1; k < pieces.size(); ++k) joined += "." + pieces[k];
    return joined + ")";
}

// Runs gnuplot on the script; its messages go to `log`.
int RunGnuplot(const std::string& script, const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::string program = "gnuplot";
    std::vector<char*> argv = {program.data(), const_cast<char*>(script.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "gnuplot", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    // A signal that ends the run ends gnuplot first, before its picture goes.
    const RemovedOnSignal child(pid);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}


void DrawWithGnuplot(const ScratchFolder& scratch, const std::string& gp, const std::string& file, int width,
                     int height) {
    const std::string script = (scratch.path / "plot.gp").string();
    const std::string log = (scratch.path / "gnuplot.log").string();
    {
        std::ofstream out(script);
        out << gp;
        if (!out) throw OutputError("cannot write the plot's script in " + scratch.path.string());
    }
    const int status = RunGnuplot(script, log);
    if (status != 0) {
        std::ifstream in(log);
        std::string messages((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        throw OutputError(status < 0 ? "cannot run gnuplot (is gnuplot-nox installed?)"
                                      : "gnuplot failed (exit status " + std::to_string(status) + "): " + messages);
    }
    int w = 0, h = 0;
    if (!PngSize(file, w, h) || w != width || h != height || !PngComplete(file)) {
        // A cut or foreign file in place of the picture goes (never a device).
        struct stat st;
        if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(file.c_str());
        throw OutputError(file + ": gnuplot wrote no whole PNG of " + std::to_string(width) + " x " +
                          std::to_string(height) + " px (is the disk full?)");
    }
}

} // namespace pramutik
