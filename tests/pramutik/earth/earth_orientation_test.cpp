// Earth orientation: the four table layouts, the interpolation at its nodes
// and across the leap second of 2016-12-31, the refusals, and the ITRS-GCRS
// rotation against ERFA's own published test values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "pramutik/base/error.hpp"
#include "pramutik/earth/eop_table.hpp"
#include "pramutik/earth/terrestrial_frame.hpp"
#include "tests/support/extended_compare.hpp"

using namespace pramutik;

namespace {

const std::string Fixtures = std::string(PRAMUTIK_SOURCE_DIR) + "/tests/data/eop/";
const std::string RealEop = std::string(PRAMUTIK_SOURCE_DIR) + "/data/real-orbits/eop/";

// TT seconds of the day at the UTC 0h of an MJD day (TAI - UTC = dat).
extended TTSecondAtUtcMidnight(extended dat) { return dat + 32.184L; }

TEST(EopTable, TheFourLayoutsGiveTheSameNodes) {
    const EopTable finals = ReadEopTable(Fixtures + "finals2000A_leap2016.txt");
    EXPECT_EQ(finals.format, EopFormat::Finals2000A);
    ASSERT_EQ(finals.nodes.size(), 26u);
    const struct {
        const char* file;
        EopFormat format;
    } others[] = {{"c04_14_leap2016.txt", EopFormat::C04_14},
                  {"c04_20_leap2016.txt", EopFormat::C04_20},
                  {"plain_leap2016.txt", EopFormat::Plain}};
    for (const auto& o : others) {
        SCOPED_TRACE(o.file);
        const EopTable t = ReadEopTable(Fixtures + o.file);
        EXPECT_EQ(t.format, o.format);
        ASSERT_EQ(t.nodes.size(), finals.nodes.size());
        for (std::size_t k = 0; k < t.nodes.size(); ++k) {
            EXPECT_EQ(t.nodes[k].mjdUtc, finals.nodes[k].mjdUtc);
            EXPECT_EQ(t.nodes[k].xp, finals.nodes[k].xp);
            EXPECT_EQ(t.nodes[k].yp, finals.nodes[k].yp);
            EXPECT_EQ(t.nodes[k].ut1MinusUtc, finals.nodes[k].ut1MinusUtc);
        }
    }
}

TEST(EopTable, InterpolationReturnsTheNodesAndIsSmoothOverTheLeapSecond) {
    const EopTable t = ReadEopTable(Fixtures + "finals2000A_leap2016.txt");
    // At every node (its UTC 0h in TT) the node's own values.
    for (const EopNode& n : t.nodes) {
        const long long mjd = static_cast<long long>(n.mjdUtc);
        const extended dat = n.mjdUtc >= 57754 ? 37 : 36;
        const EopValues v = InterpolateEop(t, mjd, TTSecondAtUtcMidnight(dat));
        EXPECT_EXT_NEAR(v.xp, n.xp, 1e-12L);
        EXPECT_EXT_NEAR(v.yp, n.yp, 1e-12L);
        EXPECT_EXT_NEAR(v.ut1MinusTai, n.ut1MinusUtc - dat, 1e-12L);
    }
    // 2016-12-31 ends with a leap second: UT1 - UTC steps from -0.408 s to
    // +0.591 s, UT1 - TAI runs on by -0.9 ms a day. Midway between the two
    // nodes the interpolated UT1 - TAI lies within 0.1 ms of their mean (the
    // curvature over a day), where UT1 - UTC interpolated would be 0.5 s off.
    const EopValues mid = InterpolateEop(t, 57753, 43200 + 36 + 32.184L);
    const extended before = -0.4077601L - 36, after = 0.5912821L - 37;
    EXPECT_NEAR(static_cast<double>(mid.ut1MinusTai), static_cast<double>((before + after) / 2), 1e-4);
    // In the leap second itself (23:59:60.5 UTC) the same continuity.
    const EopValues leap = InterpolateEop(t, 57753, 86400 + 0.5L + 36 + 32.184L);
    EXPECT_NEAR(static_cast<double>(leap.ut1MinusTai), static_cast<double>(after), 1e-5);
    // The matching UT1 - UTC after the step: UT1 - TAI + (TAI - UTC).
    const EopValues next = InterpolateEop(t, 57754, 3600 + 37 + 32.184L);
    EXPECT_NEAR(static_cast<double>(next.ut1MinusTai + TaiMinusUtcAt(57754, 3600 + 37 + 32.184L)), 0.5912821 - 0.00005,
                0.00005);
}

TEST(EopTable, RefusesMomentsOutsideItsSpanNamingTheDate) {
    const EopTable t = ReadEopTable(RealEop + "eop.txt");
    EXPECT_EQ(t.format, EopFormat::Plain);
    // Inside a run, and in the gap between the runs of 2018-08 and 2018-12.
    EXPECT_NO_THROW(InterpolateEop(t, 58330, 0));
    const auto refused = [&](long long mjd, const char* date) {
        try {
            InterpolateEop(t, mjd, 0);
            ADD_FAILURE() << "MJD " << mjd << " accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::InvalidArgument);
            EXPECT_NE(std::string(e.what()).find(date), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("eop.txt"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("2018-07-28 to 2018-08-07"), std::string::npos) << e.what();
        }
    };
    refused(58400, "2018-10-09");
    refused(58000, "2017-09-04");
    refused(58600, "2019-04-27");
}

TEST(EopTable, MalformedLinesAreRefusedNamingTheLine) {
    const std::string good = "# MJD x y UT1-UTC\n58327 0.196968 0.409731 0.0698066\n58328 0.197620 0.408748 0.0699385\n";
    const std::string finals = "161231 57753.00 I  0.081400 0.000052  0.263094 0.000039  I-0.4077601 0.0000078\n";
    const struct {
        const char* what;
        std::string text;
        long line;
    } cases[] = {
        {"a cut last line", good + "58329 0.198257 0.4076", 4},
        {"a number of the wrong form", good + "58329 0.198257 0.40x675 0.0699910\n", 4},
        {"a value missing", good + "58329 0.198257 0.0699910\n", 4},
        {"moments that go back", good + "58328 0.198257 0.407675 0.0699910\n", 4},
        {"UT1 - UTC beyond 1 s", good + "58329 0.198257 0.407675 1.5\n", 4},
        {"a line of another layout", good + finals, 4},
        {"finals2000A: a date that is not its MJD", "161230 57753.00 I  0.081400 0.000052  0.263094 0.000039  "
                                                    "I-0.4077601 0.0000078\n" + finals, 1},
        {"finals2000A: a value missing", "161231 57753.00 I  0.081400 0.000052            0.000039  I-0.4077601\n",
         1},
        {"one line only", "58329 0.198257 0.407675 0.0699910\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ReadEopText(c.text, "eop.txt");
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::MalformedFile) << e.what();
            EXPECT_EQ(e.file(), "eop.txt");
            EXPECT_EQ(e.line(), c.line) << e.what();
        }
    }
}

TEST(EopTable, TheRealFilesAgree) {
    const EopTable finals = ReadEopTable(RealEop + "finals2000A.all");
    const EopTable plain = ReadEopTable(RealEop + "eop.txt");
    EXPECT_EQ(finals.format, EopFormat::Finals2000A);
    EXPECT_GT(finals.nodes.size(), 16000u);
    // Lageos-2's week of 2018-08: UT1 - UTC of the C04 series in eop.txt and of
    // Bulletin A within 0.1 ms, polar motion (rapid and final values) within 0.5 mas.
    for (long long mjd = 58327; mjd <= 58337; ++mjd) {
        const EopValues a = InterpolateEop(finals, mjd, 69.184L), b = InterpolateEop(plain, mjd, 69.184L);
        EXPECT_NEAR(static_cast<double>(a.ut1MinusTai), static_cast<double>(b.ut1MinusTai), 1e-4) << mjd;
        EXPECT_NEAR(static_cast<double>(a.xp), static_cast<double>(b.xp), 5e-4) << mjd;
        EXPECT_NEAR(static_cast<double>(a.yp), static_cast<double>(b.yp), 5e-4) << mjd;
    }
}

TEST(TerrestrialFrame, MatchesErfasPublishedTestValues) {
    // t_erfa_c.c, t_c2t06a: TT = UT1 = MJD 53736.0, xp = 2.55060238e-7 rad,
    // yp = 1.860359247e-6 rad; rc2t (GCRS to ITRS) to 1e-12.
    const double rc2t[3][3] = {{-0.1810332128305897282, 0.9834769806938592296, 0.6555550962998436505e-4},
                               {-0.9834768134136214897, -0.1810332203649130832, 0.5749800844905594110e-3},
                               {0.5773474024748545878e-3, 0.3961816829632690581e-4, 0.9999998325501747785}};
    const TerrestrialRotation m = TerrestrialToCelestialAt(53736, 0, 0, 2.55060238e-7L, 1.860359247e-6L);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EXT_NEAR(m.celestialFromTerrestrial[j][i], rc2t[i][j], 1e-12L);
    // The factors compose to the whole.
    const Rotation whole = Product(Product(m.celestialFromCirs, m.cirsFromTirs), m.tirsFromTerrestrial);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EXT_NEAR(whole[i][j], m.celestialFromTerrestrial[i][j], 1e-15L);
}

TEST(TerrestrialFrame, VelocityIsTheRateOfThePosition) {
    // A point fixed on the Earth at GPS distance: its celestial velocity is
    // the derivative of its celestial position (central difference over 1 s,
    // error omega^3 r h^2 / 6 = 2e-9 km/s), with the rates of
    // precession-nutation and UT1; without them 2.3e-7 km/s off at most.
    const EopTable t = ReadEopTable(RealEop + "eop.txt");
    const Vector3 r = {15000.0L, -12000.0L, 18000.0L}, zero = {0, 0, 0};
    const long long mjd = 58582;
    const extended s = 40000;
    Vector3 r0, v0, rm, rp, dummy;
    Vector3 vNoRates;
    TerrestrialStateToCelestial(TerrestrialToCelestial(mjd, s, &t, true), r, zero, r0, v0);
    TerrestrialStateToCelestial(TerrestrialToCelestial(mjd, s, &t), r, zero, r0, vNoRates);
    TerrestrialStateToCelestial(TerrestrialToCelestial(mjd, s - 0.5L, &t), r, zero, rm, dummy);
    TerrestrialStateToCelestial(TerrestrialToCelestial(mjd, s + 0.5L, &t), r, zero, rp, dummy);
    extended off = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(static_cast<double>(v0[i]), static_cast<double>(rp[i] - rm[i]), 3e-9);
        EXPECT_NEAR(static_cast<double>(vNoRates[i]), static_cast<double>(rp[i] - rm[i]), 3e-7);
        off = std::max(off, std::fabs(vNoRates[i] - (rp[i] - rm[i])));
    }
    std::printf("a fixed point at 26,000 km: the velocity without the rates %.3Le km/s off\n", off);
    // A velocity in the rotating frame adds rotated.
    const Vector3 vFixed = {1, 2, 3};
    Vector3 r1, v1;
    const TerrestrialRotation m = TerrestrialToCelestial(mjd, s, &t, true);
    TerrestrialStateToCelestial(m, r, vFixed, r1, v1);
    const Vector3 turned = Rotate(m.celestialFromTerrestrial, vFixed);
    for (int i = 0; i < 3; ++i) EXPECT_EXT_NEAR(v1[i] - v0[i], turned[i], 1e-15L);
}

TEST(TerrestrialFrame, WithoutATableUt1IsUtcAndThePoleAtRest) {
    const EopTable t = ReadEopTable(RealEop + "eop.txt");
    const long long mjd = 58582;
    const extended s = 40000;
    const TerrestrialRotation with = TerrestrialToCelestial(mjd, s, &t), without = TerrestrialToCelestial(mjd, s, nullptr);
    EXPECT_TRUE(with.fromTable);
    EXPECT_FALSE(without.fromTable);
    EXPECT_EQ(without.xp, 0);
    EXPECT_EXT_NEAR(without.ut1MinusTai, -37.0L, 1e-12L);
    // The difference at 26,600 km: omega r |UT1 - UTC| (about -0.14 s in
    // 2019-04: 0.27 km) and the pole (0.1 km at most).
    const Vector3 r = {26600, 0, 0};
    const Vector3 a = Rotate(with.celestialFromTerrestrial, r), b = Rotate(without.celestialFromTerrestrial, r);
    const extended d = std::hypot(std::hypot(a[0] - b[0], a[1] - b[1]), a[2] - b[2]);
    const extended expected = with.omega * 26600 * std::fabs(with.ut1MinusTai + 37);
    EXPECT_NEAR(static_cast<double>(d), static_cast<double>(expected), 0.1);
    EXPECT_GT(d, 0.1L);
}

} // namespace
