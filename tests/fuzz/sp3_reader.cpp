// Fuzzing the SP3 reader on text in memory: the satellite is the first of the
// file's '+' line (columns 10-12), or none. Properties: a refusal is a
// pramutik::Error of a file fault or a bad argument (an epoch without UTC, a
// satellite that is missing) naming the file and a line within the text; an
// accepted trajectory has one time, position, velocity and line per record,
// finite values, times that increase and lines that increase within the text.
#include <algorithm>
#include <cstdint>
#include <string>

#include "pramutik/base/error.hpp"
#include "pramutik/trajectory/sp3.hpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "tests/fuzz/trajectory_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pramutik;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string name = "fuzzed.sp3";
    const long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n')) + 1;
    std::string satellite;
    std::size_t third = text.find('\n');
    if (third != std::string::npos) third = text.find('\n', third + 1);
    if (third != std::string::npos && third + 13 <= text.size()) satellite = text.substr(third + 10, 3);
    Trajectory tr;
    try {
        tr = ReadSp3Texts({text}, {name}, satellite, nullptr);
    } catch (const Error& e) {
        fuzz::Require(e.code() == ErrorCode::MalformedFile || e.code() == ErrorCode::InvalidArgument,
                      "a refusal that is no file fault or bad argument");
        fuzz::CheckRefusalNames(e, name, lines);
        return 0;
    }
    fuzz::CheckRecords(tr, lines);
    fuzz::Require(tr.format == TrajectoryFormat::Sp3 && tr.hasEpoch, "the wrong format");
    return 0;
}
