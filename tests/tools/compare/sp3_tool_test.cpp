// compare on published precise orbits: several SP3 files, a satellite and
// Earth-orientation data on the command line, and their faults as exit 1.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/compare/compare_fixtures.hpp"

using namespace compare_test;

namespace {

const std::string Real = std::string(PRAMUTIK_SOURCE_DIR) + "/data/real-orbits/";

TEST(Sp3Tool, LageosWithBothCorrectionsAgainstItsPublishedOrbit) {
    const ToolRun run = RunCompare({"--model", ModelFile, "--tesseral-correction", "--satellite", "L52", "--eop",
                                    Real + "eop/eop.txt", Real + "sp3/ilrsa.orb.lageos2.180804.v70.sp3"});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("(SP3): 5040 records"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("UT1 as the SP3 states were turned with"), std::string::npos) << run.out;
    // The fitted start over the 7 days: 0.22 km rms (Lageos-2 feels the Moon
    // and the Sun, which the theory leaves out); a wrong rotation (UT1, the
    // Earth-fixed frame taken as inertial) gives hundreds of km.
    const std::size_t at = run.out.find("fit: converged after");
    ASSERT_NE(at, std::string::npos) << run.out;
    const double rms = std::stod(run.out.substr(run.out.find("rms ", at) + 4));
    EXPECT_GT(rms, 0.1);
    EXPECT_LT(rms, 0.4);
}

TEST(Sp3Tool, TwoDailyFilesOfOneGpsSatellite) {
    const ToolRun run = RunCompare({"--model", ModelFile, "--satellite", "G01", "--eop", Real + "eop/eop.txt",
                                    Real + "sp3/WUM0MGXFIN_20190970000_01D_15M_ORB.SP3",
                                    Real + "sp3/WUM0MGXFIN_20190980000_01D_15M_ORB.SP3"});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("(SP3): 192 records"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2 SP3 files joined"), std::string::npos) << run.out;
}

TEST(Sp3Tool, FaultsAreRefused) {
    // No satellite in a file of many; an epoch outside the Earth-orientation
    // data (the GNSS week against the table of 2018); a second file that is
    // no SP3.
    const std::string gnss = Real + "sp3/WUM0MGXFIN_20190970000_01D_15M_ORB.SP3";
    EXPECT_EQ(RunCompare({"--model", ModelFile, gnss}).status, 1);
    EXPECT_EQ(RunCompare({"--model", ModelFile, "--satellite", "G01", "--eop",
                          std::string(PRAMUTIK_SOURCE_DIR) + "/tests/data/eop/plain_leap2016.txt", gnss})
                  .status,
              1);
    EXPECT_EQ(RunCompare({"--model", ModelFile, "--satellite", "G01", gnss, Real + "eop/eop.txt"}).status, 1);
}

} // namespace
