// The SP3 reader: a known orbit written as SP3 (Earth-fixed, GPS time) and as
// an OEM (GCRF, UTC) reads back as the same trajectory; the published orbits
// of data/real-orbits read with their Earth-orientation data; the format's
// missing and bad values, joined files, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <erfa.h>
#include <string>
#include <vector>

#include "pramutik/base/error.hpp"
#include "pramutik/earth/eop_table.hpp"
#include "pramutik/trajectory/sp3.hpp"
#include "pramutik/trajectory/trajectory.hpp"
#include "pramutik/trajectory/earth_orientation.hpp"
#include "tests/support/extended_compare.hpp"
#include "tests/support/temporary_folder.hpp"
#include <fstream>

using namespace pramutik;

namespace {

const std::string Source = PRAMUTIK_SOURCE_DIR;
const std::string RealSp3 = Source + "/data/real-orbits/sp3/";

const EopTable& Eop() {
    static const EopTable table = ReadEopTable(Source + "/data/real-orbits/eop/eop.txt");
    return table;
}

extended Norm(const Vector3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// A circular orbit of radius a (km), inclination 55 deg, in the GCRS.
constexpr extended A = 26560, Mu = 398600.4415L;
void Kepler(extended t, Vector3& r, Vector3& v) {
    const extended n = std::sqrt(Mu / (A * A * A)), i = 55 * 3.14159265358979323846L / 180, u = n * t + 0.3L;
    r = {A * std::cos(u), A * std::sin(u) * std::cos(i), A * std::sin(u) * std::sin(i)};
    v = {-A * n * std::sin(u), A * n * std::cos(u) * std::cos(i), A * n * std::cos(u) * std::sin(i)};
}

// The orbit in the ITRS at t s after 2019-04-07T00:00:00 GPS, through ERFA's
// own eraC2t06a (UT1 and the pole of the table); the velocity as the
// five-point difference of the Earth-fixed position over +-1 s (its error
// some 1e-9 km/s: ERFA's Earth rotation angle of a double date, rounded to
// 2e-10 s, over the steps).
void EarthFixed(extended t, Vector3& r, Vector3& v) {
    const auto position = [&](extended s) {
        const long long mjd = 58580;
        const extended tt = s + 51.184L; // TT - GPS
        EopValues e; // zero beyond the table (for the file of epochs it does not cover)
        try {
            e = InterpolateEop(Eop(), mjd, tt);
        } catch (const Error&) {
        }
        double rc2t[3][3];
        const double as = 3.14159265358979323846 / 648000;
        const double day = 2400000.5 + mjd;
        eraC2t06a(day, static_cast<double>(tt / 86400), day, static_cast<double>((tt + e.ut1MinusTai - 32.184L) / 86400),
                  static_cast<double>(e.xp) * as, static_cast<double>(e.yp) * as, rc2t);
        Vector3 rg, vg, out{};
        Kepler(s, rg, vg);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) out[i] += static_cast<extended>(rc2t[i][j]) * rg[j];
        return out;
    };
    r = position(t);
    const extended h = 0.5L;
    const Vector3 a = position(t - 2 * h), b = position(t - h), c = position(t + h), d = position(t + 2 * h);
    for (int k = 0; k < 3; ++k) v[k] = (a[k] - 8 * b[k] + 8 * c[k] - d[k]) / (12 * h);
}

struct Sp3Options {
    bool velocities = true;
    std::string frame = "IGb08";
    std::string timeSystem = "GPS";
    int epochs = 25;
    int firstEpoch = 0;        // in steps of 900 s
    int missingAt = -1;        // an epoch without G01
    int badAt = -1;            // an epoch with G01 at 0.000000
    bool eof = true;
};

// An SP3-c file of G01 (the known orbit) and G02 (another), every 900 s.
std::string WriteSp3(const Sp3Options& o) {
    std::string s;
    char line[160];
    std::snprintf(line, sizeof line, "#c%c2019  4  7  0  0  0.00000000 %7d   u+U %-5s FIT  TST\n", o.velocities ? 'V' : 'P',
                  o.epochs, o.frame.c_str());
    s += line;
    s += "## 2048      0.00000000   900.00000000 58580     0.000000000\n";
    s += "+    2   G01G02  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0\n";
    for (int k = 0; k < 4; ++k) s += "+          0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0\n";
    for (int k = 0; k < 5; ++k) s += "++         0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0\n";
    std::snprintf(line, sizeof line, "%%c G  cc %-3s ccc cccc cccc cccc cccc ccccc ccccc ccccc ccccc\n",
                  o.timeSystem.c_str());
    s += line;
    s += "%c cc cc ccc ccc cccc cccc cccc cccc ccccc ccccc ccccc ccccc\n";
    s += "%f  1.2500000  1.025000000  0.00000000000  0.000000000000000\n";
    s += "%f  0.0000000  0.000000000  0.00000000000  0.000000000000000\n";
    s += "%i    0    0    0    0      0      0      0      0         0\n";
    s += "%i    0    0    0    0      0      0      0      0         0\n";
    s += "/* a known circular orbit, for the reader's tests\n";
    for (int k = o.firstEpoch; k < o.firstEpoch + o.epochs; ++k) {
        const extended t = 900.0L * k;
        const long long total = 900LL * k;
        std::snprintf(line, sizeof line, "*  2019  4 %2lld %2lld %2lld  0.00000000\n", 7 + total / 86400,
                      total % 86400 / 3600, total % 3600 / 60);
        s += line;
        Vector3 r, v;
        EarthFixed(t, r, v);
        if (k == o.badAt) r = {0, 0, 0};
        if (k != o.missingAt) {
            std::snprintf(line, sizeof line, "PG01%14.6Lf%14.6Lf%14.6Lf%14.6f\n", r[0], r[1], r[2], 999999.999999);
            s += line;
            if (o.velocities) {
                std::snprintf(line, sizeof line, "VG01%14.6Lf%14.6Lf%14.6Lf%14.6f\n", v[0] * 1e4L, v[1] * 1e4L,
                              v[2] * 1e4L, 999999.999999);
                s += line;
            }
        }
        s += "PG02 -14239.084265 -22515.673514   1271.404144   -182.649387\n";
        if (o.velocities) s += "VG02  -1000.000000   2000.000000  30000.000000      0.000000\n";
    }
    if (o.eof) s += "EOF\n";
    return s;
}

// The same orbit as an OEM in the GCRF, with UTC epochs (GPS - 18 s).
std::string WriteOem(int epochs) {
    std::string s = "CCSDS_OEM_VERS = 2.0\nCREATION_DATE = 2019-04-07T00:00:00\nORIGINATOR = TEST\nMETA_START\n"
                    "OBJECT_NAME = G01\nOBJECT_ID = G01\nCENTER_NAME = EARTH\nREF_FRAME = GCRF\nTIME_SYSTEM = UTC\n"
                    "START_TIME = 2019-04-06T23:59:42\nSTOP_TIME = 2019-04-07T06:00:00\nMETA_STOP\n";
    char line[200];
    for (int k = 0; k < epochs; ++k) {
        const long long total = 900LL * k - 18 + 86400;
        Vector3 r, v;
        Kepler(900.0L * k, r, v);
        std::snprintf(line, sizeof line, "2019-04-%02lldT%02lld:%02lld:%02lld %.12Le %.12Le %.12Le %.12Le %.12Le %.12Le\n",
                      6 + total / 86400, total % 86400 / 3600, total % 3600 / 60, total % 60, r[0], r[1], r[2], v[0],
                      v[1], v[2]);
        s += line;
    }
    return s;
}

TEST(Sp3, ReadsBackAsTheOemOfTheSameOrbit) {
    const Trajectory oem = ReadOemText(WriteOem(25), "orbit.oem");
    const Trajectory sp3 = ReadSp3Texts({WriteSp3({})}, {"orbit.sp3"}, "G01", &Eop());
    ASSERT_EQ(sp3.t.size(), oem.t.size());
    EXPECT_EQ(sp3.format, TrajectoryFormat::Sp3);
    EXPECT_TRUE(sp3.hasEpoch);
    EXPECT_EQ(sp3.firstEpochTT.mjd, oem.firstEpochTT.mjd);
    EXPECT_EXT_NEAR(sp3.firstEpochTT.second, oem.firstEpochTT.second, 1e-9L);
    for (std::size_t k = 0; k < sp3.t.size(); ++k) {
        EXPECT_EXT_NEAR(sp3.t[k], oem.t[k], 1e-9L);
        // The SP3's digits: 1e-6 km and 1e-10 km/s (1e-6 dm/s) a component;
        // the writer's Earth-fixed velocity to some 1e-9 km/s.
        for (int c = 0; c < 3; ++c) {
            EXPECT_EXT_NEAR(sp3.r[k][c], oem.r[k][c], 2e-6L) << k;
            EXPECT_EXT_NEAR(sp3.v[k][c], oem.v[k][c], 3e-9L) << k;
        }
    }
    // Positions only: the velocities from the 9-point derivative, to 5e-8 km/s at 900 s steps
    // (3.4e-8 measured, at the ends of the span where the points lie on one side).
    const Trajectory positions = ReadSp3Texts({WriteSp3({.velocities = false})}, {"orbit.sp3"}, "G01", &Eop());
    for (std::size_t k = 0; k < positions.t.size(); ++k)
        for (int c = 0; c < 3; ++c) EXPECT_EXT_NEAR(positions.v[k][c], oem.v[k][c], 5e-8L) << k;
}

TEST(Sp3, JoinsFilesAndSkipsMissingAndBadValues) {
    // Two files that share the epoch at 06:00 (the same digits): read once.
    const std::string a = WriteSp3({.epochs = 25}), b = WriteSp3({.epochs = 25, .firstEpoch = 24});
    const Trajectory joined = ReadSp3Texts({a, b}, {"a.sp3", "b.sp3"}, "G01", &Eop());
    ASSERT_EQ(joined.t.size(), 49u);
    for (std::size_t k = 0; k < joined.t.size(); ++k) EXPECT_EXT_NEAR(joined.t[k], 900.0L * k, 1e-9L);
    // A missing satellite and a bad position at two epochs: skipped, with notes.
    const Trajectory gaps = ReadSp3Texts({WriteSp3({.missingAt = 3, .badAt = 7})}, {"c.sp3"}, "G01", &Eop());
    EXPECT_EQ(gaps.t.size(), 23u);
    std::string notes;
    for (const std::string& n : gaps.notes) notes += n + "\n";
    EXPECT_NE(notes.find("missing at 1 of 25 epochs"), std::string::npos) << notes;
    EXPECT_NE(notes.find("0.000000, the format's bad value"), std::string::npos) << notes;
}

struct Refusal {
    const char* what;
    std::vector<std::string> texts;
    std::string satellite;
    ErrorCode code;
    std::string file;
    long line;
    const char* says;
};

TEST(Sp3, RefusesCutMalformedAndUncoveredFilesNamingTheLine) {
    const std::string good = WriteSp3({});
    const auto replaceLine = [&](long number, const std::string& with) {
        std::string s = good;
        std::size_t at = 0;
        for (long k = 1; k < number; ++k) at = s.find('\n', at) + 1;
        return s.substr(0, at) + with + s.substr(s.find('\n', at));
    };
    const std::string cut = good.substr(0, good.find("PG01", good.find("*  2019  4  7  1")) + 30);
    // Line 20: the first epoch; 21 its position of G01.
    const std::vector<Refusal> cases = {
        {"a position line cut short", {replaceLine(21, "PG01  18253.804139   7136.678241")}, "G01",
         ErrorCode::MalformedFile, "x.sp3", 21, "cut short"},
        {"the file cut inside a line", {cut}, "G01", ErrorCode::MalformedFile, "x.sp3", 0, "cut"},
        {"the file without EOF and without its last epochs",
         {WriteSp3({.eof = false}).substr(0, WriteSp3({.eof = false}).find("*  2019  4  7  6  0"))}, "G01",
         ErrorCode::MalformedFile, "x.sp3", 0, "24 of the 25 epochs"},
        {"a malformed number", {replaceLine(21, "PG01  18253.80x139   7136.678241  17898.972356   -196.354993")},
         "G01", ErrorCode::MalformedFile, "x.sp3", 21, "no number"},
        {"a satellite the file does not hold", {good}, "G07", ErrorCode::InvalidArgument, "x.sp3", 0,
         "G07 is not in the file"},
        {"an inertial frame", {WriteSp3({.frame = "ICRF"})}, "G01", ErrorCode::MalformedFile, "x.sp3", 1,
         "not supported"},
        {"an unknown time system", {WriteSp3({.timeSystem = "GLO"})}, "G01", ErrorCode::MalformedFile, "x.sp3", 20,
         "GLO"},
        {"an epoch outside the Earth-orientation data", {WriteSp3({.epochs = 2, .firstEpoch = 12 * 96})}, "G01",
         ErrorCode::InvalidArgument, "x.sp3", 26, "2019-04-19"},
        {"a later file that repeats an epoch with another state",
         {good, WriteSp3({.epochs = 3, .firstEpoch = 24}).replace(WriteSp3({.epochs = 3, .firstEpoch = 24}).find("PG01") + 4, 14, "  11111.111111")},
         "G01", ErrorCode::MalformedFile, "y.sp3", 21, "one state per epoch"},
        {"a later file that starts before the last epoch, off its epochs",
         {WriteSp3({.epochs = 3}), WriteSp3({.epochs = 3}).replace(WriteSp3({.epochs = 3}).find("*  2019  4  7  0  0") + 18, 1, "7")},
         "G01", ErrorCode::MalformedFile, "y.sp3", 21, "does not follow"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> names = {"x.sp3", "y.sp3"};
        names.resize(c.texts.size());
        try {
            ReadSp3Texts(c.texts, names, c.satellite, &Eop());
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), c.code) << e.what();
            EXPECT_EQ(e.file(), c.file) << e.what();
            if (c.line > 0) {
                EXPECT_EQ(e.line(), c.line) << e.what();
            }
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

TEST(Sp3, ThePublishedOrbitsReadWithTheirEarthOrientation) {
    // Lageos-2 (SLR08, UTC, velocities): a 12,165 km orbit of eccentricity 0.014.
    const Trajectory lageos = ReadSp3Files({RealSp3 + "ilrsa.orb.lageos2.180804.v70.sp3"}, "L52", &Eop());
    EXPECT_EQ(lageos.t.size(), 5040u);
    // GPS G01, two daily files joined (IGb08, GPS time, positions only); the
    // BeiDou geostationary C01.
    const std::vector<std::string> days = {RealSp3 + "WUM0MGXFIN_20190970000_01D_15M_ORB.SP3",
                                           RealSp3 + "WUM0MGXFIN_20190980000_01D_15M_ORB.SP3"};
    const Trajectory gps = ReadSp3Files(days, "G01", &Eop());
    const Trajectory geo = ReadSp3Files(days, "C01", &Eop());
    EXPECT_EQ(gps.t.size(), 192u);
    EXPECT_EXT_NEAR(gps.t.back(), 191 * 900.0L, 1e-9L);
    const struct {
        const Trajectory* tr;
        extended radius, spread;
    } orbits[] = {{&lageos, 12165, 200}, {&gps, 26560, 600}, {&geo, 42164, 100}};
    for (const auto& o : orbits) {
        SCOPED_TRACE(o.tr->objectName);
        // In an inertial frame the angular momentum |r x v| keeps within 1e-3 of
        // itself (the Earth-fixed one would turn at the Earth's rate).
        extended hMin = 1e30L, hMax = 0;
        for (std::size_t k = 0; k < o.tr->t.size(); ++k) {
            EXPECT_NEAR(static_cast<double>(Norm(o.tr->r[k])), static_cast<double>(o.radius),
                        static_cast<double>(o.spread));
            const Vector3& r = o.tr->r[k];
            const Vector3& v = o.tr->v[k];
            const Vector3 h = {r[1] * v[2] - r[2] * v[1], r[2] * v[0] - r[0] * v[2], r[0] * v[1] - r[1] * v[0]};
            hMin = std::min(hMin, Norm(h));
            hMax = std::max(hMax, Norm(h));
            // Energy: a bound orbit of about that radius.
            EXPECT_NEAR(static_cast<double>(Norm(v)), std::sqrt(398600.4415 / static_cast<double>(o.radius)),
                        0.05 * std::sqrt(398600.4415 / static_cast<double>(o.radius)));
        }
        EXPECT_LT((hMax - hMin) / hMax, 1e-3L);
    }
    // Lageos-2's published velocities against the 9-point derivative of its
    // positions (the file without its V lines): 3.3e-7 km/s at most, at the
    // ends of the span, measured at 120 s steps (2e-8 km/s median).
    std::string text = "", line;
    {
        std::FILE* f = std::fopen((RealSp3 + "ilrsa.orb.lageos2.180804.v70.sp3").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, f))
            if (buffer[0] != 'V') text += buffer;
        std::fclose(f);
        text[2] = 'P';
    }
    const Trajectory derived = ReadSp3Texts({text}, {"lageos2-positions.sp3"}, "L52", &Eop());
    ASSERT_EQ(derived.t.size(), lageos.t.size());
    extended worst = 0;
    for (std::size_t k = 0; k < derived.t.size(); ++k) {
        const Vector3 d = {derived.v[k][0] - lageos.v[k][0], derived.v[k][1] - lageos.v[k][1],
                           derived.v[k][2] - lageos.v[k][2]};
        worst = std::max(worst, Norm(d));
    }
    std::printf("Lageos-2: velocities from positions within %.3Le km/s of the published ones\n", worst);
    EXPECT_LT(worst, 1e-6L);
}

TEST(Sp3, AnOemWithATableGetsTheGreenwichAngleOfItsUt1) {
    // The OEM of the known orbit (GCRF, 2019-04-06T23:59:42 UTC) read with the
    // table: the apparent sidereal time of the first epoch with the table's
    // UT1 - UTC (-0.126 s) lies omega (UT1 - UTC) from that with UT1 = UTC.
    TemporaryFolder folder("sp3");
    std::ofstream(folder / "orbit.oem") << WriteOem(3);
    const Trajectory with = ReadTrajectories({folder / "orbit.oem"}, "", &Eop());
    const Trajectory without = ReadTrajectories({folder / "orbit.oem"}, "", nullptr);
    ASSERT_TRUE(std::isfinite(with.greenwichDegAtFirst));
    EXPECT_FALSE(std::isfinite(without.greenwichDegAtFirst));
    const EarthOrientation a = StartOrientation(with, std::nullopt), b = StartOrientation(without, std::nullopt);
    ASSERT_TRUE(a.known && b.known);
    const EopValues e = InterpolateEop(Eop(), without.firstEpochTT.mjd, without.firstEpochTT.second);
    const extended ut1MinusUtc = e.ut1MinusTai + 37;
    EXPECT_NEAR(static_cast<double>(a.greenwichDeg - b.greenwichDeg),
                static_cast<double>(360.98564736629L / 86400 * ut1MinusUtc), 1e-9);
    // A satellite is chosen in SP3 files only.
    EXPECT_THROW(ReadTrajectories({folder / "orbit.oem"}, "G01", nullptr), Error);
}

} // namespace
