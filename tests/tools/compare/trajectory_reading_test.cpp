// The two trajectory readers: what an OEM may hold (segments, comments,
// accelerations, covariance), the results file, the same trajectory through
// both, and every malformed input named with its line.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/extended_compare.hpp"
#include "tests/tools/compare/compare_fixtures.hpp"
#include "pramutik/base/error.hpp"

using namespace compare_test;

namespace {

const std::string OemHead = "CCSDS_OEM_VERS = 2.0\n"
                            "COMMENT a hand-made ephemeris\n"
                            "CREATION_DATE = 2024-01-01T00:00:00\n"
                            "ORIGINATOR = TEST\n";

// A metadata block; its STOP_TIME is that of the last ephemeris line of the
// tests below that read a whole file.
std::string Meta(const std::string& frame = "PRAMUTIK_MODEL_EQUATORIAL", const std::string& time = "TT",
                 const std::string& centre = "EARTH", const std::string& stop = "STOP_TIME = 2024-01-01T00:02:00") {
    return "META_START\nOBJECT_NAME = SAT\nOBJECT_ID = 2024-001A\nCENTER_NAME = " + centre + "\nREF_FRAME = " + frame +
           "\nTIME_SYSTEM = " + time + "\nSTART_TIME = 2024-01-01T00:00:00\n" + stop + "\nMETA_STOP\n";
}

std::string Line(const std::string& epoch, double x) {
    char text[200];
    std::snprintf(text, sizeof text, "%s %.6f 2000.0 3000.0 -1.5 6.5 2.5\n", epoch.c_str(), x);
    return text;
}

// Two segments (the second with accelerations and an epoch in day-of-year
// form), comments in every place the standard allows, and a covariance block.
TEST(OemReader, SegmentsCommentsAccelerationsAndCovariance) {
    const std::string text = OemHead + Meta() + "COMMENT data follow\n" + Line("2024-01-01T00:00:00", 6000) +
                             Line("2024-01-01T00:01:00.5", 6001) +
                             "COVARIANCE_START\nEPOCH = 2024-01-01T00:00:00\nCOV_REF_FRAME = RTN\n1.0\n"
                             "COVARIANCE_STOP\n\n" +
                             Meta() + "2024-001T00:02:00 6002 2000 3000 -1.5 6.5 2.5 1e-3 2e-3 3e-3\n";
    const Trajectory tr = ReadOemText(text, "seg.oem");
    ASSERT_EQ(tr.t.size(), 3u);
    EXPECT_EQ(tr.t[1], 60.5L);
    EXPECT_EQ(tr.t[2], 120.0L);
    EXPECT_EQ(tr.r[2][0], 6002.0L);
    EXPECT_EQ(tr.v[1][1], 6.5L);
    EXPECT_EQ(tr.line[2], 32);
    EXPECT_EQ(tr.objectName, "SAT");
    ASSERT_EQ(tr.notes.size(), 2u);
    EXPECT_NE(tr.notes[0].find("covariance block of lines 17 to 21 is skipped"), std::string::npos) << tr.notes[0];
}

// The results file with its preamble, blank lines and text after the numbers.
TEST(ResultsReader, PreambleBlankLinesAndTrailingText) {
    const std::string text = "force model: a test field\ninitial state: orbit X\n"
                             "records follow -- step by step numeric\n"
                             "0.0 s\r\n1 2 3 km\r\n4 5 6\r\n\r\n60\r\n7 8 9\r\n\r\n10 11 12 km/s\r\n\r\n";
    const Trajectory tr = ReadResultsText(text, "x.rgp");
    ASSERT_EQ(tr.t.size(), 2u);
    EXPECT_EQ(tr.t[1], 60.0L);
    EXPECT_EQ(tr.v[1][2], 12.0L);
    EXPECT_EQ(tr.line[1], 8);
    EXPECT_EQ(tr.forceModel, "a test field");
    EXPECT_EQ(tr.objectName, "orbit X");
}

// integrate writes the same extended states to both files, 20 digits each: the
// comparison must not see which one it read.
TEST(OemReader, IntegrateOemGivesTheResidualsOfItsResultsFile) {
    TempFolder folder;
    const std::string rgp = Integrate(folder, "zonal.rgp",
                                      {"--field", "zonal", "--degree", "8", "--days", "1", "--step", "300"}, true);
    const Comparison a = CompareFile(rgp);
    const Comparison b = CompareFile(rgp + ".oem");
    ASSERT_TRUE(a.fit.converged() && b.fit.converged());
    ASSERT_EQ(a.fromFirst.size(), 289u);
    ASSERT_EQ(b.fromFirst.size(), a.fromFirst.size());
    // The J4..J8 terms leave residuals of metres to kilometres: the test sees real numbers.
    EXPECT_GT(Largest(a.fromFirst, &RtnResidual::dr), 1e-3L);
    for (std::size_t i = 0; i < a.fromFirst.size(); ++i) {
        EXPECT_EXT_NEAR(b.fromFirst[i].dr, a.fromFirst[i].dr, 1e-12L);
        EXPECT_EXT_NEAR(b.fromFirst[i].T, a.fromFirst[i].T, 1e-12L);
        EXPECT_EXT_NEAR(b.fitted[i].dr, a.fitted[i].dr, 1e-12L);
        EXPECT_EXT_NEAR(b.fitted[i].N, a.fitted[i].N, 1e-12L);
    }
}

// Two segments that repeat the boundary epoch with the same state, as writers of
// segmented OEMs do (once written identically, once with one digit more): the
// state is read once, with a note; times increase across the boundary.
TEST(OemReader, BoundaryStateRepeatedByTheNextSegmentIsReadOnce) {
    const std::string second = "2024-01-01T00:01:00.000 6001.0000004 2000.0 3000.0 -1.5 6.5 2.5\n";
    for (const std::string& repeat : {Line("2024-01-01T00:01:00", 6001), second}) {
        const std::string text = OemHead + Meta() + Line("2024-01-01T00:00:00", 6000) +
                                 Line("2024-01-01T00:01:00", 6001) + Meta() + repeat + Line("2024-01-01T00:02:00", 6002);
        const Trajectory tr = ReadOemText(text, "boundary.oem");
        ASSERT_EQ(tr.t.size(), 3u) << repeat;
        EXPECT_EQ(tr.t[2], 120.0L);
        EXPECT_EQ(tr.r[1][0], 6001.0L); // the first segment's state
        EXPECT_EQ(tr.line[2], 26);
        ASSERT_EQ(tr.notes.size(), 2u);
        EXPECT_NE(tr.notes[1].find("(first at line 25): each such state is read once"), std::string::npos)
            << tr.notes[1];
    }
}

// The file of a stopped integration, and of one that a signal ended (the two
// last lines integrate writes): its records up to the stop are read, and the
// trajectory says it is incomplete, with the line.
TEST(ResultsReader, IncompleteFileGivesItsRecordsUpToTheStop) {
    for (const std::string note :
         {"the integration stopped at t = 95.5 s: the orbit reaches the reference radius; this file is incomplete, its "
          "last state is at t = 60 s",
          "the integration was interrupted by SIGTERM; this file is incomplete, its last state is at t = 60 s"}) {
        const std::string text = "step by step numeric\n0\n7000 0 0\n0 7.5 0\n60\n7000 450 0\n-0.5 7.5 0\n" + note +
                                 "\r\n\r\n";
        const Trajectory tr = ReadResultsText(text, "stopped.rgp");
        ASSERT_EQ(tr.t.size(), 2u) << note;
        EXPECT_EQ(tr.t[1], 60.0L);
        EXPECT_EQ(tr.incomplete, note);
        EXPECT_EQ(tr.incompleteLine, 8);
        ASSERT_EQ(tr.notes.size(), 1u);
        EXPECT_NE(tr.notes[0].find("its 2 records up to the stop are compared"), std::string::npos) << tr.notes[0];
    }
    EXPECT_TRUE(ReadResultsText("step by step numeric\n0\n1 2 3\n4 5 6\n", "x").incomplete.empty());
}

// A file cut while it was written: a cut inside the last number of the last
// line leaves a shorter number that reads as well (-3.5353e+00 as -3.5), so a
// last record without a line end is refused, naming its line; one that ends
// with LF, CR (a cut between CR and LF) or the end mark is whole, and so is a
// file whose last line, without its end, is no record.
TEST(TrajectoryReaders, LastRecordWithoutLineEndIsRefused) {
    const std::string results = "step by step numeric\r\n0\r\n7000 0 0\r\n0 7.5 0\r\n60\r\n7000 450 0\r\n-0.5 7.5 -3.5";
    const std::string oem = OemHead + Meta() + Line("2024-01-01T00:00:00", 6000) +
                            "2024-01-01T00:02:00 6001 2000 3000 -1.5 6.5 2.5";
    const struct {
        const char* what;
        bool oem;
        std::string text;
        long refusedLine; // 0: read whole
    } cases[] = {
        {"results file cut in its last number", false, results, 7},
        {"results file cut after the last number", false, results + " ", 7},
        {"results file ending with CR LF", false, results + "\r\n", 0},
        {"results file cut between CR and LF", false, results + "\r", 0},
        {"results file ending with the end mark", false, results + "\x1a", 0},
        {"results file ending with blank lines", false, results + "\r\n\r\n  ", 0},
        // The end mark ends a results file for the batch program's reader: what
        // follows it is not read (a record, or text on the last record's line).
        {"results file with a record after its end mark", false, results + "\r\n\x1a\r\n120\r\n1 2 3\r\n4 5 6\r\n", 0},
        {"results file with text after the end mark on its last line", false, results + "\x1a and more", 0},
        {"results file whose incomplete note has no line end", false,
         results + "\r\nthe integration was interrupted by SIGINT; this file is incomplete, its last state is at t = 60",
         0},
        {"OEM cut in its last number", true, oem, 15},
        {"OEM ending with LF", true, oem + "\n", 0},
        {"OEM whose last comment has no line end", true, oem + "\nCOMMENT the end", 0},
    };
    for (const auto& c : cases) {
        try {
            const Trajectory tr = c.oem ? ReadOemText(c.text, "cut") : ReadResultsText(c.text, "cut");
            EXPECT_EQ(c.refusedLine, 0) << c.what << ": read " << tr.t.size() << " records";
            EXPECT_EQ(tr.t.size(), 2u) << c.what;
            EXPECT_EQ(tr.v.back()[2], c.oem ? 2.5L : -3.5L) << c.what;
        } catch (const Error& e) {
            EXPECT_EQ(e.line(), c.refusedLine) << c.what << ": " << e.what();
            EXPECT_EQ(e.code(), ErrorCode::MalformedFile) << c.what;
            EXPECT_NE(std::string(e.what()).find("without a line end: the last record may be cut short"),
                      std::string::npos)
                << c.what << ": " << e.what();
        }
    }
}

// An OEM whose data end before the STOP_TIME of its last segment (integrate's
// OEM when the run was killed): its records are read and the trajectory says
// that it is cut, with the last line; data that reach the stop time to the
// digits of the two tags are whole.
TEST(OemReader, DataEndingBeforeTheStopTimeMarkTheFileIncomplete) {
    const std::string data = Line("2024-01-01T00:00:00", 6000) + Line("2024-01-01T00:01:00", 6001);
    const struct {
        const char* what;
        std::string stop;
        bool cut;
    } cases[] = {
        {"STOP_TIME 9 minutes after the data", "STOP_TIME = 2024-01-01T00:10:00", true},
        {"USEABLE_STOP_TIME after the data, no STOP_TIME", "USEABLE_STOP_TIME = 2024-01-01T00:01:02", true},
        {"STOP_TIME one microsecond after the data", "STOP_TIME = 2024-01-01T00:01:00.000001", false},
        {"STOP_TIME within the unit of the data's tags", "STOP_TIME = 2024-01-01T00:01:00.4", false},
        {"STOP_TIME at the data's end", "STOP_TIME = 2024-01-01T00:01:00", false},
        {"no stop time", "INTERPOLATION_DEGREE = 7", false},
    };
    for (const auto& c : cases) {
        const Trajectory tr = ReadOemText(OemHead + Meta("PRAMUTIK_MODEL_EQUATORIAL", "TT", "EARTH", c.stop) + data,
                                          "killed.oem");
        ASSERT_EQ(tr.t.size(), 2u) << c.what;
        EXPECT_EQ(tr.incomplete.empty(), !c.cut) << c.what << ": " << tr.incomplete;
        EXPECT_EQ(tr.notes.size(), c.cut ? 1u : 0u) << c.what;
        if (!c.cut) continue;
        EXPECT_EQ(tr.incompleteLine, 15) << c.what;
        EXPECT_NE(tr.incomplete.find("the data end at 2024-01-01T00:01:00, "), std::string::npos) << tr.incomplete;
        EXPECT_NE(tr.incomplete.find("(line 12): the file is cut"), std::string::npos) << tr.incomplete;
        EXPECT_NE(tr.notes[0].find("its 2 records up to there are compared"), std::string::npos) << tr.notes[0];
    }
    // Only the last segment's end says where the file ends.
    const Trajectory two = ReadOemText(OemHead + Meta("PRAMUTIK_MODEL_EQUATORIAL", "TT", "EARTH",
                                                      "STOP_TIME = 2024-01-01T00:10:00") +
                                           Line("2024-01-01T00:00:00", 6000) + Meta() + Line("2024-01-01T00:02:00", 6002),
                                       "gap.oem");
    EXPECT_TRUE(two.incomplete.empty()) << two.incomplete;
}

struct BadInput {
    const char* what;
    bool oem;
    std::string text;
    long line;           // expected line of the error (0: none)
    const char* message; // part of the message
};

TEST(TrajectoryReaders, MalformedInputIsRefusedWithItsLine) {
    const std::string results = "step by step numeric\n0\n1 2 3\n4 5 6\n";
    const BadInput cases[] = {
        {"a number with a stray letter", false, results + "60\n7 8 9x\n1 2 3\n", 6, "'9x' is no number"},
        {"a position line short of a number", false, results + "60\n7 8\n1 2 3\n", 6, "3 numbers expected"},
        {"a record cut short", false, results + "60\n7 8 9\n", 5, "ends inside the record"},
        {"an infinite number", false, results + "60\n7 8 inf\n1 2 3\n", 6, "no number"},
        {"times that do not increase", false, results + "0\n7 8 9\n1 2 3\n", 5, "times do not increase"},
        {"no marker line", false, "0\n1 2 3\n4 5 6\n", 0, "neither a results file nor a CCSDS OEM"},
        {"no records after the marker", false, "step by step numeric\n\n", 0, "no records"},
        {"an ephemeris line of 5 numbers", true, OemHead + Meta() + "2024-01-01T00:00:00 1 2 3 4 5\n", 14,
         "found 6 fields"},
        {"a malformed epoch", true, OemHead + Meta() + Line("2024-13-01T00:00:00", 6000), 14, "no such calendar date"},
        {"a malformed number", true, OemHead + Meta() + "2024-01-01T00:00:00 1 2 3 4 5 6..0\n", 14, "'6..0' is no number"},
        {"an unsupported frame", true, OemHead + Meta("ITRF2014") + Line("2024-01-01T00:00:00", 6000), 5,
         "REF_FRAME ITRF2014 is not supported"},
        {"an unsupported time system", true, OemHead + Meta("GCRF", "GPS") + Line("2024-01-01T00:00:00", 6000), 5,
         "TIME_SYSTEM GPS is not supported"},
        {"another centre", true, OemHead + Meta("ICRF", "TT", "MOON") + Line("2024-01-01T00:00:00", 6000), 5,
         "CENTER_NAME MOON"},
        {"an unknown metadata keyword", true,
         OemHead + "META_START\nCOLOUR = RED\n" + Meta().substr(11) + Line("2024-01-01T00:00:00", 6000), 6,
         "unknown metadata keyword COLOUR"},
        {"no META_STOP", true, OemHead + "META_START\nOBJECT_NAME = SAT\n", 5, "no META_STOP"},
        {"a covariance block without its end", true,
         OemHead + Meta() + Line("2024-01-01T00:00:00", 6000) + "COVARIANCE_START\n1.0\n", 15, "no COVARIANCE_STOP"},
        {"a second 60 s in TT", true, OemHead + Meta() + Line("2016-12-31T23:59:60", 6000), 14, "no leap seconds"},
        {"a leap second on a day without one", true, OemHead + Meta("GCRF", "UTC") + Line("2016-06-30T23:59:60", 6000),
         14, "without a leap second"},
        {"times going back across segments", true,
         OemHead + Meta() + Line("2024-01-01T00:01:00", 6000) + Meta() + Line("2024-01-01T00:00:00", 6000), 24,
         "times do not increase"},
        {"a segment without ephemeris lines", true, OemHead + Meta() + Meta() + Line("2024-01-01T00:00:00", 6000), 5,
         "holds no ephemeris lines"},
        // 60 s at another minute than 23:59 would be read as the next minute.
        {"a second 60 at 12:30", true, OemHead + Meta("GCRF", "UTC") + Line("2016-12-31T12:30:60", 6000), 14,
         "60 only at 23:59"},
        {"a second 60 at 23:58 of a leap-second day", true,
         OemHead + Meta("GCRF", "UTC") + Line("2016-12-31T23:58:60", 6000), 14, "60 only at 23:59"},
        // Numbers that long double holds but no double: no other reader would take them.
        {"a position beyond double range", false, results + "60\n7 8 1e400\n1 2 3\n", 6, "beyond the range of a double"},
        {"a time beyond double range", false, results + "-2e308\n7 8 9\n1 2 3\n", 5, "beyond the range of a double"},
        {"a velocity beyond double range in an OEM", true,
         OemHead + Meta() + "2024-01-01T00:00:00 1 2 3 4 5 -1e400\n", 14, "beyond the range of a double"},
        // A keyword given twice: the second line is named, not silently the last one taken.
        {"a REF_FRAME given twice", true,
         OemHead + "META_START\nREF_FRAME = ICRF\n" + Meta().substr(11) + Line("2024-01-01T00:00:00", 6000), 10,
         "REF_FRAME is given twice in one block: here and at line 6"},
        {"an ORIGINATOR given twice", true, OemHead + "ORIGINATOR = OTHER\n" + Meta() + Line("2024-01-01T00:00:00", 6000),
         5, "ORIGINATOR is given twice in one block: here and at line 4"},
        // A manoeuvre: the boundary epoch repeated with another state stays refused.
        {"a boundary epoch repeated with another state", true,
         OemHead + Meta() + Line("2024-01-01T00:01:00", 6000) + Meta() + Line("2024-01-01T00:01:00", 6000.5), 24,
         "the epoch 2024-01-01T00:01:00 repeats that of line 14 with another state (|dr| = 0.5 km"},
        {"an epoch repeated inside one segment", true,
         OemHead + Meta() + Line("2024-01-01T00:01:00", 6000) + Line("2024-01-01T00:01:00", 6000), 15,
         "times do not increase"},
        {"a line after the one saying the file is incomplete", false,
         results + "the integration stopped at t = 30 s: it fell; this file is incomplete, its last state is at t = 0 s\n"
                   "60\n",
         6, "after the one (line 5) that says the file is incomplete"},
        {"a stop time that is no time", true,
         OemHead + Meta("PRAMUTIK_MODEL_EQUATORIAL", "TT", "EARTH", "STOP_TIME = 2024-02-30T00:00:00") +
             Line("2024-01-01T00:00:00", 6000),
         12, "the stop time: '2024-02-30T00:00:00': no such calendar date"},
        {"an incomplete file without records", false,
         "step by step numeric\nthe integration stopped at t = 1 s: x; this file is incomplete\n", 2,
         "no records before the line that says the file is incomplete"},
    };
    for (const BadInput& c : cases) {
        try {
            const Trajectory tr = c.oem ? ReadOemText(c.text, "bad") : ReadResultsText(c.text, "bad");
            ADD_FAILURE() << c.what << ": read " << tr.t.size() << " records";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::MalformedFile) << c.what;
            EXPECT_EQ(e.line(), c.line) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

} // namespace
