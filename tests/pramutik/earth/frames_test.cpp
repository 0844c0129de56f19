// Frames and time scales: the matrices against ERFA's own, a rotation that
// undoes itself, TEME against the IAU 1980 realisation, the leap second.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <erfa.h>
#include <fstream>
#include <sstream>

#include "tests/support/extended_compare.hpp"
#include "pramutik/earth/time_frames.hpp"

using namespace pramutik;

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

// TEME is the true-of-date frame turned about the true pole by the equation of
// the equinoxes: checked against ERFA's own eraEe06a, and against the CIO-based
// Earth rotation of eraC2t06a, where the Greenwich meridian lies at GMST from
// TEME's x axis (R(GMST) r_TEME = C2T r_GCRF, without any Earth-orientation data).
TEST(Frames, TemeIsTrueOfDateTurnedByTheEquationOfTheEquinoxes) {
    for (const long long mjd : {44239LL, 51544LL, 57753LL, 60370LL, 66154LL}) { // 1980, 2000, 2016, 2024, 2040
        const extended second = 43210.5L;
        const double d1 = 2400000.5 + static_cast<double>(mjd), d2 = 43210.5 / 86400.0;
        const Rotation teme = TemeToGcrf(mjd, second);
        const Rotation trueOfDate = RotationToTrueOfDate(FrameKind::GCRF, mjd, second);
        const Rotation tod = Product(trueOfDate, teme); // TEME -> true of date
        const extended ee = static_cast<extended>(eraEe06a(d1, d2));
        EXPECT_GT(std::fabs(ee), 1e-7L); // tenths of an arcsecond: the test sees the turn
        const Rotation rz = RotationToTrueOfDate(FrameKind::TEME, mjd, second);
        const extended expected[3][3] = {{std::cos(ee), -std::sin(ee), 0}, {std::sin(ee), std::cos(ee), 0}, {0, 0, 1}};
        double c2t[3][3];
        eraC2t06a(d1, d2, d1, d2, 0.0, 0.0, c2t);
        const extended g = static_cast<extended>(eraGmst06(d1, d2, d1, d2));
        const extended earthFixed[3][3] = {{std::cos(g), std::sin(g), 0}, {-std::sin(g), std::cos(g), 0}, {0, 0, 1}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                EXPECT_EXT_NEAR(tod[i][j], expected[i][j], 1e-15L) << mjd << " " << i << j;
                EXPECT_EXT_NEAR(rz[i][j], expected[i][j], 1e-15L) << mjd << " " << i << j;
                extended viaCio = 0;
                for (int k = 0; k < 3; ++k) viaCio += static_cast<extended>(c2t[i][k]) * teme[k][j];
                // The TIO locator s' (0.05 mas a century) is all that separates the two paths.
                EXPECT_EXT_NEAR(viaCio, earthFixed[i][j], 1e-10L) << mjd << " " << i << j;
            }
        // GCRF -> TEME -> GCRF returns the state to the rounding of the 64-bit significand.
        const Vector3 r = {6524.834L, 6862.875L, 6448.296L};
        const Vector3 back = Rotate(teme, Rotate(Transpose(teme), r));
        for (int i = 0; i < 3; ++i) EXPECT_EXT_NEAR(back[i], r[i], 1e-15L);
    }
}

// The measured difference from the IAU 1976/1980 realisation of TEME (Vallado
// et al. 2006: the FK5 J2000 frame, eraPnm80, eraEqeq94) that the header
// states: below 0.13 arcseconds from 1980 to 2040. An equation of the
// equinoxes of the wrong sign would leave twice its value, up to 2.4 arcseconds.
TEST(Frames, TemeAgreesWithTheIau1980RealisationToTheStatedAngle) {
    extended largest = 0;
    for (int year = 1980; year <= 2040; year += 2) {
        double d1, d2;
        ASSERT_EQ(eraCal2jd(year, 3, 1, &d1, &d2), 0);
        const long long mjd = static_cast<long long>(d2);
        double pn80[3][3], pn80t[3][3], eq[3][3], fk5[3][3];
        eraPnm80(d1 + d2, 0.0, pn80);
        eraTr(pn80, pn80t);
        eraIr(eq);
        eraRz(-eraEqeq94(d1 + d2, 0.0), eq);
        eraRxr(pn80t, eq, fk5); // TEME -> mean J2000 (FK5, taken as EME2000)
        const Rotation toEme = Transpose(RotationToTrueOfDate(FrameKind::EME2000, mjd, 0));
        const Rotation ours = Product(Product(toEme, RotationToTrueOfDate(FrameKind::GCRF, mjd, 0)), TemeToGcrf(mjd, 0));
        // The angle of the rotation between the two: |vector part| of ours^T fk5.
        Rotation d{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) d[i][j] += ours[k][i] * static_cast<extended>(fk5[k][j]);
        const extended x = d[1][2] - d[2][1], y = d[2][0] - d[0][2], z = d[0][1] - d[1][0];
        largest = std::max(largest, std::sqrt(x * x + y * y + z * z) / 2);
    }
    const extended mas = 4.848136811095359936e-9L;
    EXPECT_LT(largest, 130 * mas);
    EXPECT_GT(largest, 50 * mas); // the IAU 2006 precession's correction is there
}

// UTC time tags of TT moments in ISO 8601: one within the leap second at the
// end of 2016, one after it, and tags read back through the reader's scale.
TEST(TimeScales, UtcTimeTagsOfTTMoments) {
    struct Case {
        long long mjd;
        extended secondTT;
        const char* tag;
    };
    const Case cases[] = {
        {LeapDay, 86400.5L + 68.184L, "2016-12-31T23:59:60.500000Z"},
        {LeapDay, 86399.25L + 68.184L, "2016-12-31T23:59:59.250000Z"},
        {LeapDay + 1, 69.184L, "2017-01-01T00:00:00.000000Z"},
        {60310, 69.184L + 3723.000001L, "2024-01-01T01:02:03.000001Z"},
    };
    for (const Case& c : cases) {
        std::string tag, why;
        ASSERT_TRUE(UtcTimeTag(c.mjd, c.secondTT, tag, why)) << why;
        EXPECT_EQ(tag, c.tag);
        CalendarTime utc;
        extended offset;
        ASSERT_TRUE(ParseCalendarTime(tag, utc, why)) << why;
        ASSERT_TRUE(SecondsToTT(TimeScale::UTC, utc, offset, why)) << why;
        const extended back = static_cast<extended>(utc.mjd - c.mjd) * 86400 + utc.second + offset;
        EXPECT_EXT_NEAR(back, c.secondTT, 1e-6L) << tag;
    }
    std::string tag, why;
    EXPECT_FALSE(UtcTimeTag(30000, 0, tag, why)); // 1941: no UTC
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

} // namespace
