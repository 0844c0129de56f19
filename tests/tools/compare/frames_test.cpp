// Frames and time scales: the matrices against ERFA's own, a rotation that
// undoes itself, the leap second, and a trajectory rotated into EME2000 and
// stamped in UTC that must compare exactly as the original.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <erfa.h>
#include <fstream>

#include "tests/support/extended_compare.hpp"
#include "tests/tools/compare/compare_fixtures.hpp"
#include "tools/compare/time_frames.hpp"

using namespace compare_test;

namespace {

// 2016-12-31 (MJD 57753), the day that ends with a leap second.
constexpr long long LeapDay = 57753;

TEST(Frames, MatricesAreErfasPrecessionNutationAndOrthogonal) {
    const long long mjd = 60370; // 2024-03-01
    const extended second = 3600;
    double rbpn[3][3], rb[3][3], rp[3][3], rbp[3][3], rn[3][3], dpsi, deps, epsa;
    eraPnm06a(2400000.5 + mjd, 3600.0 / 86400.0, rbpn);
    eraPn06a(2400000.5 + mjd, 3600.0 / 86400.0, &dpsi, &deps, &epsa, rb, rp, rbp, rn, rbpn);
    const Rotation gcrf = RotationToTrueOfDate(FrameKind::GCRF, mjd, second);
    const Rotation eme = RotationToTrueOfDate(FrameKind::EME2000, mjd, second);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            EXPECT_EXT_NEAR(gcrf[i][j], static_cast<extended>(rbpn[i][j]), 1e-15L);
            // GCRS -> EME2000 is the frame bias: M(GCRF) = M(EME2000) B.
            extended viaBias = 0, unit = 0;
            for (int k = 0; k < 3; ++k) {
                viaBias += eme[i][k] * static_cast<extended>(rb[k][j]);
                unit += gcrf[i][k] * gcrf[j][k];
            }
            EXPECT_EXT_NEAR(viaBias, gcrf[i][j], 1e-15L);
            EXPECT_EXT_NEAR(unit, i == j ? 1.0L : 0.0L, 1e-18L);
        }
    // The frame bias is some 23 milliarcseconds: the two frames differ.
    EXPECT_GT(std::fabs(eme[0][1] - gcrf[0][1]), 5e-8L);
    const Rotation model = RotationToTrueOfDate(FrameKind::Model, mjd, second);
    EXPECT_EQ(model[0][0], 1.0L);
    EXPECT_EQ(model[0][1], 0.0L);
}

TEST(TimeScales, LeapSecondAndOffsetsToTT) {
    CalendarTime before, leap, after;
    std::string why;
    ASSERT_TRUE(ParseCalendarTime("2016-12-31T23:59:59.5", before, why)) << why;
    ASSERT_TRUE(ParseCalendarTime("2016-366T23:59:60.5", leap, why)) << why;
    ASSERT_TRUE(ParseCalendarTime("2017-01-01T00:00:00.5Z", after, why)) << why;
    EXPECT_EQ(leap.mjd, LeapDay);
    extended dBefore, dLeap, dAfter;
    ASSERT_TRUE(SecondsToTT(TimeScale::UTC, before, dBefore, why)) << why;
    ASSERT_TRUE(SecondsToTT(TimeScale::UTC, leap, dLeap, why)) << why;
    ASSERT_TRUE(SecondsToTT(TimeScale::UTC, after, dAfter, why)) << why;
    EXPECT_EXT_NEAR(dBefore, 68.184L, 1e-15L); // 36 s of TAI - UTC, 32.184 s of TT - TAI
    EXPECT_EXT_NEAR(dAfter, 69.184L, 1e-15L);
    // One TT second from each tag to the next.
    auto tt = [](const CalendarTime& c, extended d) { return static_cast<extended>(c.mjd) * 86400 + c.second + d; };
    EXPECT_EXT_NEAR(tt(leap, dLeap) - tt(before, dBefore), 1.0L, 1e-9L);
    EXPECT_EXT_NEAR(tt(after, dAfter) - tt(leap, dLeap), 1.0L, 1e-9L);

    extended tdb;
    ASSERT_TRUE(SecondsToTT(TimeScale::TDB, before, tdb, why)) << why;
    EXPECT_LT(std::fabs(tdb), 2e-3L); // TDB - TT stays within 1.7 ms
    EXPECT_GT(std::fabs(tdb), 1e-5L);
}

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
    ASSERT_TRUE(a.fit.converged && b.fit.converged);
    for (std::size_t i = 0; i < a.fromFirst.size(); ++i) {
        EXPECT_EXT_NEAR(b.fromFirst[i].dr, a.fromFirst[i].dr, 1e-9L);
        EXPECT_EXT_NEAR(b.fromFirst[i].R, a.fromFirst[i].R, 1e-9L);
        EXPECT_EXT_NEAR(b.fitted[i].T, a.fitted[i].T, 1e-9L);
        EXPECT_EXT_NEAR(b.fitted[i].N, a.fitted[i].N, 1e-9L);
    }
}

} // namespace
