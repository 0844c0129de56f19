#pragma once
// Writing a tool's output files safely: all of them or none, never over an
// input, into devices, pipes and the process's open files as well as files.
// Not thread-safe: one PendingOutputs belongs to one thread.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "pramutik/output/stop_signals.hpp"

namespace pramutik {

// An output that cannot be made (a file, a temporary folder, gnuplot); what()
// names the file.
struct OutputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A private folder under the system's temporary folder ($TMPDIR, else /tmp),
// removed with its content when the variable ends, or when SIGINT, SIGTERM or
// SIGHUP ends the process (stop_signals.hpp); OutputError when it cannot be
// made (also when TMPDIR names a missing folder).
struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder();
    ~ScratchFolder();

  private:
    std::unique_ptr<RemovedOnSignal> removal_;
};

// Output files written under temporary names and put in place together once
// everything has worked, so that a failed run leaves no output behind.
// Add gives the name to write an output under: next to the file the final
// name stands for (ResolvedPath: a link's target, so that the link stays), or
// in a private folder when that file is a device or a pipe, or one of the
// process's open files (/dev/stdout, /dev/fd/N, /proc/self/fd/N). Commit
// first writes those into their device, pipe or open file (through its
// descriptor, so that it keeps its place) (OutputError "cannot write" when
// that fails, as on /dev/full), then renames the others over their files; when one
// rename fails, the outputs already renamed are taken back (a file that was
// there before is restored from a hard link kept until the end). The
// temporaries not committed are removed when the object ends, or when SIGINT,
// SIGTERM or SIGHUP ends the process before they are committed (a signal
// while Commit renames the files waits until it is done: stop_signals.hpp).
class PendingOutputs {
  public:
    // Throws OutputError when `final` is empty or names a folder.
    std::string Add(const std::string& final);
    void Commit();
    PendingOutputs() = default;
    PendingOutputs(const PendingOutputs&) = delete;
    PendingOutputs& operator=(const PendingOutputs&) = delete;
    ~PendingOutputs();

  private:
    struct Output {
        std::string temporary, target, shown; // shown: the name as given
        bool device = false;                  // written into, not renamed over
        int descriptor = -1;                  // of an open file of the process
    };
    std::vector<Output> outputs_;
    std::vector<std::unique_ptr<RemovedOnSignal>> removals_; // of the temporaries
    std::unique_ptr<ScratchFolder> scratch_; // for the outputs into devices
};

// Given: the pending outputs, an output's name as given, and `write`, called
// with the temporary name to write it under.
// Returned: nothing; the output is pending until outputs.Commit().
// Notes: an OutputError of `write` is thrown again with the temporary name
// replaced by the name as given, so that messages name the user's file.
template <class Write>
void WriteOutput(PendingOutputs& outputs, const std::string& final, Write write) {
    const std::string temporary = outputs.Add(final);
    try {
        write(temporary);
    } catch (const OutputError& e) {
        std::string message = e.what();
        for (std::size_t at; (at = message.find(temporary)) != std::string::npos;)
            message.replace(at, temporary.size(), final);
        throw OutputError(message);
    }
}

// Given: nothing (what was printed to standard output so far).
// Returned: nothing. Notes: throws OutputError when it has not reached
// standard output (a full disk, a closed pipe): a report nobody read is a
// failure of the run.
void CheckStandardOutput();

} // namespace pramutik
