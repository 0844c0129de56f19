// The results file as the batch program reads it, the OEM, and whole runs of
// the program with its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "pramutik/base/text_input.hpp"
#include "tests/support/extended_compare.hpp"
#include "tools/integrate/integrate_tool.hpp"
#include "pramutik/trajectory/results_file.hpp"
#include "tests/tools/integrate/results_reading.hpp"

namespace pramutik {


namespace {

void ExpectSameState(const Record& got, const Record& wanted, extended ulps) {
    EXPECT_EXT_ULPS(got.t, wanted.t, ulps);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EXT_ULPS(got.r[k], wanted.r[k], ulps);
        EXPECT_EXT_ULPS(got.v[k], wanted.v[k], ulps);
    }
}

const std::string ModelFile = std::string(PRAMUTIK_SOURCE_DIR) + "/data/jgm3.dat";

} // namespace

// 20 significant digits read back by the batch program's reader give the
// written extended values to within two units in the last place, over every
// magnitude a state can have, signs and zeros included.
TEST(ResultsFile, RecordsReadBackToTheSameNumbers) {
    TempFolder folder;
    const std::vector<Record> written = {
        {0.0L, {-2.2060067270529418038e+03L, 3.7994141625769646446e+03L, 5.4642782971661539322e+03L},
         {-6.5300208157899772747e+00L, -3.7742937358676388025e+00L, -4.5071587952712972988e-03L}},
        {604800.0L, {-0.0L, 1e-30L, 42164.1696L}, {1.0L / 3.0L, -2.0L / 7.0L, 0.0L}},
        {-43200.5L, {6378.1363L * 4.0L, -1.0L / 81.0L, 9.999999999999999999e+4L},
         {7.905365719014L, -1e-12L, 123456.789L}},
    };
    const std::string name = folder / "r.rgp";
    std::FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(WriteResultsPreamble(f, {"first line", "second line mentions step by step numeric"}));
    for (const Record& r : written) ASSERT_TRUE(WriteResultsRecord(f, r.t, r.r, r.v));
    ASSERT_EQ(std::fclose(f), 0);

    int preamble = 0;
    const std::vector<Record> read = ReadWithTheSystemReader(name, preamble);
    EXPECT_EQ(preamble, 2);
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t k = 0; k < read.size(); ++k) ExpectSameState(read[k], written[k], 2.0L);
    EXPECT_TRUE(std::signbit(read[1].r[0])); // -0 stays -0
    EXPECT_EQ(FormatResultsNumber(-2206.0067270529418038L), "-2.2060067270529418038e+03");
}

// A whole run: the preamble ends with its only marker line, every line ends in
// CR LF, the records come at the exact output times and begin with the state
// the program made; the OEM holds the same states at the calendar epochs.
TEST(ResultsFile, ProgramRunWritesTheFileTheBatchProgramReads) {
    TempFolder folder;
    const std::string rgp = folder / "pramutik.rgp";
    const std::string oem = folder / "run.oem";
    ASSERT_EQ(RunIntegrateTool({"--model", ModelFile, "--output", rgp, "--degree", "4", "--days", "0.125",
                                "--oem", oem, "--epoch", "2023-12-31T22:00:00", "--time-scale", "TT"}),
              0);

    const std::string text = ReadAll(rgp);
    for (std::size_t k = text.find('\n'); k != std::string::npos; k = text.find('\n', k + 1))
        ASSERT_TRUE(k > 0 && text[k - 1] == '\r') << "bare LF at " << k;
    std::size_t markers = 0;
    for (std::size_t k = text.find(NumericMarker); k != std::string::npos; k = text.find(NumericMarker, k + 1))
        ++markers;
    EXPECT_EQ(markers, 1u);

    int preamble = 0;
    const std::vector<Record> records = ReadWithTheSystemReader(rgp, preamble);
    ASSERT_EQ(records.size(), 181u); // 3 hours of 60-s steps, both ends
    for (std::size_t k = 0; k < records.size(); ++k) EXPECT_EQ(records[k].t, 60.0L * static_cast<extended>(k));
    // (A preamble line after the marker line would have been read as a number
    // and stopped the reader with error 106.)

    IntegrationOptions o;
    std::string message;
    ASSERT_TRUE(ParseIntegrationOptions({"--model", ModelFile}, o, message));
    GravityModel model;
    ReadModelConstants(ModelFile, model);
    Record first{0.0L, {}, {}};
    ASSERT_TRUE(MakeInitialState(o, model, first.r, first.v, message, message));
    ExpectSameState(records[0], first, 2.0L);
    // Some 2.2 km/s of radial motion and more in three hours: the states move.
    EXPECT_GT(std::fabs(records[180].r[0] - records[0].r[0]), 100.0L);

    const std::string meta = ReadAll(oem);
    for (const char* key : {"CCSDS_OEM_VERS = 2.0", "META_START", "OBJECT_NAME = PRAMUTIK TEST ORBIT 1",
                            "OBJECT_ID = ", "CENTER_NAME = EARTH", "REF_FRAME = GCRF",
                            "TIME_SYSTEM = TT",
                            "START_TIME = 2023-12-31T22:00:00.000000", "STOP_TIME = 2024-01-01T01:00:00.000000",
                            "META_STOP"})
        EXPECT_NE(meta.find(key), std::string::npos) << key;
    std::istringstream lines(meta);
    std::string line;
    std::vector<std::string> data;
    while (std::getline(lines, line))
        if (line.size() > 4 && (line.rfind("2023-", 0) == 0 || line.rfind("2024-", 0) == 0)) data.push_back(line);
    ASSERT_EQ(data.size(), records.size());
    EXPECT_EQ(data[0].substr(0, 26), "2023-12-31T22:00:00.000000");
    EXPECT_EQ(data[180].substr(0, 26), "2024-01-01T01:00:00.000000");
    std::istringstream last(data[180].substr(27));
    for (int k = 0; k < 3; ++k) {
        std::string value;
        last >> value;
        // The same 20 significant digits as the results file.
        EXPECT_EXT_REL(std::strtold(value.c_str(), nullptr), records[180].r[k], 1e-19L);
    }
}

// Backwards in time: the records go down from the start time.
TEST(ResultsFile, NegativeStepRunsBackwards) {
    TempFolder folder;
    const std::string rgp = folder / "back.rgp";
    ASSERT_EQ(RunIntegrateTool({"--model", ModelFile, "--output", rgp, "--field", "two-centre", "--start", "3600",
                                "--step", "-120", "--days", "0.0625"}),
              0);
    int preamble = 0;
    const std::vector<Record> records = ReadWithTheSystemReader(rgp, preamble);
    ASSERT_EQ(records.size(), 46u);
    EXPECT_EQ(records.front().t, 3600.0L);
    EXPECT_EQ(records.back().t, 3600.0L - 45.0L * 120.0L);
}

// Refusals end the program with a non-zero status and leave no results file.
TEST(ResultsFile, RefusedRunsWriteNothing) {
    TempFolder folder;
    const std::string rgp = folder / "none.rgp";
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"--model", folder / "missing.dat"}, 1},
        {{"--model", ModelFile, "--kepler", "6500", "0.1", "50", "0", "0", "0"}, 1}, // pericentre 5850 km
        {{"--model", ModelFile, "--state", "7000", "0", "0", "0", "11", "0"}, 1},     // hyperbolic
        {{"--model", ModelFile, "--kepler", "7000", "1.5", "50", "0", "0", "0"}, 2},
        {{"--model", ModelFile, "--orbit", "9"}, 2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--output");
        args.push_back(rgp);
        args.push_back("--days");
        args.push_back("0.125");
        EXPECT_EQ(RunIntegrateTool(args), c.status) << args[1];
        EXPECT_FALSE(fs::exists(rgp)) << args[1];
    }
}

// Calendar arithmetic of the OEM epochs: across a year's end and a leap day,
// backwards past midnight, and the refusal of impossible dates.
TEST(ResultsFile, OemEpochsFollowTheCalendar) {
    CalendarEpoch e;
    ASSERT_TRUE(ParseCalendarEpoch("2023-12-31T23:59:30", e));
    EXPECT_EQ(FormatEpochPlus(e, 60.0L), "2024-01-01T00:00:30.000000");
    ASSERT_TRUE(ParseCalendarEpoch("2024-02-28T12:00:00.25", e));
    EXPECT_EQ(FormatEpochPlus(e, 86400.0L), "2024-02-29T12:00:00.250000");
    EXPECT_EQ(FormatEpochPlus(e, 2.0L * 86400.0L), "2024-03-01T12:00:00.250000");
    EXPECT_EQ(FormatEpochPlus(e, -43200.5L), "2024-02-27T23:59:59.750000");
    ASSERT_TRUE(ParseCalendarEpoch("2000-01-01T12:00:00", e));
    EXPECT_EQ(FormatEpochPlus(e, 7.0L * 86400.0L), "2000-01-08T12:00:00.000000");
    for (const char* bad : {"2023-02-29T00:00:00", "2023-13-01T00:00:00", "2023-01-01 00:00:00",
                            "2023-01-01T24:00:00", "2023-01-01T00:00:00.", "2023-1-01T00:00:00"})
        EXPECT_FALSE(ParseCalendarEpoch(bad, e)) << bad;
}

} // namespace pramutik
