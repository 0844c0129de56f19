// The comparison with numerical integration, on small results files written
// into a temporary folder. The records are made by the intermediate orbit itself
// (through the Keplerian state of test orbit 1), minus known offsets: the orbit
// rebuilt from the file's first record then reproduces every record up to
// rounding, and each printed maximum is the largest offset so far.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "pramutik/convert/conversion.hpp"
#include "program/run_time_stop.hpp"
#include "program/text_output.hpp"
#include "program/experiments.hpp"
#include "pramutik/orbit/kepler.hpp"
#include "program/test_orbits.hpp"
#include "tests/program/earth_model.hpp"
#include "tests/support/extended_compare.hpp"
#include "tests/support/temporary_folder.hpp"

namespace pramutik {

namespace {

const std::string Heading = "\r\n"
                            "intermediate orbit minus numerical integration results\r\n"
                            "maximum residuals of positions in kilometer\r\n"
                            "   day                dx  km                dy  km                dz  km\r\n";

// The residual offsets (intermediate minus integrated, km) of a record at time t.
using Offsets = std::function<Vector3(extended t)>;

struct DailyLine {
    std::string day; // the 6-character time column
    extended dx, dy, dz;
};

std::string Number(extended x) {
    char text[64];
    std::snprintf(text, sizeof text, "%.20Le", x);
    return text;
}

class ResultsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetEarthModel(run);
        EnableFloatingPointTraps();
        dir = NewTemporaryFolder();
        path = (dir / "pramutik.rgp").string();
        run.protocol.capture = &captured;

        Vector3 r, v;
        KeplerToState(run.keplerMu, TestOrbitElements(1, run.keplerRe), {30.0L, 40.0L, 50.0L}, r, v);
        FillOrbitConstants(orbit, run.gravityModel);
        StateToElements(r, v, orbit, l0, g0, h0);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
    }

    // The intermediate orbit's state t - tStart seconds after its initial state.
    void OrbitState(extended t, extended tStart, Vector3& r, Vector3& v) const {
        const extended dt = t - tStart;
        ElementsToState(orbit, orbit.nL * dt + l0, orbit.nG * dt + g0, orbit.nH * dt + h0, r, v);
    }

    std::string Record(extended t, extended tStart, const Offsets& offsets) const {
        Vector3 r, v;
        OrbitState(t, tStart, r, v);
        const Vector3 d = offsets ? offsets(t) : Vector3{0.0L, 0.0L, 0.0L};
        std::string text = " " + Number(t) + "\r\n";
        for (int j = 0; j < 3; ++j) text += "  " + Number(r[j] - d[j]);
        text += "\r\n";
        for (int j = 0; j < 3; ++j) text += "  " + Number(v[j]);
        return text + "\r\n";
    }

    std::string Preamble() const {
        return "pramutik test trajectory\r\n"
               "  results of the step by step numeric integration, Cowell method\r\n";
    }

    // Records at tStart, tStart + step, ... up to tEnd.
    std::string Records(extended tStart, extended step, extended tEnd, const Offsets& offsets = {}) const {
        std::string text;
        for (extended t = tStart; t <= tEnd + step / 2.0L; t += step) text += Record(t, tStart, offsets);
        return text;
    }

    void WriteFile(const std::string& text) const {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }

    // Runs the experiment and splits what follows the heading into table lines.
    std::vector<DailyLine> Run() {
        IntegrationComparison(run, path);
        EXPECT_EQ(captured.substr(0, Heading.size()), Heading);
        std::vector<DailyLine> lines;
        std::istringstream rest(captured.substr(Heading.size()));
        std::string line;
        while (std::getline(rest, line)) {
            EXPECT_EQ(line.size(), 6u + 3u * 22u + 1u) << line; // the CR stays
            DailyLine daily{line.substr(0, 6), 0, 0, 0};
            daily.dx = std::strtold(line.substr(6, 22).c_str(), nullptr);
            daily.dy = std::strtold(line.substr(28, 22).c_str(), nullptr);
            daily.dz = std::strtold(line.substr(50, 22).c_str(), nullptr);
            lines.push_back(daily);
        }
        return lines;
    }

    std::filesystem::path dir;
    std::string path;
    std::string captured;
    RunState run;
    EulerOrbit orbit;
    extended l0 = 0, g0 = 0, h0 = 0;
};

// The orbit rebuilt from a record written with 21 digits reproduces the
// trajectory over two days to about 1e-12 km (the conversion there and back and
// the frequencies of an orbit built from a state rounded to 21 digits).
constexpr extended NearZero = 1e-11L; // km

TEST_F(ResultsFileTest, MinuteRecordsGiveTheRunningMaximaAtEveryWholeDay) {
    // x: +0.25 km at one hour and -0.5 km at two hours (the maximum is signed),
    // +0.375 km in the second day; y: -0.125 km after the first record, so the
    // maximum stays the first record's; z: growing 1 m per day.
    const Offsets offsets = [](extended t) {
        Vector3 d{0.0L, t > 0.0L ? -0.125L : 0.0L, t / 86400.0L * 1e-3L};
        if (t == 3600.0L) d[0] = 0.25L;
        if (t == 7200.0L) d[0] = -0.5L;
        if (t == 90000.0L) d[0] = 0.375L;
        return d;
    };
    WriteFile(Preamble() + Records(0.0L, 60.0L, 2.0L * 86400.0L, offsets));
    const std::vector<DailyLine> lines = Run();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].day, "   0.0");
    EXPECT_EQ(lines[1].day, "   1.0");
    EXPECT_EQ(lines[2].day, "   2.0");
    EXPECT_EXT_NEAR(lines[0].dx, 0.0L, NearZero);
    EXPECT_EXT_NEAR(lines[0].dz, 0.0L, NearZero);
    EXPECT_EXT_NEAR(lines[1].dx, 0.25L, NearZero);
    EXPECT_EXT_NEAR(lines[2].dx, 0.375L, NearZero);
    for (const DailyLine& line : lines) EXPECT_EXT_NEAR(line.dy, 0.0L, NearZero) << line.day;
    EXPECT_EXT_NEAR(lines[1].dz, 1e-3L, NearZero);
    EXPECT_EXT_NEAR(lines[2].dz, 2e-3L, NearZero);
    EXPECT_EQ(run.resultsFile.fd, -1);
    // The orbit of the experiment is the one the records came from.
    EXPECT_EXT_REL(run.comparisonOrbit.nL, orbit.nL, 1e-15L);
    EXPECT_EXT_REL(run.comparisonOrbit.a, orbit.a, 1e-15L);
}

// Lines come at whole days of elapsed time; the first column is the time of the
// record, so a start at half a day shows 0.5, 1.5, 2.5.
TEST_F(ResultsFileTest, StartAtHalfADayShowsTheRecordTimes) {
    WriteFile(Preamble() + Records(43200.0L, 3600.0L, 43200.0L + 2.0L * 86400.0L));
    const std::vector<DailyLine> lines = Run();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].day, "   0.5");
    EXPECT_EQ(lines[1].day, "   1.5");
    EXPECT_EQ(lines[2].day, "   2.5");
    for (const DailyLine& line : lines) {
        EXPECT_EXT_NEAR(line.dx, 0.0L, NearZero) << line.day;
        EXPECT_EXT_NEAR(line.dy, 0.0L, NearZero) << line.day;
        EXPECT_EXT_NEAR(line.dz, 0.0L, NearZero) << line.day;
    }
}

// Blank lines, blanks and tabs after the last record end the loop; so does the
// end mark, after which nothing is read (the text behind it is no number).
TEST_F(ResultsFileTest, TrailingBlankLinesAndTheEndMarkEndTheRecords) {
    const std::string records = Records(0.0L, 43200.0L, 86400.0L);
    for (const std::string& tail : {std::string("\r\n\r\n   \r\n\t\r\n"), std::string("\x1a garbage 1,5\r\n")}) {
        captured.clear();
        WriteFile(Preamble() + records + tail);
        const std::vector<DailyLine> lines = Run();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1].day, "   1.0");
        EXPECT_EQ(run.resultsFile.fd, -1);
    }
}

// The marker may stand after other words anywhere in the first 255 characters
// of its line: ending at character 255 it is found; a line where it lies beyond
// is part of the preamble, also when it is long.
TEST_F(ResultsFileTest, MarkerIsSearchedInTheFirst255Characters) {
    const std::string marker = "step by step numeric";
    const std::string beyond = std::string(236, 'x') + marker + "\r\n";
    const std::string atEnd = std::string(255 - marker.size(), 'y') + marker + " z\r\n";
    WriteFile(beyond + atEnd + Records(0.0L, 86400.0L, 86400.0L));
    const std::vector<DailyLine> lines = Run();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EXT_NEAR(lines[1].dx, 0.0L, NearZero);
}

// With the marker only beyond the 255th character there is no numeric section:
// the search stops at the end of the file with a read past the end.
TEST_F(ResultsFileTest, FileWithoutMarkerStopsAtItsEnd) {
    const std::string text = std::string(236, 'x') + "step by step numeric\r\n" + Records(0.0L, 86400.0L, 86400.0L);
    WriteFile(text);
    EXPECT_EXIT(IntegrationComparison(run, path), ::testing::ExitedWithCode(ErrorNoNumericSection), "");
    WriteFile("");
    EXPECT_EXIT(IntegrationComparison(run, path), ::testing::ExitedWithCode(ErrorNoNumericSection), "");
    WriteFile(std::string("step by step\r\n\x1a numeric\r\n"));
    EXPECT_EXIT(IntegrationComparison(run, path), ::testing::ExitedWithCode(ErrorNoNumericSection), "");
}

// A record cut short by the end of the file reads its missing numbers as 0: the
// residuals in y and z are then the intermediate y and z themselves.
TEST_F(ResultsFileTest, RecordCutShortReadsZero) {
    Vector3 r, v;
    OrbitState(86400.0L, 0.0L, r, v);
    WriteFile(Preamble() + Record(0.0L, 0.0L, {}) + " " + Number(86400.0L) + "\r\n  " + Number(r[0]));
    const std::vector<DailyLine> lines = Run();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].day, "   1.0");
    EXPECT_EXT_NEAR(lines[1].dx, 0.0L, NearZero);
    // The rebuilt orbit's y and z differ from those of the records' orbit by the
    // same reconstruction error as every residual here.
    EXPECT_EXT_NEAR(lines[1].dy, std::fmax(r[1], lines[0].dy), NearZero);
    EXPECT_EXT_NEAR(lines[1].dz, std::fmax(r[2], lines[0].dz), NearZero);
}

TEST_F(ResultsFileTest, MalformedNumberStopsWithError106) {
    const std::string good = Records(0.0L, 43200.0L, 43200.0L);
    WriteFile(Preamble() + good + " 86400.0\r\n 1.0D+03 2.0 3.0\r\n 1.0 2.0 3.0\r\n");
    EXPECT_EXIT(RunOrStop([&] { IntegrationComparison(run, path); }), ::testing::ExitedWithCode(106), "");
}

// A missing file stops the run with error 2 when it is first opened, after the
// heading lines have reached the protocol.
TEST_F(ResultsFileTest, MissingFileStopsWithError2AfterTheHeading) {
    run.protocol.capture = nullptr;
    const std::string protocolPath = (dir / "pramutik.prt").string();
    OpenProtocol(run.protocol, protocolPath.c_str());
    EXPECT_EXIT(RunOrStop([&] { IntegrationComparison(run, path); }), ::testing::ExitedWithCode(2), "");
    std::ifstream in(protocolPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), Heading);
    CloseProtocol(run.protocol);
}

// The elapsed time is rounded to the second, ties to even, before the test for a
// whole day; the first column is the record's own time. Elapsed times beyond the
// signed 32-bit range of seconds give no line.
TEST(PrintDailyMaxima, WritesAtWholeDaysOfRoundedElapsedTime) {
    struct Case {
        extended t0, t;
        const char* line; // nullptr: no line
    };
    const Case cases[] = {
        {0.0L, 0.0L, "   0.0"},
        {0.0L, 86399.6L, "   1.0"},
        {0.0L, 86399.5L, "   1.0"},    // tie to the even 86400
        {0.0L, 86400.5L, "   1.0"},    // tie to the even 86400
        {0.0L, 86401.5L, nullptr},     // tie to the even 86402
        {0.0L, 86399.4L, nullptr},
        {0.0L, 86400.6L, nullptr},
        {0.0L, 43200.0L, nullptr},
        {43200.0L, 129600.0L, "   1.5"},
        {0.0L, -86400.0L, "  -1.0"},
        {100.25L, 100.25L + 24855.0L * 86400.0L, "24855.0"},
        {0.0L, -24855.0L * 86400.0L, "-24855.0"},
        {0.0L, 24856.0L * 86400.0L, nullptr}, // beyond 2^31 - 1 s
        {0.0L, -24856.0L * 86400.0L, nullptr},
        {-1e30L, 1e30L, nullptr},
    };
    RunState run;
    run.maxResidual[1] = 1.5e6L;
    run.maxResidual[2] = -2.0L;
    run.maxResidual[3] = -1e10L;
    for (const Case& c : cases) {
        std::string captured;
        run.protocol.capture = &captured;
        PrintDailyMaxima(run, c.t0, c.t);
        if (c.line == nullptr) {
            EXPECT_EQ(captured, "") << Show(c.t0) << " " << Show(c.t);
        } else {
            EXPECT_EQ(captured, FormatReal(c.t / 86400.0L, 6, 1) + "    1.5000000000000000" +
                                    "   -0.0000020000000000" + "-10000.0000000000000000\r\n")
                << Show(c.t0) << " " << Show(c.t);
            EXPECT_EQ(captured.substr(0, std::string(c.line).size()), c.line);
        }
    }
}

} // namespace

} // namespace pramutik
