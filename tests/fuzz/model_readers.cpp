// Fuzzing the model readers: the input is the model file, taken through the
// program's own model steps (constants, zonal harmonics, the two-centre
// parameters, the coefficient table, the model report) with the program's
// floating-point traps on. Every input must run through or end in a
// documented stop.
#include <cstdint>
#include <string>

#include "pramutik/model/gravity_model.hpp"
#include "pramutik/model/two_centre.hpp"
#include "program/model_report.hpp"
#include "program/text_output.hpp"
#include "tests/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pramutik;
    const std::string path = fuzz::WriteInputFile(data, size, "jgm3.dat");
    std::string written;
    TextSink protocol{-1, {}, &written};
    TextSink console{-1, {}, &written};
    GravityModel model;
    fuzz::RunCatchingStop(
        [&] {
            ReadModelConstants(path, model);
            ReadZonalHarmonics(path, model);
            ComputeTwoCentreParameters(model);
            ReadTesseralHarmonics(path, model);
            WriteModelReport(protocol, console, "jgm3.dat", model);
        },
        true);
    return 0;
}
