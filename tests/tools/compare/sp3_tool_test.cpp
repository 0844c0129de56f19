// compare on published precise orbits: several SP3 files, a satellite and
// Earth-orientation data on the command line, and their faults as exit 1.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temporary_folder.hpp"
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

// The forces to first order with the radiation parameter estimated, on two
// days of GPS G01: Cr A/m comes out with its sigma and correlation, the drag
// (no air at 20,000 km) is refused and said so, and the fitted orbit is
// metres from the published one (measured: Cr A/m 0.02352, sigma 1e-5; rms
// 0.57 m, against 0.54 km with the gravity corrections alone).
TEST(Sp3Tool, ForcesWithTheRadiationPressureEstimated) {
    const ToolRun run = RunCompare({"--model", ModelFile, "--satellite", "G01", "--eop", Real + "eop/eop.txt",
                                    "--corrections", "all", "--estimate", "srp+drag",
                                    Real + "sp3/WUM0MGXFIN_20190970000_01D_15M_ORB.SP3",
                                    Real + "sp3/WUM0MGXFIN_20190980000_01D_15M_ORB.SP3"});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("forces to first order: moon+sun+srp+drag (Cr A/m 0.013"), std::string::npos) << run.out;
    const std::size_t cr = run.out.find("fit: Cr A/m = ");
    ASSERT_NE(cr, std::string::npos) << run.out;
    const double crAm = std::stod(run.out.substr(cr + 14));
    EXPECT_GT(crAm, 0.015); // GPS IIF: A/m and Cr above the nominal cannonball's
    EXPECT_LT(crAm, 0.035);
    EXPECT_NE(run.out.find("formal sigma", cr), std::string::npos);
    EXPECT_NE(run.out.find("fit: Cd A/m not estimated, held at 0.022 m**2/kg: "), std::string::npos) << run.out;
    const std::size_t at = run.out.find("fit: converged after");
    ASSERT_NE(at, std::string::npos) << run.out;
    EXPECT_LT(std::stod(run.out.substr(run.out.find("rms ", at) + 4)), 0.005);
}

// A force needs the real epoch: a results file of integrate without --epoch is
// refused naming the corrections; an option of a force not selected is a
// faulty command line.
TEST(Sp3Tool, ForcesWithoutAnEpochAreRefused) {
    const TempFolder folder("compare_forces");
    const std::string rgp = Integrate(folder, "plain.rgp", {"--field", "zonal", "--degree", "4", "--days", "1", "--step", "600"});
    ::testing::internal::CaptureStderr();
    const ToolRun run = RunCompare({"--model", ModelFile, "--corrections", "zonal+moon+sun", rgp});
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(err.find("the force corrections moon+sun need the real epoch"), std::string::npos) << err;
    for (const std::vector<std::string>& line :
         {std::vector<std::string>{"--corrections", "zonal+moon", "--srp-area-mass", "0.02"},
          {"--corrections", "zonal+srp", "--estimate", "drag"},
          {"--corrections", "all", "--estimate", "srp+sun"},
          {"--corrections", "all", "--drag-area-mass", "-1"}}) {
        std::vector<std::string> args = {"--model", ModelFile};
        args.insert(args.end(), line.begin(), line.end());
        args.push_back(rgp);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RunCompare(args).status, 2) << line[1] << " " << line[3];
        ::testing::internal::GetCapturedStderr();
    }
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
