// pramutik: the batch test of the intermediate orbit of the generalized problem
// of two fixed centres. No arguments, no configuration; reads jgm3.dat and
// pramutik.rgp in the current folder and writes the protocol pramutik.prt there.
#include <csignal>

#include "program/program.hpp"
#include "program/random.hpp"
#include "program/run_time_stop.hpp"

int main() {
    // A closed standard output shows as a failed write (error 101), not a signal.
    pramutik::ReserveStandardDescriptors();
    std::signal(SIGPIPE, SIG_IGN);
    pramutik::StopWhenMemoryRunsOut();
    pramutik::EnableFloatingPointTraps();
    pramutik::SeedRandomFromClock();
    return pramutik::RunAfterSeeding();
}
