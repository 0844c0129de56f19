// The first two experiments with a fixed seed: the conversion there and back and
// the motion forward and back must come home up to small differences, the
// printed initial states must be those of the drawn angles, and the output must
// depend on nothing but the seed.
#include "program/experiments.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "program/random.hpp"
#include "program/run_time_stop.hpp"
#include "program/text_output.hpp"
#include "pramutik/orbit/kepler.hpp"
#include "program/test_orbits.hpp"
#include "tests/program/earth_model.hpp"
#include "tests/support/extended_compare.hpp"

namespace pramutik {

namespace {

constexpr std::uint32_t Seed = 0x2B1C0A0Fu;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "a line without its CR LF";
    return lines;
}

extended Field(const std::string& line, std::size_t from, std::size_t width) {
    return std::strtold(line.substr(from, width).c_str(), nullptr);
}

class ExperimentTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetEarthModel(run);
        // The real program runs with the traps on: a NaN, an infinity or a
        // division by zero anywhere in the experiments ends the test process.
        EnableFloatingPointTraps();
        run.protocol.capture = &protocolText;
        run.console.capture = &consoleText;
        run.randomSeed = Seed;
    }
    RunState run;
    std::string protocolText, consoleText;
};

// Initial states of the six variants from the generator's sequence as it stands.
std::vector<std::pair<Vector3, Vector3>> ExpectedInitialStates(RunState& run) {
    BuildTestOrbits(run);
    std::vector<std::pair<Vector3, Vector3>> states;
    for (int v = 1; v <= TestOrbitCount; ++v) {
        // Node, argument of pericentre, mean anomaly: in the order of the draws.
        const extended node = RandomBelow(run.randomSeed, 360);
        const extended pericentre = RandomBelow(run.randomSeed, 360);
        const extended meanAnomaly = RandomBelow(run.randomSeed, 360);
        Vector3 r, w;
        KeplerToState(run.keplerMu, {run.testA[v], run.testE[v], run.testIncl[v]}, {node, pericentre, meanAnomaly},
                      r, w);
        states.push_back({r, w});
    }
    return states;
}

// Console: "position" x:20:9 "  km " "     dif" d:22:16 "  km", and the same for
// "velosity" in m/s. The protocol repeats the six lines with the first number
// one character narrower.
TEST_F(ExperimentTest, RoundTripReturnsTheInitialState) {
    RoundTripExperiment(run);
    run.randomSeed = Seed;
    const auto expected = ExpectedInitialStates(run);

    const std::vector<std::string> console = Lines(consoleText);
    ASSERT_EQ(console.size(), 36u);
    for (int v = 0; v < TestOrbitCount; ++v) {
        extended largestPosition = 0, largestVelocity = 0;
        for (int k = 0; k < 3; ++k) {
            const std::string& p = console[6 * v + k];
            const std::string& w = console[6 * v + 3 + k];
            ASSERT_EQ(p.size(), 67u) << p;
            ASSERT_EQ(w.size(), 68u) << w;
            EXPECT_EQ(p.substr(0, 8), "position");
            EXPECT_EQ(p.substr(28, 13), "  km      dif");
            EXPECT_EQ(p.substr(63), "  km");
            EXPECT_EQ(w.substr(0, 8), "velosity");
            EXPECT_EQ(w.substr(28, 13), "  m/s     dif");
            EXPECT_EQ(w.substr(63), "  m/s");
            EXPECT_EQ(p.substr(8, 20), FormatReal(expected[v].first[k], 20, 9));
            EXPECT_EQ(w.substr(8, 20), FormatReal(expected[v].second[k] * 1000.0L, 20, 9));
            largestPosition = std::fmax(largestPosition, std::fabs(Field(p, 41, 22)));
            largestVelocity = std::fmax(largestVelocity, std::fabs(Field(w, 41, 22)));
        }
        // Positions of 7000 to 25000 km come back to a few 1e-15 km and speeds of
        // a few km/s to about 1e-13 m/s. Over many seeds the near-circular
        // variant 1, whose anomalies are fixed only through e = 0.001, reaches
        // some 3e-12 km and 4e-10 m/s; the bounds allow for that.
        EXPECT_LT(largestPosition, 1e-11L) << "variant " << v + 1;
        EXPECT_LT(largestVelocity, 1e-9L) << "variant " << v + 1;
        std::printf("round trip variant %d: largest |dif| position %.3Le km, velocity %.3Le m/s\n",
                    v + 1, largestPosition, largestVelocity);
    }

    // The protocol lines of the differences, after each variant's reports.
    const std::vector<std::string> prt = Lines(protocolText);
    int variant = 0;
    for (std::size_t i = 0; i < prt.size(); ++i) {
        if (prt[i].rfind("variant", 0) != 0) continue;
        ++variant;
        EXPECT_EQ(prt[i], "variant" + FormatInt(variant, 4));
        EXPECT_EQ(prt[i - 1], "");
        // The orbit report (7 lines) and the angle report (3) come first.
        ASSERT_LT(i + 16, prt.size());
        for (int k = 0; k < 6; ++k) {
            std::string widened = prt[i + 11 + k];
            widened.insert(8, " ");
            EXPECT_EQ(widened, console[6 * (variant - 1) + k]);
        }
    }
    EXPECT_EQ(variant, TestOrbitCount);
}

// Seven console lines per variant: " pos" x0:20:9 "  km, " "  dt" days:6:1
// "  day, " " dif" dx:22:16 "  km"; the protocol table holds all three
// coordinates. The differences stay small out to 500 days.
TEST_F(ExperimentTest, ForwardAndBackwardComesHome) {
    ForwardBackwardExperiment(run);
    run.randomSeed = Seed;
    const auto expected = ExpectedInitialStates(run);

    const std::vector<std::string> console = Lines(consoleText);
    ASSERT_EQ(console.size(), 42u);
    const std::vector<std::string> prt = Lines(protocolText);
    const std::string heading = "   day                dx  km                dy  km                dz  km";
    std::vector<std::size_t> tables;
    for (std::size_t i = 0; i < prt.size(); ++i)
        if (prt[i] == heading) tables.push_back(i);
    ASSERT_EQ(tables.size(), 6u);

    for (int v = 0; v < TestOrbitCount; ++v) {
        for (int k = 1; k <= TimeStepCount; ++k) {
            const std::string& c = console[7 * v + k - 1];
            ASSERT_EQ(c.size(), 4u + 20u + 6u + 4u + 6u + 7u + 4u + 22u + 4u) << c;
            EXPECT_EQ(c.substr(0, 4), " pos");
            EXPECT_EQ(c.substr(4, 20), FormatReal(expected[v].first[0], 20, 9));
            EXPECT_EQ(c.substr(24, 10), "  km,   dt");
            EXPECT_EQ(c.substr(34, 6), FormatReal(TimeSteps[k], 6, 1));
            EXPECT_EQ(c.substr(40, 11), "  day,  dif");
            EXPECT_EQ(c.substr(73), "  km");

            const std::string& row = prt[tables[v] + k];
            ASSERT_EQ(row.size(), 72u) << row;
            EXPECT_EQ(row.substr(0, 6), FormatReal(TimeSteps[k], 6, 1));
            // The console shows the x column of the table.
            EXPECT_EQ(c.substr(51, 22), row.substr(6, 22));
            for (int j = 0; j < 3; ++j) {
                const extended d = Field(row, 6 + 22 * j, 22);
                // Two orbits built from different points of one intermediate
                // trajectory agree in their frequencies nearly to the rounding
                // level: after 500 days (some 7000 revolutions of the low orbit)
                // the differences are about 1e-10 km, at most some 6e-9 km over
                // many seeds.
                EXPECT_LT(std::fabs(d), 1e-7L) << "variant " << v + 1 << " row " << row;
            }
            if (k == TimeStepCount)
                std::printf("forward/backward variant %d, 500 days: %s\n", v + 1, row.substr(6).c_str());
        }
    }
    // The table of the last variant stays behind.
    for (int k = 1; k <= TimeStepCount; ++k)
        for (int j = 1; j <= 3; ++j)
            EXPECT_EQ(FormatReal(run.StepResiduals[k][j], 22, 16), prt[tables[5] + k].substr(6 + 22 * (j - 1), 22));
}

// The protocol and the console depend on the seed alone; the two experiments
// draw 36 angles between them.
TEST_F(ExperimentTest, SameSeedGivesTheSameOutput) {
    RoundTripExperiment(run);
    ForwardBackwardExperiment(run);
    const std::string firstProtocol = protocolText, firstConsole = consoleText;
    std::uint32_t seed = Seed;
    for (int i = 0; i < 36; ++i) seed = seed * 134775813u + 1u;
    EXPECT_EQ(run.randomSeed, seed);

    protocolText.clear();
    consoleText.clear();
    run.randomSeed = Seed;
    RoundTripExperiment(run);
    ForwardBackwardExperiment(run);
    EXPECT_EQ(protocolText, firstProtocol);
    EXPECT_EQ(consoleText, firstConsole);
    EXPECT_EQ(Lines(consoleText).size(), 36u + 42u);
}

} // namespace

} // namespace pramutik
