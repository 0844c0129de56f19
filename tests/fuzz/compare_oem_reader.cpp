// Fuzzing compare's reader of a CCSDS OEM, as compare reads it: the
// input is the file's text. The properties are those of trajectory_checks.hpp.
#include <cstdint>
#include <string>

#include "tests/fuzz/trajectory_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pramutik::fuzz::CheckTrajectoryReader(std::string(reinterpret_cast<const char*>(data), size), true);
    return 0;
}
