// Runs with a real epoch and the forces: the preamble names them and the
// epoch, the batch program's reader still reads the file, the OEM is in GCRF
// with the epoch's time system (TT across a leap second), and a run that sinks
// out of the atmosphere model ends as a stopped integration does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/integrate/results_reading.hpp"
#include "tools/integrate/integrate_tool.hpp"

namespace pramutik {

namespace {

const std::string ModelFile = std::string(PRAMUTIK_SOURCE_DIR) + "/data/jgm3.dat";

std::string Line(const std::string& text, int number) {
    std::size_t at = 0;
    for (int k = 1; k < number; ++k) at = text.find('\n', at) + 1;
    return text.substr(at, text.find('\n', at) - at);
}

} // namespace

TEST(Forces, RunWithEveryForceIsReadByTheBatchReader) {
    TempFolder folder;
    const std::string rgp = folder / "f.rgp", oem = folder / "f.oem";
    ASSERT_EQ(RunIntegrateTool({"--model", ModelFile, "--degree", "8", "--days", "0.125", "--output", rgp, "--oem", oem,
                                "--epoch", "2016-12-31T22:00:00", "--forces", "all", "--srp-area-mass", "0.02",
                                "--drag-area-mass", "0.022", "--density-scale", "0.5"}),
              0);
    const std::string text = ReadAll(rgp);
    const std::string force = Line(text, 2);
    for (const char* part : {"force model: full spherical-harmonic field, degree 8, order 8, fixed in the Earth",
                             "epoch of t = 0 s: 2016-12-31T22:00:00 UTC", "Moon (ERFA eraMoon98", "Sun (ERFA eraEpv00",
                             "Cr A/m = 0.02 m**2/kg", "Harris-Priester, mean solar activity times 0.5",
                             "Cd A/m = 0.022", "solid tides"})
        EXPECT_NE(force.find(part), std::string::npos) << part << " in " << force;
    EXPECT_EQ(Line(text, 7).rfind("frame: GCRS", 0), 0u);
    int preamble = 0;
    const std::vector<Record> records = ReadWithTheSystemReader(rgp, preamble);
    EXPECT_EQ(preamble, 10);
    EXPECT_EQ(records.size(), 181u);
    // The span holds the leap second at the end of 2016: the OEM's epochs in
    // TT, 68.184 s ahead of UTC at the start.
    const std::string meta = ReadAll(oem);
    for (const char* key : {"REF_FRAME = GCRF", "TIME_SYSTEM = TT", "START_TIME = 2016-12-31T22:01:08.184000",
                            "STOP_TIME = 2017-01-01T01:01:08.184000", "COMMENT the epochs are in TT"})
        EXPECT_NE(meta.find(key), std::string::npos) << key;
}

// Without a leap second inside, a UTC epoch gives a UTC OEM whose first epoch
// is the one given; GPS gives GPS.
TEST(Forces, OemTimeSystemIsTheEpochs) {
    TempFolder folder;
    for (const auto& [scale, start] : {std::pair{"UTC", "2027-01-03T06:00:00.000000"},
                                       std::pair{"GPS", "2027-01-03T06:00:00.000000"}}) {
        const std::string oem = folder / (std::string(scale) + ".oem");
        ASSERT_EQ(RunIntegrateTool({"--model", ModelFile, "--degree", "4", "--days", "0.01", "--step", "72", "--output",
                                    folder / "x.rgp", "--oem", oem, "--epoch", "2027-01-03T06:00:00", "--time-scale",
                                    scale, "--forces", "moon,sun"}),
                  0);
        const std::string meta = ReadAll(oem);
        EXPECT_NE(meta.find(std::string("TIME_SYSTEM = ") + scale), std::string::npos) << scale;
        EXPECT_NE(meta.find(std::string("START_TIME = ") + start), std::string::npos) << scale;
    }
}

// A low orbit with a huge Cd A/m falls below the atmosphere model's 100 km:
// the run stops there, the results file says it is incomplete, the OEM goes.
TEST(Forces, SinkingBelowTheAtmosphereModelStopsTheRun) {
    TempFolder folder;
    const std::string rgp = folder / "s.rgp", oem = folder / "s.oem";
    EXPECT_EQ(RunIntegrateTool({"--model", ModelFile, "--degree", "2", "--kepler", "6578", "0.001", "51.6", "0", "0",
                                "0", "--days", "1", "--output", rgp, "--oem", oem, "--epoch", "2027-01-03T00:00:00",
                                "--forces", "drag", "--drag-area-mass", "50"}),
              1);
    const std::string text = ReadAll(rgp);
    EXPECT_NE(text.find("below the atmosphere model's 100 km"), std::string::npos);
    EXPECT_NE(text.find("this file is incomplete"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(oem));
}

} // namespace pramutik
