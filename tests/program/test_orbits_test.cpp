// The batch program's catalogue in its run state.
#include <gtest/gtest.h>

#include "program/run_state.hpp"
#include "program/test_orbits.hpp"
#include "tests/support/earth.hpp"
#include "tests/support/extended_compare.hpp"

namespace pramutik {

namespace {

// The catalogue is the one the tests use (tests/support/earth.hpp) and follows
// the model's radius: another radius scales every axis by the same ratio and
// leaves eccentricities and inclinations alone.
TEST(TestOrbits, SemiMajorAxesFollowTheModelRadius) {
    const extended re = earth::JGM3().re;
    RunState run;
    run.keplerRe = re;
    BuildTestOrbits(run);
    extended a1[TestOrbitCount + 1], e1[TestOrbitCount + 1], i1[TestOrbitCount + 1];
    for (int v = 1; v <= TestOrbitCount; ++v) {
        a1[v] = run.testA[v], e1[v] = run.testE[v], i1[v] = run.testIncl[v];
        const earth::TestOrbit& k = earth::testOrbits[v - 1];
        EXPECT_EQ(run.testA[v], k.aOverRe * re) << "variant " << v;
        EXPECT_EQ(run.testE[v], k.e) << "variant " << v;
        EXPECT_EQ(run.testIncl[v], k.inclDeg) << "variant " << v;
    }
    run.keplerRe = 2.0L * re;
    BuildTestOrbits(run);
    for (int v = 1; v <= TestOrbitCount; ++v) {
        EXPECT_EQ(run.testA[v], 2.0L * a1[v]) << "variant " << v;
        EXPECT_EQ(run.testE[v], e1[v]);
        EXPECT_EQ(run.testIncl[v], i1[v]);
        // Every pericentre lies above the surface.
        EXPECT_GT(run.testA[v] * (1.0L - run.testE[v]), run.keplerRe) << "variant " << v;
    }
    EXPECT_EXT_REL(run.testA[6] * (1.0L - run.testE[6]), 1.2L * run.keplerRe, 1e-18L);
    EXPECT_EXT_REL(run.testA[1] * (1.0L - run.testE[1]), 1.0989L * run.keplerRe, 1e-18L);
    EXPECT_EQ(TimeSteps[1], 0.0L);
    EXPECT_EQ(TimeSteps[TimeStepCount], 500.0L);
}

} // namespace

} // namespace pramutik
