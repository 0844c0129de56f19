// The propagator on the main job's trajectory (7 days of test orbit 1 in the
// 70 x 70 field): the start fitted over the 7 days with both corrections is
// compare's (the same rms and start, as printed), and the one fitted over the
// first day predicts the rest of the week.
#include <gtest/gtest.h>

#include "tests/tools/propagate/propagate_support.hpp"

namespace propagate_test {

namespace {

const std::string Main = FULL_FIELD_RESULTS;

std::string Rms(const std::string& out) {
    // "fit: converged after ... : rms X km (first state Y km)..."
    std::string line = LineFrom(out, "fit: converged");
    line = line.substr(line.find(": rms ") + 2);
    return line.substr(0, line.find(')') + 1);
}

TEST(FullField, FitOverSevenDaysIsCompares) {
    const ToolRun compared = Compare({"--tesseral-correction", "--fit-days", "7", "--threads", "2", Main});
    ASSERT_EQ(compared.status, 0) << compared.err;
    const ToolRun run = Propagate({"--from", Main, "--fit-days", "7", "--days", "7", "--threads", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Rms(run.out), Rms(compared.out));
    // Both corrections over a week of the 70 x 70 field: metres, and the fit
    // below the first state.
    const std::string rms = Rms(run.out);
    const extended fitted = std::strtold(rms.substr(4).c_str(), nullptr);
    const extended first = std::strtold(rms.substr(rms.find("first state ") + 12).c_str(), nullptr);
    EXPECT_LT(fitted, 0.01L) << rms;
    EXPECT_LT(fitted, first) << rms;
    EXPECT_EQ(LineFrom(run.out, "fit: start r ="), LineFrom(compared.out, "fit: start r ="));
    EXPECT_EQ(LineFrom(run.out, "fit: start v ="), LineFrom(compared.out, "fit: start v ="));
}

// Fitted to one day, the orbit drifts from the trajectory beyond it: the
// seventh day's |dr| above the first's, and both at tens of metres at most
// (measured 4.2e-3 km on day 1 and 1.5e-2 km on day 7).
TEST(FullField, PredictionBeyondOneFittedDay) {
    const ToolRun run = Propagate({"--from", Main, "--fit-days", "1", "--days", "7", "--threads", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    const extended day1 = std::strtold(LineFrom(run.out, "day   1").substr(8).c_str(), nullptr);
    const extended day7 = std::strtold(LineFrom(run.out, "day   7").substr(8).c_str(), nullptr);
    EXPECT_GT(day7, 2 * day1);
    EXPECT_LT(day1, 0.01L);
    EXPECT_LT(day7, 0.05L);
}

} // namespace

} // namespace propagate_test
