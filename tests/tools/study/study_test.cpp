// The study program on tiny grids in the zonal J2..J4 field, a quarter of a
// day at coarse output steps: the figures of one orbit against integrate and
// compare run on the same orbit, the results file whatever the threads, the
// shards and the interruption, the domain, the map and the summary.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/cpu_mask.hpp"
#include "tests/support/temporary_folder.hpp"
#include "tools/compare/compare_tool.hpp"
#include "pramutik/fit/orbit_constants.hpp"
#include "pramutik/report/report.hpp"
#include "tools/integrate/integrate_tool.hpp"
#include "tools/study/study_map.hpp"
#include "tools/study/study_results.hpp"
#include "tools/study/study_tool.hpp"
#include "tests/tools/study/study_support.hpp"

namespace {

using namespace pramutik;
using namespace pramutik::testing;

const std::string ModelFile = std::string(PRAMUTIK_SOURCE_DIR) + "/data/jgm3.dat";

// The cheap field and arc of these tests, and a 3 x 3 grid.
const std::vector<std::string> Field = {"--model", ModelFile, "--field", "zonal", "--degree", "4",
                                        "--days", "0.25", "--step", "300", "--no-progress"};
// The mean anomaly drawn from the seed: a shard or a resumed run must draw the
// same angles for an orbit as the single run.
const std::vector<std::string> Grid = {"--hp", "400:1400:3", "--i", "20:100:3", "--e", "0.002", "--mean", "random",
                                       "--seed", "7"};

std::vector<std::string> Args(std::vector<std::string> extra, bool grid = true) {
    std::vector<std::string> a = Field;
    if (grid) a.insert(a.end(), Grid.begin(), Grid.end());
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
}



std::vector<std::string> Column(const ResultsTable& t, const std::string& name) {
    const std::vector<std::string> names = SplitCells(t.header);
    const std::size_t k = static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    std::vector<std::string> v;
    for (const std::string& row : t.rows) v.push_back(SplitCells(row).at(k));
    return v;
}

// The single run all other runs must reproduce byte for byte.
const std::string& SingleRun() {
    static const std::string text = [] {
        TemporaryFolder folder("study");
        const ToolRun r = Study(Args({"--threads", "3", "--out", folder / "single.csv"}));
        EXPECT_EQ(r.status, 0);
        return Slurp(folder / "single.csv");
    }();
    return text;
}

// The day's maxima from compare's CSV of every record (a 0.25-day arc is one
// day) on integrate's file of the same orbit.
TEST(StudyOneOrbit, FiguresEqualThoseOfIntegrateAndCompare) {
    TemporaryFolder folder("study");
    Write(folder / "orbits.csv", std::string(KeplerOrbitsHeader) + "\n7000,0.01,63,30,40,50\n");
    ASSERT_EQ(RunIntegrateTool({"--model", ModelFile, "--field", "zonal", "--degree", "4", "--days", "0.25", "--step",
                                "300", "--kepler", "7000", "0.01", "63", "30", "40", "50", "--output",
                                folder / "orbit.rgp"}),
              0);
    // The plain orbit, and the one corrected for J4 (the field's zonals).
    struct Case {
        std::vector<std::string> study, compare;
    };
    const Case cases[] = {{{"--corrections", "none"}, {"--corrections", "none"}},
                          {{"--zonal-correction"}, {"--zonal-correction", "--degree", "4"}}};
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--orbits", folder / "orbits.csv", "--out", folder / "s.csv"};
        args.insert(args.end(), c.study.begin(), c.study.end());
        std::filesystem::remove(folder / "s.csv");
        ASSERT_EQ(Study(Args(args, false)).status, 0);
        const ResultsTable s = ReadResultsCsv(folder / "s.csv");
        ASSERT_EQ(Column(s, "status").at(0), "ok");

        std::vector<std::string> compare = {"--model", ModelFile, "--csv", folder / "c.csv"};
        compare.insert(compare.end(), c.compare.begin(), c.compare.end());
        compare.push_back(folder / "orbit.rgp");
        ::testing::internal::CaptureStdout();
        const int status = RunCompareTool(compare);
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(status, 0);
        // Max over the records of each of compare's eight residual columns.
        std::ifstream in(folder / "c.csv");
        std::string line;
        std::getline(in, line);
        std::vector<double> largest(8, 0.0);
        while (std::getline(in, line)) {
            const std::vector<std::string> cells = SplitCells(line);
            ASSERT_EQ(cells.size(), 9u);
            for (std::size_t k = 0; k < 8; ++k)
                largest[k] = std::fmax(largest[k], std::fabs(std::strtod(cells[k + 1].c_str(), nullptr)));
        }
        const char* names[8] = {"osc_d1_dr_km", "osc_d1_R_km", "osc_d1_T_km", "osc_d1_N_km",
                                "fit_d1_dr_km", "fit_d1_R_km", "fit_d1_T_km", "fit_d1_N_km"};
        for (std::size_t k = 0; k < 8; ++k) {
            const double study = std::strtod(Column(s, names[k]).at(0).c_str(), nullptr);
            // The integrate file holds 20 digits of each state, one unit of the
            // last place below what the same trajectory in memory has: the
            // figures agree to far below 1e-12 of themselves (measured: every digit).
            EXPECT_NEAR(study, largest[k], 1e-12 * largest[k]) << names[k] << " " << c.study.size();
            EXPECT_GT(study, 0) << names[k];
        }
    }
}

// Both corrections in a 4 x 4 full field (Greenwich angle 25 deg at t = 0):
// the study's figures are compare --tesseral-correction's on integrate's file
// of the same orbit, and --corrections zonal is --zonal-correction.
TEST(StudyOneOrbit, BothCorrectionsEqualCompare) {
    TemporaryFolder folder("study");
    Write(folder / "orbits.csv", std::string(KeplerOrbitsHeader) + "\n7000,0.01,63,30,40,50\n");
    const std::vector<std::string> field = {"--model", ModelFile, "--field", "full", "--degree", "4", "--order", "4",
                                            "--days", "0.25", "--step", "300", "--greenwich", "25"};
    std::vector<std::string> integrate = field;
    integrate.insert(integrate.end(), {"--kepler", "7000", "0.01", "63", "30", "40", "50", "--output", folder / "o.rgp"});
    ASSERT_EQ(RunIntegrateTool(integrate), 0);
    auto study = [&](const std::vector<std::string>& corrections, const std::string& out) {
        std::vector<std::string> args = field;
        args.insert(args.end(), {"--orbits", folder / "orbits.csv", "--out", folder / out, "--no-progress"});
        args.insert(args.end(), corrections.begin(), corrections.end());
        EXPECT_EQ(Study(args).status, 0);
        return ReadResultsCsv(folder / out);
    };
    const ResultsTable both = study({"--corrections", "zonal+tesseral"}, "t.csv");
    ASSERT_EQ(Column(both, "status").at(0), "ok");
    study({"--corrections", "zonal"}, "z1.csv");
    study({"--zonal-correction"}, "z2.csv");
    EXPECT_EQ(Slurp(folder / "z1.csv"), Slurp(folder / "z2.csv"));
    EXPECT_NE(Slurp(folder / "z1.csv"), Slurp(folder / "t.csv"));

    ::testing::internal::CaptureStdout();
    const int status = RunCompareTool({"--model", ModelFile, "--tesseral-correction", "--degree", "4", "--csv",
                                       folder / "c.csv", folder / "o.rgp"});
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, 0);
    std::ifstream in(folder / "c.csv");
    std::string line;
    std::getline(in, line);
    double first = 0, fitted = 0;
    while (std::getline(in, line)) {
        const std::vector<std::string> cells = SplitCells(line);
        first = std::fmax(first, std::strtod(cells.at(1).c_str(), nullptr));
        fitted = std::fmax(fitted, std::strtod(cells.at(5).c_str(), nullptr));
    }
    EXPECT_NEAR(std::strtod(Column(both, "osc_d1_dr_km").at(0).c_str(), nullptr), first, 1e-12 * first);
    EXPECT_NEAR(std::strtod(Column(both, "fit_d1_dr_km").at(0).c_str(), nullptr), fitted, 1e-12 * fitted);
}

// The forces through the study: with --epoch and the Moon, the Sun and the
// radiation pressure among the corrections, the study integrates them in the
// GCRS and corrects the theory for them, its figures those of compare
// --corrections zonal+moon+sun+srp on integrate's file of the same orbit and
// forces; the theory without the Moon and the Sun misses it by far more
// (measured 4.1 km without the Moon and the Sun against 0.31 m with them,
// over a day at GPS height). Forces without an epoch, a
// force parameter without its force and --estimate are refused by name.
TEST(StudyOneOrbit, ForcesEqualCompareOnIntegratesTrajectory) {
    TemporaryFolder folder("study");
    Write(folder / "orbits.csv", std::string(KeplerOrbitsHeader) + "\n26560,0.01,55,30,40,50\n");
    const std::vector<std::string> field = {"--model", ModelFile, "--field", "zonal", "--degree", "4", "--days", "1",
                                            "--step", "900", "--epoch", "2024-03-01T00:00:00"};
    std::vector<std::string> integrate = field;
    integrate.insert(integrate.end(), {"--kepler", "26560", "0.01", "55", "30", "40", "50", "--forces", "moon,sun,srp",
                                       "--srp-area-mass", "0.02", "--output", folder / "o.rgp"});
    ASSERT_EQ(RunIntegrateTool(integrate), 0);
    std::vector<std::string> args = field;
    args.insert(args.end(), {"--orbits", folder / "orbits.csv", "--out", folder / "s.csv", "--no-progress",
                             "--corrections", "zonal+moon+sun+srp", "--srp-area-mass", "0.02"});
    const ToolRun run = Study(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("and the forces moon+sun+srp"), std::string::npos) << run.out;
    const ResultsTable s = ReadResultsCsv(folder / "s.csv");
    ASSERT_EQ(Column(s, "status").at(0), "ok");
    EXPECT_NE(Column(s, "setup").at(0).find("epoch 2024-03-01T00:00:00 UTC; forces moon+sun+srp Cr A/m 0.02"),
              std::string::npos)
        << Column(s, "setup").at(0);
    auto compare = [&](const std::string& corrections) {
        ::testing::internal::CaptureStdout();
        const int status = RunCompareTool({"--model", ModelFile, "--corrections", corrections, "--degree", "4",
                                           "--srp-area-mass", "0.02", "--csv", folder / "c.csv", folder / "o.rgp"});
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 0);
        std::ifstream in(folder / "c.csv");
        std::string line;
        while (std::getline(in, line) && line.rfind("t_s,", 0) != 0) {
        }
        std::pair<double, double> largest{0, 0}; // from the first state, fitted
        while (std::getline(in, line)) {
            const std::vector<std::string> cells = SplitCells(line);
            // t_s, epoch_utc, then the first state's |dr|, R, T, N and the fitted start's.
            largest.first = std::fmax(largest.first, std::strtod(cells.at(2).c_str(), nullptr));
            largest.second = std::fmax(largest.second, std::strtod(cells.at(6).c_str(), nullptr));
        }
        return largest;
    };
    const auto [first, fitted] = compare("zonal+moon+sun+srp");
    const double studyFirst = std::strtod(Column(s, "osc_d1_dr_km").at(0).c_str(), nullptr);
    const double studyFitted = std::strtod(Column(s, "fit_d1_dr_km").at(0).c_str(), nullptr);
    // The file holds 20 digits of each state and the epoch to 1e-10 s.
    EXPECT_NEAR(studyFirst, first, 1e-8 * first);
    EXPECT_NEAR(studyFitted, fitted, 1e-8 * fitted);
    EXPECT_LT(studyFirst, 0.005);
    std::filesystem::remove(folder / "c.csv");
    const double zonalAlone = compare("zonal+srp").first; // the Moon and the Sun left out
    EXPECT_GT(zonalAlone, 100 * studyFirst);

    const struct {
        std::vector<std::string> extra;
        const char* message;
    } refused[] = {
        {{"--corrections", "zonal+moon"}, "need the real epoch: give --epoch"},
        {{"--corrections", "zonal", "--srp-area-mass", "0.02"}, "--srp-area-mass belongs to the radiation pressure"},
        {{"--corrections", "zonal+srp", "--estimate", "srp", "--epoch", "2024-03-01T00:00:00"},
         "--estimate: a study fits the start alone"},
    };
    for (const auto& r : refused) {
        std::vector<std::string> a = {"--model", ModelFile, "--orbits", folder / "orbits.csv", "--out",
                                      folder / "r.csv"};
        a.insert(a.end(), r.extra.begin(), r.extra.end());
        const ToolRun bad = Study(a);
        EXPECT_EQ(bad.status, 2);
        EXPECT_NE(bad.err.find(r.message), std::string::npos) << bad.err;
        EXPECT_FALSE(std::filesystem::exists(folder / "r.csv"));
    }
}

// In the exact two-centre field the intermediate orbit is the solution: every
// orbit of a grid (low and high, prograde and retrograde, e up to 0.1) stays
// within integration and rounding error of the trajectory from both starts.
TEST(StudyPhysics, TwoCentreFieldLeavesOnlyRoundingResiduals) {
    TemporaryFolder folder("study");
    const ToolRun r = Study({"--model", ModelFile, "--field", "two-centre", "--days", "0.25", "--step", "300",
                             "--hp", "300:3000:2", "--e", "0.001:0.1:2", "--i", "15:165:2", "--no-progress", "--out",
                             folder / "tc.csv"});
    ASSERT_EQ(r.status, 0);
    const ResultsTable t = ReadResultsCsv(folder / "tc.csv");
    ASSERT_EQ(t.rows.size(), 8u);
    for (const char* column : {"osc_d1_dr_km", "fit_d1_dr_km"})
        for (const std::string& x : Column(t, column)) {
            ASSERT_FALSE(x.empty()) << column;
            EXPECT_LT(std::strtod(x.c_str(), nullptr), 1e-10) << column; // measured: 2e-13 to 4e-12 km
        }
}

TEST(StudyPool, OneTwoAndManyThreadsWriteTheSameFile) {
    TemporaryFolder folder("study");
    const std::string& single = SingleRun();
    ASSERT_FALSE(single.empty());
    for (const char* threads : {"1", "2", "16"}) {
        const std::string file = folder / (std::string("t") + threads + ".csv");
        ASSERT_EQ(Study(Args({"--threads", threads, "--out", file})).status, 0);
        EXPECT_EQ(Slurp(file), single) << threads << " threads";
    }
    const ResultsTable t = ReadResultsCsv(folder / "t1.csv");
    ASSERT_EQ(t.rows.size(), 9u);
    for (const std::string& status : Column(t, "status")) EXPECT_EQ(status, "ok");
}

TEST(StudyPool, WithoutThreadsOneThreadPerCpuOfTheAffinityMask) {
    // As taskset -c 0,1 or a Slurm job of two CPUs leaves the process.
    TemporaryFolder folder("study");
    const std::string& single = SingleRun();
    RestrictedCpuMask two(2);
    if (!two.ok) GTEST_SKIP() << "the process may not run on 2 CPUs of its own";
    const ToolRun r = Study(Args({"--out", folder / "mask.csv"}));
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("9 to run on 2 threads"), std::string::npos) << r.out;
    EXPECT_EQ(Slurp(folder / "mask.csv"), single);
}

TEST(StudyShards, ThreeShardsMergedGiveTheSingleRun) {
    TemporaryFolder folder("study");
    std::vector<std::string> merge = {"merge", "--out", folder / "merged.csv"};
    for (int k = 0; k < 3; ++k) {
        const std::string file = folder / ("shard" + std::to_string(k) + ".csv");
        ASSERT_EQ(Study(Args({"--shard", std::to_string(k) + "/3", "--out", file})).status, 0);
        EXPECT_EQ(ReadResultsCsv(file).orbit, (std::vector<std::size_t>{std::size_t(k), std::size_t(k) + 3, std::size_t(k) + 6}));
        merge.push_back(file);
    }
    ASSERT_EQ(Study(merge).status, 0);
    EXPECT_EQ(Slurp(folder / "merged.csv"), SingleRun());

    // A shard left out, or one given twice, is refused and writes nothing.
    EXPECT_EQ(Study({"merge", "--out", folder / "two.csv", folder / "shard0.csv", folder / "shard2.csv"}).status, 1);
    EXPECT_EQ(Study({"merge", "--out", folder / "twice.csv", folder / "shard0.csv", folder / "shard0.csv"}).status, 1);
    // So is a shard run with other settings.
    ASSERT_EQ(Study(Args({"--shard", "1/3", "--fit-days", "0.1", "--out", folder / "other.csv"})).status, 0);
    EXPECT_EQ(Study({"merge", "--out", folder / "mixed.csv", folder / "shard0.csv", folder / "other.csv",
                     folder / "shard2.csv"}).status, 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "mixed.csv"));
    EXPECT_FALSE(std::filesystem::exists(folder / "two.csv"));
    EXPECT_FALSE(std::filesystem::exists(folder / "twice.csv"));
}

TEST(StudyResume, InterruptedAndResumedRunGivesTheSingleRun) {
    TemporaryFolder folder("study");
    const std::string file = folder / "r.csv";
    StudyOptions o;
    std::string message;
    ASSERT_TRUE(ParseStudyOptions(Args({"--threads", "2", "--out", file}), o, message)) << message;
    // The signal arrives as the fourth orbit (number 3) is taken, as a Ctrl-C
    // would: the orbits 0 to 3 finish, and at most the one the other thread
    // took meanwhile.
    ::testing::internal::CaptureStdout();
    StudyHooks interrupt;
    interrupt.orbitTaken = [](std::size_t orbit) {
        if (orbit == 3) std::raise(SIGINT);
    };
    const int status = RunStudy(o, interrupt);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 130);
    const ResultsTable part = ReadResultsCsv(file); // a valid file, in order
    EXPECT_GE(part.rows.size(), 4u);
    EXPECT_LE(part.rows.size(), 5u);
    EXPECT_EQ(SingleRun().compare(0, Slurp(file).size(), Slurp(file)), 0);

    // A row cut short (a process killed while writing) is dropped and redone.
    std::ofstream(file, std::ios::binary | std::ios::app) << "5,7000.1,0.00";
    ASSERT_EQ(Study(Args({"--threads", "4", "--out", file})).status, 0);
    EXPECT_EQ(Slurp(file), SingleRun());

    // A file with a hole (an orbit missing in the middle) is completed in order.
    ResultsTable holed = ReadResultsCsv(file);
    holed.rows.erase(holed.rows.begin() + 4);
    holed.orbit.erase(holed.orbit.begin() + 4);
    WriteResultsTable(holed, file);
    ASSERT_EQ(Study(Args({"--out", file})).status, 0);
    EXPECT_EQ(Slurp(file), SingleRun());

    // The file of another grid, or of other settings, is refused and left as it is.
    EXPECT_EQ(Study(Args({"--out", file, "--i", "30:100:3"})).status, 1);
    EXPECT_EQ(Study(Args({"--out", file, "--fit-days", "0.1"})).status, 1);
    EXPECT_EQ(Slurp(file), SingleRun());
}

TEST(StudyDomain, OrbitsOutsideTheDomainAreListedWithTheirReason) {
    TemporaryFolder folder("study");
    // Keplerian: a hyperbola, a pericentre inside the Earth, a good orbit, and
    // one whose two-body pericentre clears the Earth by 5 km while the
    // two-centre orbit's rho1 (J2 lowers the pericentre) does not.
    Write(folder / "kepler.csv", std::string(KeplerOrbitsHeader) +
                                     "\n7000,1.2,50,0,0,0\n7000,0.2,50,0,0,0\n\n7200,0.001,50,30,40,50\n"
                                     "6383,0.0001,60,0,0,0\n");
    // States: escape speed, inside the Earth, in the plane of the two centres
    // z = c sigma with no vertical speed (the eta-motion has no amplitude).
    const OrbitConstants k = ReadOrbitConstants(ModelFile);
    char plane[160];
    std::snprintf(plane, sizeof plane, "7000,0,%.21Lg,0,7.6,0\n", k.c * k.sigma);
    Write(folder / "states.csv", std::string(StateOrbitsHeader) + "\n7000,0,0,0,12,0\n6000,0,0,0,7.5,1\n" + plane);
    struct Case {
        std::string orbits;
        std::vector<std::string> status;
        std::vector<std::string> reasonHas;
    };
    const Case cases[] = {
        {"kepler.csv", {"not-bound", "below-surface", "ok", "collision"},
         {"no ellipse", "below the reference radius", "", "reaches the reference body"}},
        {"states.csv", {"not-bound", "below-surface", "equatorial"}, {"no bound orbit", "reference radius", "plane of the centres"}},
    };
    for (const Case& c : cases) {
        const std::string out = folder / (c.orbits + ".out");
        const ToolRun r = Study(Args({"--orbits", folder / c.orbits, "--out", out}, false));
        EXPECT_EQ(r.status, 0) << c.orbits;
        const ResultsTable t = ReadResultsCsv(out);
        EXPECT_EQ(Column(t, "status"), c.status) << c.orbits;
        const std::vector<std::string> reasons = Column(t, "reason");
        for (std::size_t j = 0; j < c.status.size(); ++j) {
            EXPECT_NE(reasons[j].find(c.reasonHas[j]), std::string::npos) << reasons[j];
            if (c.status[j] != "ok") {
                EXPECT_NE(r.out.find("orbit " + std::to_string(j) + ": " + c.status[j]), std::string::npos) << r.out;
            }
        }
    }
    // A malformed orbits file stops the run before any output.
    Write(folder / "bad.csv", std::string(KeplerOrbitsHeader) + "\n7000,0.01,50,0,0\n");
    EXPECT_EQ(Study(Args({"--orbits", folder / "bad.csv", "--out", folder / "bad.out"}, false)).status, 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "bad.out"));
}

TEST(StudyOutput, MapHasItsSizeAndTheSummaryReadsBackFromTheFile) {
    TemporaryFolder folder("study");
    const ToolRun r = Study(Args({"--out", folder / "m.csv", "--map", folder / "m.png"}));
    ASSERT_EQ(r.status, 0);
    int w = 0, h = 0;
    ASSERT_TRUE(PngSize(folder / "m.png", w, h));
    EXPECT_EQ(w, MapWidth);
    EXPECT_EQ(h, MapHeight);
    const ResultsTable t = ReadResultsCsv(folder / "m.csv");
    EXPECT_NE(r.out.find(ResultsSummary(t)), std::string::npos) << r.out;
    // The worst and best fitted orbits of the summary are the file's largest
    // and smallest fit_d1_dr_km.
    const std::vector<std::string> fit = Column(t, "fit_d1_dr_km");
    std::size_t worst = 0, best = 0;
    for (std::size_t j = 0; j < fit.size(); ++j) {
        if (std::strtod(fit[j].c_str(), nullptr) > std::strtod(fit[worst].c_str(), nullptr)) worst = j;
        if (std::strtod(fit[j].c_str(), nullptr) < std::strtod(fit[best].c_str(), nullptr)) best = j;
    }
    char line[64];
    std::snprintf(line, sizeof line, "%.4e", std::strtod(fit[worst].c_str(), nullptr));
    const std::size_t at = r.out.find("worst");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(r.out.substr(at, r.out.find('\n', at) - at).find(line), std::string::npos) << r.out;
    EXPECT_NE(r.out.substr(at).find(" " + std::to_string(worst) + ": a_km="), std::string::npos) << r.out;
    EXPECT_NE(r.out.substr(r.out.find("best")).find(" " + std::to_string(best) + ": a_km="), std::string::npos) << r.out;
}

} // namespace
