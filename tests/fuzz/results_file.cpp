// Fuzzing the results-file reader: the input is pramutik.rgp, compared by the
// third experiment with the intermediate orbit of the shipped model, with the
// program's floating-point traps on. Every input must run through or end in a
// documented stop.
#include <cstdint>
#include <string>

#include "program/experiments.hpp"
#include "program/run_model.hpp"
#include "program/run_state.hpp"
#include "program/text_output.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

// The run state of the harness process: libFuzzer calls the two hooks below
// with no way to pass it, and the model is read once, at initialisation, for
// every input that follows.
pramutik::RunState run;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace pramutik;
    const std::string model = std::string(PRAMUTIK_SOURCE_DIR) + "/data/jgm3.dat";
    fuzz::Require(fuzz::RunCatchingStop(
                      [&] { ReadRunModel(run, model); },
                      true) == 0,
                  "the shipped model does not load");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pramutik;
    const std::string path = fuzz::WriteInputFile(data, size, "pramutik.rgp");
    std::string written;
    run.protocol.capture = &written;
    fuzz::RunCatchingStop([&] { IntegrationComparison(run, path); }, true);
    run.protocol.line.clear();
    return 0;
}
