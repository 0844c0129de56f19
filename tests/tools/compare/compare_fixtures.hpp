#pragma once
// Helpers of the comparison tests: short trajectories written by integrate in a
// scratch folder, the shipped model's orbit builder, and the compare program
// run with its standard output captured.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/integrate/results_reading.hpp"
#include "tools/compare/compare_tool.hpp"
#include "pramutik/fit/orbit_constants.hpp"
#include "pramutik/fit/residuals.hpp"
#include "pramutik/trajectory/trajectory.hpp"
#include "tools/integrate/integrate_tool.hpp"

namespace compare_test {

using namespace pramutik;

inline const std::string ModelFile = std::string(PRAMUTIK_SOURCE_DIR) + "/data/jgm3.dat";

// integrate with the shipped model and the given options; the results file is
// `name` in the folder, and with `oem` also name + ".oem".
inline std::string Integrate(const TempFolder& folder, const std::string& name, std::vector<std::string> options,
                             bool oem = false) {
    const std::string rgp = folder / name;
    std::vector<std::string> args = {"--model", ModelFile, "--output", rgp};
    if (oem) args.insert(args.end(), {"--oem", rgp + ".oem"});
    args.insert(args.end(), options.begin(), options.end());
    EXPECT_EQ(RunIntegrateTool(args), 0);
    return rgp;
}

inline OrbitBuilder ModelBuilder() { return IntermediateOrbitBuilder(ReadOrbitConstants(ModelFile)); }

inline Comparison CompareFile(const std::string& file, extended fitDays = 0) {
    const Trajectory tr = ReadTrajectory(file);
    ComparisonSettings settings;
    settings.fitDays = fitDays;
    return CompareWithOrbit(ModelBuilder(), tr.t, tr.r, tr.v, settings);
}

// A fit cut off after one iteration, on one day of test orbit 1 in the zonal
// field J2..J8 sampled every `step` s: a comparison whose fit has not converged.
struct CutOffFit {
    Trajectory trajectory;
    Comparison comparison;
};
inline CutOffFit FitCutOffAfterOneIteration(const TempFolder& folder, const std::string& step) {
    CutOffFit f{ReadTrajectory(Integrate(folder, "z.rgp", {"--field", "zonal", "--degree", "8", "--days", "1", "--step", step})), {}};
    ComparisonSettings settings;
    settings.fit.maxIterations = 1;
    f.comparison = CompareWithOrbit(ModelBuilder(), f.trajectory.t, f.trajectory.r, f.trajectory.v, settings);
    return f;
}

struct ToolRun {
    int status = 0;
    std::string out;
};

// The compare program in this process, its standard output captured.
inline ToolRun RunCompare(const std::vector<std::string>& args) {
    ::testing::internal::CaptureStdout();
    ToolRun run;
    run.status = RunCompareTool(args);
    run.out = ::testing::internal::GetCapturedStdout();
    return run;
}

// The numbers of the printed per-day table: day -> the values of its line, the
// line over all records under day 0.
inline std::map<int, std::vector<extended>> PrintedTableRows(const std::string& out) {
    std::map<int, std::vector<extended>> table;
    std::istringstream in(out);
    std::string line;
    bool inTable = false;
    while (std::getline(in, line)) {
        if (line.find("  day ") == 0) {
            inTable = true;
            continue;
        }
        if (!inTable) continue;
        std::istringstream cells(line);
        int day = 0;
        if (line.find("  all") == 0) {
            std::string all;
            cells >> all;
        } else if (!(cells >> day)) {
            break;
        }
        extended x;
        while (cells >> x) table[day].push_back(x);
    }
    return table;
}

// Largest of a residual part over all records.
inline extended Largest(const std::vector<RtnResidual>& residuals, extended RtnResidual::*part) {
    extended m = 0;
    for (const RtnResidual& x : residuals) m = std::fmax(m, std::fabs(x.*part));
    return m;
}

} // namespace compare_test
