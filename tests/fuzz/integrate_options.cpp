// Fuzzing integrate's options: the input is the command line, arguments
// separated by NUL bytes. Properties: a refusal says why; an accepted command
// line has at least one output step, OEM epochs of the form
// YYYY-MM-DDThh:mm:ss.ffffff (a real epoch's in its scale or TT) and OEM
// values without control characters.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.hpp"
#include "pramutik/integration/integration_options.hpp"
#include "pramutik/trajectory/results_file.hpp"

namespace {

bool IsOemTime(const std::string& t) {
    if (t.size() != 26) return false;
    for (std::size_t k = 0; k < t.size(); ++k) {
        const char want = k == 4 || k == 7 ? '-' : k == 10 ? 'T' : k == 13 || k == 16 ? ':' : k == 19 ? '.' : '0';
        if (want == '0' ? (t[k] < '0' || t[k] > '9') : t[k] != want) return false;
    }
    return true;
}

bool IsOneLine(const std::string& text) {
    for (char ch : text)
        if (static_cast<unsigned char>(ch) < 32 || ch == 127) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pramutik;
    std::vector<std::string> args(1);
    for (std::size_t k = 0; k < size; ++k) {
        if (data[k] == 0) args.emplace_back();
        else args.back() += static_cast<char>(data[k]);
    }
    IntegrationOptions o;
    std::string message;
    if (!ParseIntegrationOptions(args, o, message)) {
        fuzz::Require(!message.empty(), "refusal without a message");
        return 0;
    }
    if (o.help || o.version) return 0; // answered before the rest is checked
    fuzz::Require(OutputSteps(o) >= 1, "accepted command line without an output step");
    if (!o.oemFile.empty()) {
        CalendarEpoch epoch;
        if (o.realEpoch) { // a real epoch: the OEM's label in its time system
            std::string timeSystem;
            fuzz::Require(OemTimeLabel(o, timeSystem, epoch, message), "accepted real epoch without an OEM label");
            fuzz::Require(timeSystem == "TT" || timeSystem == o.timeScale, "OEM time system of another scale");
        } else {
            fuzz::Require(ParseCalendarEpoch(o.epoch, epoch), "accepted epoch does not parse");
        }
        const extended tEnd = o.startTime + static_cast<extended>(OutputSteps(o)) * o.step;
        fuzz::Require(IsOemTime(FormatEpochPlus(epoch, o.startTime)) && IsOemTime(FormatEpochPlus(epoch, tEnd)),
                      "OEM time out of form");
        fuzz::Require(IsOneLine(o.objectName) && IsOneLine(o.objectId), "OEM value of more than one line");
    }
    return 0;
}
