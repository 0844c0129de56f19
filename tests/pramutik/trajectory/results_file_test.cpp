// The results file's one definition: what the writer puts down the reader gives
// back to the writer's 20 digits, and the marker rule (the first 255 characters
// of a line) is the one that the trajectory reader follows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "pramutik/base/error.hpp"
#include "pramutik/trajectory/results_file.hpp"
#include "pramutik/trajectory/trajectory.hpp"
#include "tests/support/temporary_folder.hpp"

namespace pramutik {

namespace {

TEST(ResultsFormat, MarkerLineIsFoundInTheFirst255CharactersOnly) {
    const std::string marker = NumericMarker;
    EXPECT_TRUE(IsMarkerLine(marker));
    EXPECT_TRUE(IsMarkerLine("--- " + marker + " ---"));
    EXPECT_TRUE(IsMarkerLine(std::string(MarkerSearchLength - marker.size(), 'y') + marker + " and more"));
    EXPECT_FALSE(IsMarkerLine(std::string(MarkerSearchLength - marker.size() + 1, 'x') + marker));
    EXPECT_FALSE(IsMarkerLine("step by step  numeric"));
    EXPECT_FALSE(IsMarkerLine(""));
}

// Records written by the writer and read by the trajectory reader: every
// number within the rounding of its 20 significant digits; a preamble whose
// marker lies beyond the 255th character is no results file for the reader.
TEST(ResultsFormat, WrittenRecordsReadBackAndTheReaderKeepsTheMarkerRule) {
    TemporaryFolder folder("results_format");
    const std::string file = folder / "t.rgp";
    const std::vector<extended> times = {0.0L, 60.0L, 120.0L};
    const Vector3 r0 = {-2206.0067270529418038L, 3799.2893391213318474L, 5464.3114532837413251L};
    const Vector3 v0 = {-6.5299805338390281069L, -3.7744436853618451051L, -0.0044691212389811398473L};
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(WriteResultsPreamble(f, {"a results file", std::string("then ") + NumericMarker}));
        for (std::size_t k = 0; k < times.size(); ++k) {
            Vector3 r = r0, v = v0;
            for (int j = 0; j < 3; ++j) r[j] += 100.0L * static_cast<extended>(k), v[j] /= static_cast<extended>(k + 1);
            ASSERT_TRUE(WriteResultsRecord(f, times[k], r, v));
        }
        ASSERT_EQ(std::fclose(f), 0);
    }
    const Trajectory tr = ReadTrajectory(file);
    ASSERT_EQ(tr.t.size(), times.size());
    for (std::size_t k = 0; k < times.size(); ++k) {
        EXPECT_EQ(tr.t[k], times[k]);
        for (int j = 0; j < 3; ++j) {
            const extended r = r0[j] + 100.0L * static_cast<extended>(k), v = v0[j] / static_cast<extended>(k + 1);
            EXPECT_LE(std::fabs(tr.r[k][j] - r), 1e-19L * std::fabs(r)) << k << " " << j;
            EXPECT_LE(std::fabs(tr.v[k][j] - v), 1e-19L * std::fabs(v)) << k << " " << j;
        }
    }
    const std::string beyond = folder / "beyond.rgp";
    std::ofstream(beyond, std::ios::binary)
        << std::string(MarkerSearchLength - std::string(NumericMarker).size() + 1, 'x') << NumericMarker << "\r\n"
        << FormatResultsNumber(0) << "\r\n" << "1 2 3\r\n4 5 6\r\n";
    EXPECT_THROW(ReadTrajectory(beyond), Error);
}

} // namespace

} // namespace pramutik
