// The corrected orbits in the comparison: the Earth's orientation at the first
// record (results file, OEM, command line), and the program with the zonal and
// tesseral corrections on a short trajectory of a rotating field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/support/cpu_mask.hpp"
#include "tests/support/extended_compare.hpp"
#include "tests/tools/compare/compare_fixtures.hpp"
#include "pramutik/trajectory/earth_orientation.hpp"

using namespace compare_test;

namespace {

TEST(EarthOrientation, TheResultsFileStatesTheGreenwichAngle) {
    extended deg = 0, rate = 0;
    EXPECT_TRUE(GreenwichOfForceModelLine(
        "full spherical-harmonic field, degree 8, order 8, rotating about the polar axis at 7.292115e-05 rad/s, "
        "Greenwich angle 123.25 deg at t = 0 s",
        deg, rate));
    EXPECT_EQ(deg, 123.25L);
    EXPECT_EQ(rate, 7.292115e-05L);
    for (const char* line : {"zonal field, J2 to J70 (axially symmetric, not rotating)",
                             "rotating about the polar axis at 7.3e-05 rad/s, Greenwich angle x deg at t = 0 s",
                             "rotating about the polar axis at 7.3e-05 rad/s, Greenwich angle 10 deg at t = 5 s"}) {
        EXPECT_FALSE(GreenwichOfForceModelLine(line, deg, rate)) << line;
    }
}

TEST(EarthOrientation, OemEpochGivesTheApparentSiderealTime) {
    // At 2000-01-01 12:00 UT1 (taken as UTC) the Greenwich mean sidereal time
    // is 280.46062 deg and the equation of the equinoxes a few thousandths of a
    // degree; the same moment written in TT (TT - UTC = 64.184 s in 2000) and in
    // TAI gives the same angle.
    extended tt = 0, utc = 0, tai = 0;
    std::string why;
    ASSERT_TRUE(ApparentSiderealTimeDeg("2000-01-01T12:01:04.184", "TT", tt, why)) << why;
    ASSERT_TRUE(ApparentSiderealTimeDeg("2000-01-01T12:00:00", "UTC", utc, why)) << why;
    ASSERT_TRUE(ApparentSiderealTimeDeg("2000-01-01T12:00:32", "TAI", tai, why)) << why;
    EXPECT_NEAR(double(utc), 280.46062, 0.01);
    EXPECT_NEAR(double(utc), double(tt), 1e-9);
    EXPECT_NEAR(double(tai), double(tt), 1e-9);
    // Six hours later the Earth has turned by 90.2464 deg (a sidereal rate).
    extended later = 0;
    ASSERT_TRUE(ApparentSiderealTimeDeg("2000-01-01T18:01:04.184", "TT", later, why));
    EXPECT_NEAR(double(std::remainder(later - tt, 360.0L)), 6 * 3600 * 7.2921158553e-5 * 180 / M_PI, 1e-4);
    EXPECT_FALSE(ApparentSiderealTimeDeg("2000-01-01T12:00:00", "GPS", tt, why));
}

TEST(EarthOrientation, CommandLineFileAndOemInThatOrder) {
    TempFolder folder;
    // A results file started at t = 600 s with the Earth at 40 deg at t = 0.
    const std::string rgp = Integrate(folder, "r.rgp", {"--degree", "4", "--greenwich", "40", "--start", "600",
                                                        "--days", "0.0625", "--step", "300"},
                                      true);
    const Trajectory tr = ReadTrajectory(rgp);
    const EarthOrientation fromFile = StartOrientation(tr, std::nullopt);
    ASSERT_TRUE(fromFile.known);
    EXPECT_NEAR(double(fromFile.greenwichDeg), 40 + 600 * 7.292115e-5 * 180 / M_PI, 1e-12);
    const EarthOrientation given = StartOrientation(tr, 12.5L);
    EXPECT_TRUE(given.known);
    EXPECT_EQ(given.greenwichDeg, 12.5L);
    // integrate's OEM carries the same line in its comments.
    EXPECT_TRUE(StartOrientation(ReadTrajectory(rgp + ".oem"), std::nullopt).known);
    // A field that does not rotate states no angle.
    const std::string zonal = Integrate(folder, "z.rgp", {"--field", "zonal", "--days", "0.0625", "--step", "300"});
    EXPECT_FALSE(StartOrientation(ReadTrajectory(zonal), std::nullopt).known);
    // An OEM in a celestial frame: the sidereal time of its first epoch.
    std::ofstream(folder / "gcrf.oem") << "CCSDS_OEM_VERS = 2.0\nMETA_START\nOBJECT_NAME = X\nOBJECT_ID = 1\n"
                                          "CENTER_NAME = EARTH\nREF_FRAME = GCRF\nTIME_SYSTEM = TT\n"
                                          "START_TIME = 2000-01-01T12:01:04.184\nSTOP_TIME = 2000-01-01T12:03:00\n"
                                          "META_STOP\n"
                                          "2000-01-01T12:01:04.184 7000 0 100 0 5 5\n"
                                          "2000-01-01T12:02:04.184 7000 300 400 0 5 5\n";
    const EarthOrientation oem = StartOrientation(ReadTrajectory(folder / "gcrf.oem"), std::nullopt);
    EXPECT_TRUE(oem.known);
    EXPECT_NEAR(double(oem.greenwichDeg), 280.46062, 0.01);
    EXPECT_NE(oem.source.find("eraGst06a"), std::string::npos);
}

// The numbers of the first line starting with "  all" after `heading`.
std::vector<extended> AllLine(const std::string& out, const std::string& heading) {
    const std::size_t at = out.find(heading);
    EXPECT_NE(at, std::string::npos) << heading;
    const std::size_t all = out.find("\n  all", at);
    std::istringstream in(out.substr(all + 6, out.find('\n', all + 1) - all - 6));
    std::vector<extended> x;
    extended v;
    while (in >> v) x.push_back(v);
    return x;
}

TEST(CompareProgram, ZonalAndTesseralCorrectionsSideBySide) {
    // A day of JGM-3 to degree and order 8 every 300 s, the Earth at 100 deg,
    // orbit 1: the fully corrected orbit from the first state is 40 times
    // closer than the two-centre and the zonally corrected orbits (8 km), down
    // to what the zonal correction leaves in the zonal field alone (0.04 km),
    // and fitted five times closer; the CSV names the corrections.
    TempFolder folder;
    const std::string rgp =
        Integrate(folder, "t.rgp", {"--degree", "8", "--greenwich", "100", "--days", "1", "--step", "300"});
    const std::string csv = folder / "r.csv";
    const ToolRun run = RunCompare({"--model", ModelFile, "--degree", "8", "--side-by-side", "--csv", csv, rgp});
    ASSERT_EQ(run.status, 0) << run.out;
    // plain, zonal, full; each from the first state and fitted.
    const std::vector<extended> all = AllLine(run.out, "maxima per day of |dr|");
    ASSERT_EQ(all.size(), 6u) << run.out;
    EXPECT_LT(all[4], all[0] / 40) << run.out;
    EXPECT_LT(all[4], all[2] / 40);
    EXPECT_LT(all[5], all[3] / 5);
    EXPECT_LT(all[4], 0.06L);
    EXPECT_NE(run.out.find("Greenwich angle 100 deg"), std::string::npos);
    EXPECT_NE(run.out.find("terms kept"), std::string::npos);
    // The CSV holds the three orbits of the table: the largest |dr| of each
    // of its six |dr| columns is the table's last line, to its 5 digits.
    std::ifstream in(csv);
    std::string header, line;
    std::getline(in, header);
    std::vector<std::string> names;
    {
        std::stringstream cells(header);
        for (std::string cell; std::getline(cells, cell, ',');) names.push_back(cell);
    }
    const std::vector<std::string> drColumns = {"osc_dr_km", "fit_dr_km", "osc_zonal_dr_km", "fit_zonal_dr_km",
                                                "osc_zonal_tesseral_dr_km", "fit_zonal_tesseral_dr_km"};
    std::vector<std::size_t> at;
    for (const std::string& name : drColumns) {
        at.push_back(std::find(names.begin(), names.end(), name) - names.begin());
        ASSERT_LT(at.back(), names.size()) << name << " missing in " << header;
    }
    ASSERT_EQ(names.size(), 1u + 6 * 4);
    std::vector<extended> largest(6, 0);
    std::size_t rows = 0;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream row(line);
        for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
        ASSERT_EQ(cells.size(), names.size()) << line;
        for (std::size_t k = 0; k < 6; ++k)
            largest[k] = std::fmax(largest[k], std::strtold(cells[at[k]].c_str(), nullptr));
        ++rows;
    }
    EXPECT_EQ(rows, 289u);
    for (std::size_t k = 0; k < 6; ++k) EXPECT_EXT_REL(largest[k], all[k], 5.1e-5L) << drColumns[k];

    // The zonal column is compare --zonal-correction's own, drift included:
    // each correction is credited with what it does.
    const ToolRun zonalRun = RunCompare({"--model", ModelFile, "--degree", "8", "--zonal-correction", rgp});
    ASSERT_EQ(zonalRun.status, 0) << zonalRun.out;
    const std::vector<extended> zonalAll = AllLine(zonalRun.out, "maxima per day of the residuals");
    ASSERT_GE(zonalAll.size(), 6u) << zonalRun.out;
    EXPECT_EXT_REL(all[2], zonalAll[0], 1e-4L);
    EXPECT_EXT_REL(all[3], zonalAll[5], 1e-4L);

    // --greenwich overrides the file: a wrong angle spoils the correction.
    const ToolRun wrong =
        RunCompare({"--model", ModelFile, "--degree", "8", "--tesseral-correction", "--greenwich", "190", rgp});
    ASSERT_EQ(wrong.status, 0);
    EXPECT_GT(AllLine(wrong.out, "maxima per day of the residuals").at(0), 5 * all[4]);
}

TEST(CompareProgram, TheTesseralSetUpRunsOnTheThreadsItReports) {
    // The set-up's threads: by default one per CPU of the affinity mask (as
    // taskset or Slurm leave it), --threads N when given; the report names the
    // number really used.
    TempFolder folder;
    const std::string rgp =
        Integrate(folder, "t.rgp", {"--degree", "4", "--greenwich", "100", "--days", "1", "--step", "900"});
    auto setUpLine = [&](std::vector<std::string> options) {
        std::vector<std::string> args = {"--model", ModelFile, "--degree", "4", "--tesseral-correction"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(rgp);
        const ToolRun run = RunCompare(args);
        EXPECT_EQ(run.status, 0) << run.out;
        const std::size_t at = run.out.find("tesseral correction: degree and order 4");
        return at == std::string::npos ? run.out : run.out.substr(at, run.out.find('\n', at) - at);
    };
    RestrictedCpuMask two(2);
    if (!two.ok) GTEST_SKIP() << "the process may not run on 2 CPUs of its own";
    EXPECT_TRUE(setUpLine({}).ends_with(" on 2 threads")) << setUpLine({});
    const std::string one = setUpLine({"--threads", "1"});
    EXPECT_TRUE(one.ends_with(" on 1 thread")) << one;
}

} // namespace
