// pramutik: the batch test of the intermediate orbit of the generalized problem
// of two fixed centres. No configuration; reads jgm3.dat and pramutik.rgp in the
// current folder and writes the protocol pramutik.prt there. It takes no
// arguments: --help and --version answer and exit without touching a file; any
// other argument is named on standard error as ignored, and the run goes on as
// without it.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "pramutik/base/version.hpp"
#include "program/program.hpp"
#include "program/random.hpp"
#include "program/run_state.hpp"
#include "program/run_time_stop.hpp"

namespace {

const char* const HelpText =
    "usage: pramutik            (no arguments)\n"
    "\n"
    "The batch test of the intermediate orbit of the generalized problem of two\n"
    "fixed centres. It reads, in the current folder,\n"
    "  jgm3.dat       the gravity model (data/jgm3.dat of the source, or\n"
    "                 PREFIX/share/pramutik/jgm3.dat of an installed tree)\n"
    "  pramutik.rgp   the numerically integrated trajectory (integrate writes it)\n"
    "and writes there the protocol\n"
    "  pramutik.prt   (CR LF lines; the run goes on without it when it cannot be made)\n"
    "with a summary on standard output. The angles of its experiments are drawn\n"
    "from a generator seeded by the clock. A failure stops the run with the line\n"
    "\"Runtime error NNN at XXXX:XXXX.\" and exit status NNN (docs/stops.md).\n"
    "\n"
    "  --help      this text\n"
    "  --version   the program's name and version\n";

// True when an argument asks for the help or the version, which is then printed.
bool AnsweredArgument(int argc, char** argv) {
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--help") == 0 || std::strcmp(argv[k], "-h") == 0) {
            std::fputs(HelpText, stdout);
            return true;
        }
        if (std::strcmp(argv[k], "--version") == 0) {
            std::printf("pramutik %s\n", pramutik::Version);
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (AnsweredArgument(argc, argv)) return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    // A closed standard output shows as a failed write (error 101), not a signal.
    pramutik::ReserveStandardDescriptors();
    std::signal(SIGPIPE, SIG_IGN);
    for (int k = 1; k < argc; ++k)
        std::fprintf(stderr, "pramutik: takes no arguments; '%s' is ignored\n", argv[k]);
    pramutik::StopWhenMemoryRunsOut();
    pramutik::EnableFloatingPointTraps();
    // The one run state of the process; no step reaches it but through this
    // reference. It lies in static storage, not on the stack (some 66 KiB with
    // the results file's buffer): under a tight address-space limit the run then
    // fails at load or stops with 203, never on a stack that cannot grow.
    static pramutik::RunState run;
    pramutik::SeedRandomFromClock(run.randomSeed);
    return pramutik::RunAfterSeeding(run);
}
