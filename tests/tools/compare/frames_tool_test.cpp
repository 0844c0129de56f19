// A trajectory rotated into EME2000 and stamped in UTC compares exactly as the
// original; TEME reads as GCRF does (through the integrate and compare tools).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <erfa.h>
#include <fstream>
#include <sstream>

#include "tests/support/extended_compare.hpp"
#include "tests/tools/compare/compare_fixtures.hpp"
#include "pramutik/base/error.hpp"
#include "pramutik/earth/time_frames.hpp"

using namespace compare_test;

namespace {

// 2016-12-31 (MJD 57753), the day that ends with a leap second.
constexpr long long LeapDay = 57753;

// The UTC tag of a TT time: the trajectory starts at 2016-12-31T12:00:00 UTC
// and crosses the leap second at its end.
std::string UtcTag(extended elapsed) {
    extended s = 43200 + elapsed;
    const char* day = "2016-12-31";
    if (s >= 86401) {
        s -= 86401;
        day = "2017-01-01";
    }
    const long whole = static_cast<long>(std::floor(s));
    char text[64];
    const long h = whole >= 86400 ? 23 : whole / 3600, m = whole >= 86400 ? 59 : whole / 60 % 60;
    const extended sec = whole >= 86400 ? s - 86400 + 60 : s - static_cast<extended>(h * 3600 + m * 60);
    std::snprintf(text, sizeof text, "%sT%02ld:%02ld:%09.6Lf", day, h, m, sec);
    return text;
}

TEST(Frames, TrajectoryInEme2000StampedInUtcComparesAsTheOriginal) {
    TempFolder folder;
    const std::string rgp = Integrate(folder, "zonal.rgp", {"--field", "zonal", "--degree", "8", "--days", "1", "--step", "300"});
    const Trajectory model = ReadTrajectory(rgp);

    // TT of the first epoch: 12:00:00 UTC + 68.184 s.
    const Rotation toEme = Transpose(RotationToTrueOfDate(FrameKind::EME2000, LeapDay, 43268.184L));
    const std::string oem = folder / "eme2000_utc.oem";
    {
        std::ofstream out(oem);
        out << "CCSDS_OEM_VERS = 2.0\nCREATION_DATE = 2024-01-01T00:00:00\nORIGINATOR = TEST\n\nMETA_START\n"
               "OBJECT_NAME = ROTATED\nOBJECT_ID = X\nCENTER_NAME = EARTH\nREF_FRAME = EME2000\nTIME_SYSTEM = UTC\n"
               "START_TIME = 2016-12-31T12:00:00\nSTOP_TIME = 2017-01-01T11:59:59\nMETA_STOP\n";
        char line[400];
        for (std::size_t i = 0; i < model.t.size(); ++i) {
            const Vector3 r = Rotate(toEme, model.r[i]), v = Rotate(toEme, model.v[i]);
            std::snprintf(line, sizeof line, "%s %.19Le %.19Le %.19Le %.19Le %.19Le %.19Le\n", UtcTag(model.t[i]).c_str(),
                          r[0], r[1], r[2], v[0], v[1], v[2]);
            out << line;
        }
    }
    const std::string text = ReadAll(oem);
    ASSERT_NE(text.find("2016-12-31T23:59:60.000000"), std::string::npos); // a record in the leap second

    const Trajectory rotated = ReadTrajectory(oem);
    ASSERT_EQ(rotated.t.size(), model.t.size());
    for (std::size_t i = 0; i < model.t.size(); ++i) EXPECT_EXT_NEAR(rotated.t[i], model.t[i], 1e-9L);

    ComparisonSettings settings;
    const Comparison a = CompareWithOrbit(ModelBuilder(), model.t, model.r, model.v, settings);
    const Comparison b = CompareWithOrbit(ModelBuilder(), rotated.t, rotated.r, rotated.v, settings);
    ASSERT_TRUE(a.fit.converged() && b.fit.converged());
    for (std::size_t i = 0; i < a.fromFirst.size(); ++i) {
        EXPECT_EXT_NEAR(b.fromFirst[i].dr, a.fromFirst[i].dr, 1e-9L);
        EXPECT_EXT_NEAR(b.fromFirst[i].R, a.fromFirst[i].R, 1e-9L);
        EXPECT_EXT_NEAR(b.fitted[i].T, a.fitted[i].T, 1e-9L);
        EXPECT_EXT_NEAR(b.fitted[i].N, a.fitted[i].N, 1e-9L);
    }

    // compare's CSV gives each record's UTC beside t_s: the file's own tags,
    // the leap second among them.
    const std::string csv = folder / "utc.csv";
    ASSERT_EQ(RunCompare({"--model", ModelFile, "--corrections", "none", "--csv", csv, oem}).status, 0);
    std::istringstream rows(ReadAll(csv));
    std::string row;
    ASSERT_TRUE(std::getline(rows, row));
    EXPECT_EQ(row.rfind("t_s,epoch_utc,osc_dr_km,", 0), 0u) << row;
    std::size_t k = 0;
    for (; std::getline(rows, row); ++k) {
        ASSERT_LT(k, model.t.size());
        const std::size_t a1 = row.find(','), a2 = row.find(',', a1 + 1);
        EXPECT_EQ(row.substr(a1 + 1, a2 - a1 - 1), UtcTag(model.t[k]) + "Z");
    }
    EXPECT_EQ(k, model.t.size());
}

// The same trajectory as an OEM in GCRF and in TEME (each state in the TEME of
// its epoch, made with ERFA's eraPnm06a and eraEe06a): both read as one.
TEST(Frames, TrajectoryInTemeReadsAsInGcrf) {
    TempFolder folder;
    const Trajectory model = ReadTrajectory(Integrate(folder, "z.rgp", {"--field", "zonal", "--degree", "8", "--days", "1", "--step", "1800"}));
    const long long mjd = 60370; // 2024-03-01, TT
    std::string files[2];
    const char* frames[2] = {"GCRF", "TEME"};
    const Rotation toGcrf = Transpose(RotationToTrueOfDate(FrameKind::GCRF, mjd, 0));
    for (int f = 0; f < 2; ++f) {
        files[f] = folder / (std::string(frames[f]) + ".oem");
        std::ofstream out(files[f]);
        out << "CCSDS_OEM_VERS = 2.0\nCREATION_DATE = 2024-01-01T00:00:00\nORIGINATOR = TEST\nMETA_START\n"
               "OBJECT_NAME = S\nCENTER_NAME = EARTH\nREF_FRAME = " << frames[f] << "\nTIME_SYSTEM = TT\nMETA_STOP\n";
        for (std::size_t i = 0; i < model.t.size(); ++i) {
            Vector3 r = Rotate(toGcrf, model.r[i]), v = Rotate(toGcrf, model.v[i]);
            const double d2 = static_cast<double>(model.t[i] / 86400.0L);
            if (f == 1) {
                double m[3][3];
                eraPnm06a(2400000.5 + mjd, d2, m);
                eraRz(eraEe06a(2400000.5 + mjd, d2), m);
                Rotation teme;
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b) teme[a][b] = static_cast<extended>(m[a][b]);
                r = Rotate(teme, r);
                v = Rotate(teme, v);
            }
            char line[400];
            const long s = static_cast<long>(model.t[i]);
            std::snprintf(line, sizeof line, "2024-03-%02ldT%02ld:%02ld:%02ld %.19Le %.19Le %.19Le %.19Le %.19Le %.19Le\n",
                          1 + s / 86400, s / 3600 % 24, s / 60 % 60, s % 60, r[0], r[1], r[2], v[0], v[1], v[2]);
            out << line;
        }
    }
    const Trajectory gcrf = ReadTrajectory(files[0]), teme = ReadTrajectory(files[1]);
    ASSERT_EQ(teme.t.size(), model.t.size());
    for (std::size_t i = 0; i < model.t.size(); ++i)
        for (int j = 0; j < 3; ++j) {
            // ERFA's double matrices: 1e-16 of 7000 km.
            EXPECT_EXT_NEAR(teme.r[i][j], gcrf.r[i][j], 1e-11L) << i;
            EXPECT_EXT_NEAR(teme.v[i][j], gcrf.v[i][j], 1e-14L) << i;
            EXPECT_EXT_NEAR(gcrf.r[i][j], model.r[i][j], 1e-11L) << i;
        }
    // Over the day TEME turns against the GCRF (0.14 arcseconds of precession and
    // the nutation): one rotation for all epochs would be kilometres' thousandths off.
    const Rotation atEnd = Product(RotationToTrueOfDate(FrameKind::GCRF, mjd, 0), TemeToGcrf(mjd, model.t.back()));
    const Rotation atStart = RotationToTrueOfDate(FrameKind::TEME, mjd, 0);
    const Vector3 a = Rotate(atEnd, model.r.back()), b = Rotate(atStart, model.r.back());
    EXPECT_GT(std::hypot(static_cast<double>(a[0] - b[0]), static_cast<double>(a[1] - b[1])), 1e-3);
}

// A run with an epoch (the GCRS) writes its results file and its OEM in GCRF:
// both read as one trajectory (the states turned into the true equator and
// equinox of the first epoch, the same epoch, the same Greenwich angle), and
// compare with both corrections fits the same rms to either, with the
// Earth-orientation table too. Taken in the model's own frame, the results
// file put the pole 0.105 degrees and the equinox 0.27 degrees off (the
// precession since J2000: 26 km in a coordinate) and had no Greenwich angle. A results file that says GCRS without a readable
// epoch is refused.
TEST(Frames, ResultsFileWithAnEpochReadsAsItsGcrfOem) {
    TempFolder folder;
    const std::string eop = std::string(PRAMUTIK_SOURCE_DIR) + "/data/real-orbits/eop/eop.txt";
    for (bool withEop : {false, true}) {
        std::vector<std::string> options = {"--degree", "8", "--days", "0.25", "--step", "300", "--epoch",
                                            "2019-04-07T00:00:00"};
        if (withEop) options.insert(options.end(), {"--eop", eop});
        const std::string rgp = Integrate(folder, "gcrs.rgp", options, true), oem = rgp + ".oem";
        const Trajectory fromResults = ReadTrajectory(rgp), fromOem = ReadTrajectory(oem);
        ASSERT_TRUE(fromResults.hasEpoch);
        EXPECT_EQ(fromResults.firstEpochTT.mjd, fromOem.firstEpochTT.mjd);
        EXPECT_EXT_NEAR(fromResults.firstEpochTT.second, fromOem.firstEpochTT.second, 1e-12L);
        ASSERT_EQ(fromResults.t.size(), fromOem.t.size());
        for (std::size_t i = 0; i < fromOem.t.size(); ++i) {
            EXPECT_EXT_NEAR(fromResults.t[i], fromOem.t[i], 1e-9L) << i;
            for (int j = 0; j < 3; ++j) {
                EXPECT_EXT_NEAR(fromResults.r[i][j], fromOem.r[i][j], 1e-12L) << i;
                EXPECT_EXT_NEAR(fromResults.v[i][j], fromOem.v[i][j], 1e-15L) << i;
            }
        }
        std::string rms[2], greenwich[2];
        for (int f = 0; f < 2; ++f) {
            std::vector<std::string> args = {"--model", ModelFile, "--degree", "8", "--corrections", "zonal+tesseral"};
            if (withEop) args.insert(args.end(), {"--eop", eop});
            args.push_back(f == 0 ? rgp : oem);
            const ToolRun run = RunCompare(args);
            ASSERT_EQ(run.status, 0) << run.out;
            const std::size_t at = run.out.find("fit: converged after");
            ASSERT_NE(at, std::string::npos) << run.out;
            rms[f] = run.out.substr(run.out.find("rms ", at), 20);
            const std::size_t g = run.out.find("Greenwich angle ");
            ASSERT_NE(g, std::string::npos) << run.out;
            greenwich[f] = run.out.substr(g, 28);
        }
        EXPECT_EQ(rms[0], rms[1]) << withEop;
        EXPECT_EQ(greenwich[0], greenwich[1]) << withEop;
    }

    // The frame line without the epoch it needs, or with one that cannot be
    // read: refused, naming the line.
    const std::string text = ReadAll(folder / "gcrs.rgp");
    const struct {
        const char* from;
        const char* to;
        int line;
    } faults[] = {{"epoch of t = 0 s:", "epoch of t = 0 s?", 7}, {"(MJD 58580 +", "(MJD 5858o +", 2}};
    for (const auto& fault : faults) {
        std::string cut = text;
        const std::size_t at = cut.find(fault.from);
        ASSERT_NE(at, std::string::npos) << fault.from;
        cut.replace(at, std::string(fault.from).size(), fault.to);
        try {
            ReadResultsText(cut, "cut.rgp");
            ADD_FAILURE() << "a GCRS results file without a readable epoch was read: " << fault.to;
        } catch (const Error& error) {
            EXPECT_EQ(error.line(), fault.line) << error.what();
            EXPECT_NE(std::string(error.what()).find("epoch"), std::string::npos) << error.what();
        }
    }
    // Without an epoch the file is read in the model's frame, as it stands.
    const Trajectory plain = ReadTrajectory(Integrate(folder, "plain.rgp", {"--degree", "8", "--days", "0.25", "--step", "300"}));
    EXPECT_FALSE(plain.hasEpoch);
    EXPECT_EQ(plain.frame, ModelFrameName);
}

} // namespace
