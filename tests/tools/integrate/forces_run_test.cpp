// Runs with a real epoch and the forces: the preamble names them and the
// epoch, the batch program's reader still reads the file, the OEM is in GCRF
// with the epoch's time system (TT across a leap second), and a run that sinks
// out of the atmosphere model ends as a stopped integration does.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "pramutik/base/vector3.hpp"
#include "pramutik/earth/eop_table.hpp"
#include "pramutik/earth/time_frames.hpp"
#include "pramutik/trajectory/sp3.hpp"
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

namespace pramutik {

namespace {

const std::string RealOrbits = std::string(PRAMUTIK_SOURCE_DIR) + "/data/real-orbits/";

} // namespace

// --from an OEM that a run with an epoch wrote: the run from its first state
// and epoch is the same run (the state read back from 20 digits and turned
// into the true equator of the first epoch and back, the UTC epoch to the
// microsecond): within 1e-9 km after 2.4 hours.
TEST(Forces, FromAnOemContinuesTheSameRun) {
    TempFolder folder;
    const std::string a = folder / "a.rgp", oem = folder / "a.oem", b = folder / "b.rgp";
    ASSERT_EQ(RunIntegrateTool({"--model", ModelFile, "--degree", "8", "--days", "0.1", "--output", a, "--oem", oem,
                                "--epoch", "2027-01-03T06:00:00", "--forces", "moon,sun,tides"}),
              0);
    ASSERT_EQ(RunIntegrateTool({"--model", ModelFile, "--degree", "8", "--days", "0.1", "--output", b, "--from", oem,
                                "--forces", "moon,sun,tides"}),
              0);
    int preamble = 0;
    const std::vector<Record> ra = ReadWithTheSystemReader(a, preamble), rb = ReadWithTheSystemReader(b, preamble);
    ASSERT_EQ(ra.size(), rb.size());
    EXPECT_LT(Distance(ra.front().r, rb.front().r), 1e-12L);
    EXPECT_LT(Distance(ra.back().r, rb.back().r), 1e-9L);
    EXPECT_NE(ReadAll(b).find("initial state: the first state of " + oem), std::string::npos);
}

// Lageos-2 from its first published state (ILRS SP3, UTC, Earth-fixed) with
// the Earth-orientation table and every force, Cr A/m = 1.13 x 6.98e-4: over
// the first day within 10 m of the published orbit (seen 3.2 m; the 70 x 70
// field alone leaves 0.39 km). The comparison in the true equator of the
// first epoch, where the SP3 reader puts the published states.
TEST(Forces, FromLageos2FollowsThePublishedOrbitForADay) {
    TempFolder folder;
    const std::string rgp = folder / "l.rgp";
    const std::string sp3 = RealOrbits + "sp3/ilrsa.orb.lageos2.180804.v70.sp3";
    const std::string eopFile = RealOrbits + "eop/eop.txt";
    ASSERT_EQ(RunIntegrateTool({"--model", ModelFile, "--days", "1", "--step", "120", "--output", rgp, "--from", sp3,
                                "--eop", eopFile, "--forces", "moon,sun,srp,tides", "--srp-area-mass", "7.8874e-4"}),
              0);
    int preamble = 0;
    const std::vector<Record> run = ReadWithTheSystemReader(rgp, preamble);
    const EopTable table = ReadEopTable(eopFile);
    const Trajectory published = ReadSp3Files({sp3}, "L52", &table);
    const Rotation toTrue =
        RotationToTrueOfDate(FrameKind::GCRF, published.firstEpochTT.mjd, published.firstEpochTT.second);
    ASSERT_EQ(run.size(), 721u);
    extended worst = 0;
    for (std::size_t k = 0; k < run.size(); ++k) {
        ASSERT_EQ(published.t[k], run[k].t);
        worst = std::fmax(worst, Distance(Rotate(toTrue, run[k].r), published.r[k]));
    }
    EXPECT_LT(worst, 0.010L);
    EXPECT_LT(Distance(Rotate(toTrue, run[0].r), published.r[0]), 1e-12L);
}

// An Earth-orientation file named with the marker text and a line end: the
// "force model:" line names it without either, and the batch reader finds
// the preamble's ten lines.
TEST(Forces, EopFileNameCannotEndThePreamble) {
    TempFolder folder;
    const std::string eopCopy = folder / "step by step numeric\neop.txt";
    std::filesystem::copy_file(RealOrbits + "eop/eop.txt", eopCopy);
    const std::string rgp = folder / "e.rgp";
    ASSERT_EQ(RunIntegrateTool({"--model", ModelFile, "--degree", "2", "--days", "0.01", "--step", "72", "--output", rgp,
                                "--epoch", "2018-07-30T00:00:00", "--eop", eopCopy}),
              0);
    int preamble = 0;
    EXPECT_EQ(ReadWithTheSystemReader(rgp, preamble).size(), 13u);
    EXPECT_EQ(preamble, 10);
    EXPECT_NE(ReadAll(rgp).find("from " + std::string(folder / "step_by_step_numeric?eop.txt")), std::string::npos);
}

// The OEM in EME2000 on request: read back by the trajectory reader (which
// turns EME2000 and GCRF each into the true equator and equinox of the first
// epoch its own way) it is the GCRF OEM's trajectory, to ERFA's rounding.
TEST(Forces, OemInEme2000IsTheGcrfOneTurned) {
    TempFolder folder;
    for (const char* frame : {"GCRF", "EME2000"})
        ASSERT_EQ(RunIntegrateTool({"--model", ModelFile, "--degree", "4", "--days", "0.02", "--step", "144", "--output",
                                    folder / "x.rgp", "--oem", folder / (std::string(frame) + ".oem"), "--epoch",
                                    "2027-01-03T06:00:00", "--oem-frame", frame}),
                  0);
    const Trajectory gcrf = ReadTrajectory(folder / "GCRF.oem"), eme = ReadTrajectory(folder / "EME2000.oem");
    EXPECT_EQ(eme.frame, "EME2000");
    ASSERT_EQ(gcrf.r.size(), eme.r.size());
    for (std::size_t k = 0; k < gcrf.r.size(); ++k) {
        EXPECT_LT(Distance(gcrf.r[k], eme.r[k]), 1e-11L) << k;
        EXPECT_LT(Distance(gcrf.v[k], eme.v[k]), 1e-14L) << k;
    }
    EXPECT_GT(Distance(Vector3{0, 0, 0}, gcrf.r[0]), 6000.0L);
}

// Refusals of the real-world inputs: an epoch outside the Earth-orientation
// file (named with the moment), --from a results file with forces (no epoch).
TEST(Forces, RefusesWhatItCannotStandBehind) {
    TempFolder folder;
    const std::string rgp = folder / "r.rgp";
    EXPECT_EQ(RunIntegrateTool({"--model", ModelFile, "--degree", "2", "--days", "0.01", "--step", "72", "--output", rgp,
                                "--epoch", "2027-01-03T00:00:00", "--eop", RealOrbits + "eop/eop.txt"}),
              1);
    EXPECT_FALSE(std::filesystem::exists(rgp));
    ASSERT_EQ(RunIntegrateTool({"--model", ModelFile, "--degree", "2", "--days", "0.01", "--step", "72", "--output", rgp}),
              0);
    EXPECT_EQ(RunIntegrateTool({"--model", ModelFile, "--degree", "2", "--days", "0.01", "--step", "72", "--output",
                                folder / "s.rgp", "--from", rgp, "--forces", "moon"}),
              1);
    // Without forces a results file gives its first state and time.
    EXPECT_EQ(RunIntegrateTool({"--model", ModelFile, "--degree", "2", "--days", "0.01", "--step", "72", "--output",
                                folder / "s.rgp", "--from", rgp}),
              0);
    int preamble = 0;
    const std::vector<Record> a = ReadWithTheSystemReader(rgp, preamble);
    const std::vector<Record> b = ReadWithTheSystemReader(folder / "s.rgp", preamble);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_LT(Distance(a.back().r, b.back().r), 1e-9L);
}

} // namespace pramutik
