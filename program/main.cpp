// pramutik: the batch test of the intermediate orbit of the generalized problem
// of two fixed centres. No arguments, no configuration; reads jgm3.dat and
// pramutik.rgp in the current folder and writes the protocol pramutik.prt there.
#include <csignal>

#include "program/program.hpp"
#include "program/random.hpp"
#include "program/run_state.hpp"
#include "program/run_time_stop.hpp"

int main() {
    // A closed standard output shows as a failed write (error 101), not a signal.
    pramutik::ReserveStandardDescriptors();
    std::signal(SIGPIPE, SIG_IGN);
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
