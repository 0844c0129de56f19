#pragma once
// The signals that end a run (SIGINT, SIGTERM, SIGHUP) and what a tool does
// about them: a long run notes them and ends itself cleanly (StopSignals:
// integrate ends its results file as incomplete), and the outputs that are
// not yet in place (PendingOutputs' temporaries, scratch folders, a gnuplot
// child) are removed before such a signal ends the process (RemovedOnSignal).
//
// This is the one process-wide state of the output layer: a signal's
// disposition belongs to the process. The handlers are installed while
// something uses them and the earlier dispositions come back after; a signal
// that was ignored (nohup, a background job) stays ignored.
#include <string>
#include <sys/types.h>

namespace pramutik {

// "SIGINT", "SIGTERM", "SIGHUP", or "a signal" for any other.
const char* SignalName(int signal);

// While one lives, SIGINT, SIGTERM and SIGHUP are noted (StopSignalNoted)
// instead of ending the process; the earlier handlers come back when it ends.
// One at a time, on the thread that runs the loop that looks at them.
class StopSignals {
  public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
};

// The signal noted since the StopSignals was made, 0 while none.
int StopSignalNoted();

// While one lives, a SIGINT, SIGTERM or SIGHUP that is not ignored first
// kills and reaps the child, or removes the file, or the folder with the
// files in it, and then ends the process as it would have without (the
// earlier handler, or the default action: exit status 128 + N in a shell).
// The removal is done in the signal handler with async-signal-safe calls only.
// Notes: at most 256 at once (more are not removed on a signal); the path is
// taken as given (absolute, or relative to a working folder that stays).
class RemovedOnSignal {
  public:
    enum class Kind { File, Folder };
    RemovedOnSignal(const std::string& path, Kind kind);
    explicit RemovedOnSignal(pid_t child);
    ~RemovedOnSignal();
    RemovedOnSignal(const RemovedOnSignal&) = delete;
    RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

  private:
    std::string path_;
    int slot_ = -1;
};

// While one lives, a SIGINT, SIGTERM or SIGHUP that would remove the
// RemovedOnSignal paths waits: PendingOutputs::Commit puts the outputs in
// place whole, then the signal takes its course when the last one ends.
class SignalsDeferred {
  public:
    SignalsDeferred();
    ~SignalsDeferred();
    SignalsDeferred(const SignalsDeferred&) = delete;
    SignalsDeferred& operator=(const SignalsDeferred&) = delete;
};

} // namespace pramutik
