// The signals that end a run: noted (StopSignals), or ending the process
// after the pending outputs are removed (RemovedOnSignal).
//
// RemovedOnSignal keeps its paths in a fixed table of atomic pointers, so that
// the handler reads them without a lock and without allocating: it kills and
// reaps the children (kill, waitpid), unlinks the files, empties the folders
// (open, getdents64, unlinkat) and removes them (rmdir), all of them
// async-signal-safe system calls; then it puts back the disposition the
// signal had before and raises it again. A signal during SignalsDeferred is
// kept and raised again when the last SignalsDeferred ends.
#include "pramutik/output/stop_signals.hpp"

#include <atomic>
#include <csignal>
#include <cstddef>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>

namespace pramutik {

namespace {

constexpr int EndingSignals[3] = {SIGINT, SIGTERM, SIGHUP};

// StopSignals' note.
volatile std::sig_atomic_t stopSignal = 0;
struct sigaction stopPrevious[3];

extern "C" void NoteStopSignal(int signal) { stopSignal = signal; }

// RemovedOnSignal's table: a path (File, Folder) or a child's pid.
constexpr int Slots = 256;
enum : int { Free = 0, FileSlot = 1, FolderSlot = 2, ChildSlot = 3 };
struct Slot {
    std::atomic<int> kind{Free};
    std::atomic<const char*> path{nullptr};
    std::atomic<pid_t> child{0};
};
Slot slots[Slots];
std::mutex tableMutex;          // the table's users and the handlers' installation
int users = 0;
struct sigaction removalPrevious[3];
bool installed[3] = {};
std::atomic<int> deferred{0};
std::atomic<int> pendingSignal{0};

void EmptyFolder(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    alignas(8) char buffer[4096];
    // Entries removed while the folder is read may hide others: read it again
    // until a pass finds nothing more to remove.
    for (int pass = 0; pass < 8; ++pass) {
        bool removed = false;
        ::lseek(fd, 0, SEEK_SET);
        for (ssize_t n; (n = ::getdents64(fd, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
                const char* name = entry->d_name;
                if (!(name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))))
                    removed = ::unlinkat(fd, name, 0) == 0 || removed;
                at += entry->d_reclen;
            }
        if (!removed) break;
    }
    ::close(fd);
}

// What the handler removes: the children first (a gnuplot still writing),
// then the files, then the folders.
void RemoveAll() {
    for (Slot& s : slots)
        if (s.kind.load() == ChildSlot)
            if (const pid_t pid = s.child.load(); pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
    for (const int kind : {FileSlot, FolderSlot})
        for (Slot& s : slots)
            if (s.kind.load() == kind)
                if (const char* path = s.path.load()) {
                    if (kind == FileSlot) {
                        ::unlink(path);
                    } else {
                        EmptyFolder(path);
                        ::rmdir(path);
                    }
                }
}

extern "C" void RemoveThenEnd(int signal) {
    if (deferred.load() > 0) {
        pendingSignal.store(signal);
        return;
    }
    RemoveAll();
    for (std::size_t k = 0; k < std::size(EndingSignals); ++k)
        if (EndingSignals[k] == signal) ::sigaction(signal, &removalPrevious[k], nullptr);
    ::raise(signal);
}

// The first user installs the handler for each ending signal not ignored.
void Use() {
    const std::lock_guard<std::mutex> lock(tableMutex);
    if (users++ > 0) return;
    for (std::size_t k = 0; k < std::size(EndingSignals); ++k) {
        struct sigaction now;
        installed[k] = false;
        if (::sigaction(EndingSignals[k], nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
        struct sigaction action = {};
        action.sa_handler = RemoveThenEnd;
        sigemptyset(&action.sa_mask);
        for (const int other : EndingSignals) sigaddset(&action.sa_mask, other);
        installed[k] = ::sigaction(EndingSignals[k], &action, &removalPrevious[k]) == 0;
    }
}

// The last user puts the earlier dispositions back.
void Release() {
    const std::lock_guard<std::mutex> lock(tableMutex);
    if (--users > 0) return;
    for (std::size_t k = 0; k < std::size(EndingSignals); ++k)
        if (installed[k]) ::sigaction(EndingSignals[k], &removalPrevious[k], nullptr);
}

int Claim(int kind, const char* path, pid_t child) {
    for (int k = 0; k < Slots; ++k) {
        int expected = Free;
        // Claimed with a kind no handler acts on, filled, then given its kind.
        if (slots[k].kind.compare_exchange_strong(expected, -1)) {
            slots[k].path.store(path);
            slots[k].child.store(child);
            slots[k].kind.store(kind);
            return k;
        }
    }
    return -1;
}

} // namespace

const char* SignalName(int signal) {
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : signal == SIGHUP ? "SIGHUP" : "a signal";
}

StopSignals::StopSignals() {
    stopSignal = 0;
    struct sigaction action = {};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t k = 0; k < std::size(EndingSignals); ++k)
        ::sigaction(EndingSignals[k], &action, &stopPrevious[k]);
}

StopSignals::~StopSignals() {
    for (std::size_t k = 0; k < std::size(EndingSignals); ++k)
        ::sigaction(EndingSignals[k], &stopPrevious[k], nullptr);
}

int StopSignalNoted() { return stopSignal; }

RemovedOnSignal::RemovedOnSignal(const std::string& path, Kind kind) : path_(path) {
    Use();
    slot_ = Claim(kind == Kind::File ? FileSlot : FolderSlot, path_.c_str(), 0);
}

RemovedOnSignal::RemovedOnSignal(pid_t child) {
    Use();
    slot_ = Claim(ChildSlot, nullptr, child);
}

RemovedOnSignal::~RemovedOnSignal() {
    if (slot_ >= 0) {
        slots[slot_].kind.store(-1);
        slots[slot_].path.store(nullptr);
        slots[slot_].child.store(0);
        slots[slot_].kind.store(Free);
    }
    Release();
}

SignalsDeferred::SignalsDeferred() { deferred.fetch_add(1); }

SignalsDeferred::~SignalsDeferred() {
    if (deferred.fetch_sub(1) == 1)
        if (const int signal = pendingSignal.exchange(0); signal != 0) ::raise(signal);
}

} // namespace pramutik
