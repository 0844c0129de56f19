// Fuzzing modelconv's parsers: the input is a file name, a NUL byte and the
// model text (without a NUL, the whole input is the text of "model.gfc").
// Properties: a refusal names a line and a reason; a converted model holds no
// control character but its CR LF line ends (a CR, LF or end mark in a name
// would move the lines the readers count), ends its last line with CR LF and
// reads back through the batch program's model readers without a stop.
#include <cstdint>
#include <string>

#include "pramutik/model/gravity_model.hpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "tools/modelconv/model_conversion.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pramutik;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string name = nul == std::string::npos ? "model.gfc" : input.substr(0, nul);
    const std::string text = nul == std::string::npos ? input : input.substr(nul + 1);
    std::string converted;
    try {
        converted = ConvertModel(text, name);
    } catch (const ModelInputError& error) {
        fuzz::Require(error.line >= 1 && !error.message.empty(), "refusal without a line or a reason");
        return 0;
    }
    fuzz::Require(converted.size() >= 2 && converted.compare(converted.size() - 2, 2, "\r\n") == 0,
                  "converted model does not end with CR LF");
    for (std::size_t k = 0; k < converted.size(); ++k) {
        const auto ch = static_cast<unsigned char>(converted[k]);
        const bool lineEnd = (ch == '\r' && k + 1 < converted.size() && converted[k + 1] == '\n') ||
                             (ch == '\n' && k > 0 && converted[k - 1] == '\r');
        fuzz::Require(lineEnd || (ch >= 32 && ch != 127), "control character inside a converted line");
    }
    const std::string path = fuzz::WriteInputFile(reinterpret_cast<const std::uint8_t*>(converted.data()),
                                                  converted.size(), "model.dat");
    GravityModel model;
    const int stop = fuzz::RunCatchingStop(
        [&] {
            ReadModelConstants(path, model);
            ReadZonalHarmonics(path, model);
            ReadTesseralHarmonics(path, model);
        },
        false);
    fuzz::Require(stop == 0, "the converted model does not read back");
    return 0;
}
