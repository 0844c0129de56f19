// pramutik-modelconv INPUT OUTPUT: a gravity-field model in GMAT .cof or ICGEM .gfc
// format to the model file of the batch program (see model_conversion.hpp).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "pramutik/base/version.hpp"
#include "tools/common/command_line.hpp"
#include "tools/modelconv/model_conversion.hpp"

namespace pramutik {

namespace {

std::string BaseName(const std::string& path) {
    // Keeps what follows the last slash, so "models/x.gfc" gives "x.gfc". A name without a slash
    // comes back whole, and one that ends in a slash gives an empty string.
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Prints the one-line message and returns 1, so that main can return its result directly as the
// exit status. The `file` text may already carry a line number, as it does for malformed input.
int Refuse(const std::string& file, const std::string& what) {
    std::fprintf(stderr, "modelconv: %s: %s\n", file.c_str(), what.c_str());
    return 1;
}

// The whole of a regular file (a folder, a device or a FIFO is refused: the
// conversion needs a text that ends); false with the reason otherwise.
bool ReadWholeFile(const std::string& name, std::string& text, std::string& reason) {
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::string("cannot open for reading: ") + std::strerror(errno);
        return false;
    }
    struct stat st;
    // The type is tested on the open descriptor, not on the name, so the file tested is the same
    // one that is read below.
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && S_ISDIR(st.st_mode)) {
        reason = "is a folder, not a model file";
        ok = false;
    } else if (ok && !S_ISREG(st.st_mode)) {
        reason = "is not a regular file";
        ok = false;
    }
    char buffer[65536];
    while (ok) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal has transferred nothing and is simply repeated. Zero
        // bytes mean the end of the file and leave `ok` true; an error leaves it false, with
        // `text` holding whatever came before.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = std::string("read error: ") + std::strerror(errno);
            ok = false;
        }
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ok;
}

// Writes the whole text; a failed write removes what it made.
bool WriteWholeFile(const std::string& name, const std::string& text, std::string& reason) {
    // Binary mode keeps the CR LF line ends as they are in the text. Opening empties an existing
    // file of this name, which is why main converts the whole input first.
    std::FILE* out = std::fopen(name.c_str(), "wb");
    if (out == nullptr) {
        reason = std::string("cannot create: ") + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // fclose stands first in the condition so that it also runs after a short write. Buffered
    // bytes may reach the disk only at this point, so its result counts as much as that of fwrite.
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        reason = "cannot write";
        std::remove(name.c_str());
    }
    return ok;
}

} // namespace

} // namespace pramutik

int main(int argc, char** argv) {
    const std::string usage =
        "usage: pramutik-modelconv INPUT OUTPUT\n"
        "  INPUT  a gravity-field model, GMAT .cof or ICGEM .gfc (fully_normalized)\n"
        "  OUTPUT the model file of the batch program (CR LF lines)\n"
        "       pramutik-modelconv --help | --version\n\n" +
        pramutik::GrammarAndExitStatusHelp("the input refused (named with its line) or the output not written "
                                           "(no partial file is left)");
    pramutik::ParsedLine line;
    std::string message;
    if (!pramutik::ParseCommandLine({pramutik::HelpOption, pramutik::VersionOption},
                                    std::vector<std::string>(argv + 1, argv + argc), line, message))
        return pramutik::UsageError("modelconv", message);
    // Help and version are answered before the operands are counted, since either is valid without
    // INPUT and OUTPUT.
    if (pramutik::Given(line, "--help")) {
        std::fputs(usage.c_str(), stdout);
        return 0;
    }
    if (pramutik::Given(line, "--version")) {
        std::printf("pramutik-modelconv %s\n", pramutik::Version);
        return 0;
    }
    if (line.operands.size() != 2)
        return pramutik::UsageError("modelconv", "give INPUT and OUTPUT, not " + std::to_string(line.operands.size()) +
                                                     " file" + (line.operands.size() == 1 ? "" : "s") + " (see --help)");
    const std::string inputName = line.operands[0];
    const std::string outputName = line.operands[1];
    std::string text, reason, result;
    if (!pramutik::ReadWholeFile(inputName, text, reason)) return pramutik::Refuse(inputName, reason);
    try {
        result = pramutik::ConvertModel(text, pramutik::BaseName(inputName));
    } catch (const pramutik::ModelInputError& error) {
        return pramutik::Refuse(inputName + ":" + std::to_string(error.line), error.message);
    }
    if (!pramutik::WriteWholeFile(outputName, result, reason)) return pramutik::Refuse(outputName, reason);
    return 0;
}
