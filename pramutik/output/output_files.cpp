// Output files put in place together once everything has worked: temporaries
// beside their files (renamed over them) or in a private folder (written into
// a device, a pipe or an open file of the process), taken back when one fails.
#include "pramutik/output/output_files.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "pramutik/output/file_names.hpp"
#include "pramutik/output/stop_signals.hpp"

namespace pramutik {

ScratchFolder::ScratchFolder() {
    std::error_code ec;
    const std::filesystem::path system = std::filesystem::temp_directory_path(ec);
    if (ec) throw OutputError("cannot make a temporary folder for the plot: " + ec.message() + " (TMPDIR)");
    std::string pattern = (system / "pramutik_plot_XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw OutputError("cannot make a temporary folder for the plot in " + system.string() + ": " +
                          std::strerror(errno));
    path = pattern;
    removal_ = std::make_unique<RemovedOnSignal>(path.string(), RemovedOnSignal::Kind::Folder);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

namespace {

// Writes the whole file `from` into the open descriptor; false on any fault.
bool CopyInto(const std::string& from, int fd) {
    std::ifstream in(from, std::ios::binary);
    char buffer[65536];
    while (in) {
        in.read(buffer, sizeof buffer);
        for (std::streamsize done = 0, n = in.gcount(); done < n;) {
            const ssize_t w = ::write(fd, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += w;
        }
    }
    return !in.bad();
}

} // namespace

// The descriptor that the name stands for when it, or a link on the way from
// it, is one of this process's /proc/self/fd/N (/dev/stdout, /dev/fd/N lead
// there): an open file, written through that descriptor so that it keeps its
// place; -1 for any other name.
int OpenDescriptorNamed(const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p = fs::absolute(name, ec);
    const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
    for (int links = 0; !ec && links < 40; ++links) {
        const std::string text = p.lexically_normal().string();
        for (const std::string& folder : {std::string("/proc/self/fd/"), own})
            if (text.rfind(folder, 0) == 0) {
                const std::string number = text.substr(folder.size());
                if (!number.empty() && number.size() < 10 &&
                    number.find_first_not_of("0123456789") == std::string::npos)
                    return std::stoi(number);
            }
        if (!fs::is_symlink(fs::symlink_status(p, ec))) break;
        const fs::path target = fs::read_symlink(p, ec);
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return -1;
}

std::string PendingOutputs::Add(const std::string& final) {
    if (final.empty()) throw OutputError("an output file name is empty");
    Output o;
    o.shown = final;
    // What the name stands for, every link followed by the system (also the
    // links of /proc, /dev/stdout among them, that name no path).
    struct stat st;
    const bool exists = ::stat(final.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) throw OutputError(final + ": is a folder, not a file name for the output");
    o.descriptor = exists ? OpenDescriptorNamed(final) : -1;
    o.device = exists && (!S_ISREG(st.st_mode) || o.descriptor >= 0);
    o.target = o.device ? final : ResolvedPath(final).string();
    const std::string suffix = ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(outputs_.size());
    if (o.device) {
        if (!scratch_) scratch_ = std::make_unique<ScratchFolder>();
        o.temporary = (scratch_->path / ("output" + suffix)).string();
    } else {
        o.temporary = o.target + suffix;
    }
    outputs_.push_back(o);
    removals_.push_back(std::make_unique<RemovedOnSignal>(o.temporary, RemovedOnSignal::Kind::File));
    return o.temporary;
}

void PendingOutputs::Commit() {
    // Devices and pipes first: their writes can fail (a full device), and
    // nothing has been put in place yet.
    for (const Output& o : outputs_) {
        if (!o.device) continue;
        if (o.descriptor >= 0) {
            // One of this process's open files (standard output): written
            // through its descriptor, at its place, after what it holds.
            std::fflush(nullptr);
            if (!CopyInto(o.temporary, o.descriptor))
                throw OutputError(o.shown + ": cannot write the output: " + std::strerror(errno));
            continue;
        }
        const int fd = ::open(o.target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) throw OutputError(o.shown + ": cannot open the output: " + std::strerror(errno));
        bool ok = CopyInto(o.temporary, fd);
        const int writeError = errno;
        if (::close(fd) != 0) ok = false;
        if (!ok) throw OutputError(o.shown + ": cannot write the output: " + std::strerror(writeError));
    }
    // Then the renames, each over a file that is kept as a hard link until all
    // have been done, so that a failed rename can put back what was there. A
    // signal that ends the run waits until the files are in place whole (or
    // taken back), then takes its course; one while a device or pipe is
    // written (above, perhaps blocked by its reader) does not wait.
    const SignalsDeferred deferred;
    struct Done {
        const Output* o;
        std::string backup; // empty: no file was there before (or none could be kept)
    };
    std::vector<Done> done;
    auto undo = [&] {
        for (const Done& d : done) {
            if (d.backup.empty()) {
                ::unlink(d.o->target.c_str());
            } else {
                ::rename(d.backup.c_str(), d.o->target.c_str());
            }
        }
    };
    for (const Output& o : outputs_) {
        if (o.device) continue;
        Done d{&o, {}};
        struct stat st;
        if (::lstat(o.target.c_str(), &st) == 0) {
            d.backup = o.target + ".previous-" + std::to_string(::getpid());
            if (::link(o.target.c_str(), d.backup.c_str()) != 0) d.backup.clear();
        }
        if (::rename(o.temporary.c_str(), o.target.c_str()) != 0) {
            const int error = errno;
            if (!d.backup.empty()) ::unlink(d.backup.c_str());
            undo();
            throw OutputError(o.shown + ": cannot rename the finished output: " + std::strerror(error));
        }
        done.push_back(d);
    }
    for (const Done& d : done)
        if (!d.backup.empty()) ::unlink(d.backup.c_str());
    for (const Output& o : outputs_)
        if (o.device) ::unlink(o.temporary.c_str());
    outputs_.clear();
    removals_.clear();
}

PendingOutputs::~PendingOutputs() {
    for (const Output& o : outputs_) ::unlink(o.temporary.c_str());
}

void CheckStandardOutput() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw OutputError(std::string("cannot write the report to standard output: ") + std::strerror(errno));
}

} // namespace pramutik
