// Without an epoch and forces, integrate writes what it wrote before the forces
// came: the files in tests/data/integrate were made by that earlier program
// (the full 70 x 70 field with an OEM, and a zonal run backwards), and the runs
// must match them byte for byte but for the model file's path and the OEM's
// creation date. A change in the order of the field's sums or the clock of the
// steps shows here as a difference in the last digits.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temporary_folder.hpp"
#include "tools/integrate/integrate_tool.hpp"

namespace pramutik {

namespace {

const std::string Source = PRAMUTIK_SOURCE_DIR;

// The file's lines (with their CR) but those naming the model file or the creation date.
std::vector<std::string> Comparable(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.find("model file ") == std::string::npos && line.rfind("CREATION_DATE", 0) != 0) lines.push_back(line);
    return lines;
}

} // namespace

TEST(NoForces, OutputsAreThoseOfTheFieldAlone) {
    TemporaryFolder folder("integrate");
    const std::string model = Source + "/data/jgm3.dat";
    const std::string data = Source + "/tests/data/integrate/";
    ASSERT_EQ(RunIntegrateTool({"--model", model, "--orbit", "2", "--days", "0.025", "--output", folder / "full.rgp",
                                "--oem", folder / "full.oem"}),
              0);
    ASSERT_EQ(RunIntegrateTool({"--model", model, "--field", "zonal", "--degree", "12", "--orbit", "6", "--step", "-120",
                                "--days", "0.05", "--output", folder / "zonal.rgp"}),
              0);
    for (const auto& [got, wanted] : {std::pair{folder / "full.rgp", data + "full_70x70.rgp"},
                                      std::pair{folder / "full.oem", data + "full_70x70.oem"},
                                      std::pair{folder / "zonal.rgp", data + "zonal_backwards.rgp"}}) {
        const std::vector<std::string> a = Comparable(got), b = Comparable(wanted);
        ASSERT_GT(b.size(), 20u) << wanted;
        ASSERT_EQ(a.size(), b.size()) << wanted;
        for (std::size_t k = 0; k < a.size(); ++k) ASSERT_EQ(a[k], b[k]) << wanted << " line " << k + 1;
    }
}

} // namespace pramutik
