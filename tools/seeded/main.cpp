// pramutik_seeded SEED: the batch program with the generator seeded by SEED (a
// 32-bit unsigned integer) instead of the time of day, so that a protocol can be
// reproduced exactly. Everything else is the run of pramutik itself.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "program/program.hpp"
#include "program/run_state.hpp"
#include "program/run_time_stop.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pramutik_seeded SEED   (SEED: 0 to 4294967295)\n");
        return 64;
    }
    std::string text = argv[1];
    char* end = nullptr;
    unsigned long long seed = std::strtoull(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || text[0] == '-' || seed > 0xFFFFFFFFull) {
        std::fprintf(stderr, "pramutik_seeded: '%s' is not a seed from 0 to 4294967295\n", text.c_str());
        return 64;
    }
    pramutik::ReserveStandardDescriptors();
    std::signal(SIGPIPE, SIG_IGN);
    pramutik::StopWhenMemoryRunsOut();
    pramutik::EnableFloatingPointTraps();
    static pramutik::RunState run; // in static storage, as pramutik's (program/main.cpp)
    run.randomSeed = static_cast<std::uint32_t>(seed);
    return pramutik::RunAfterSeeding(run);
}
