// The readers of the model file: constants in km, zonal harmonics J_n, and the
// table of unnormalised coefficients, with the refusals of broken files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pramutik/base/error.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/model/two_centre.hpp"
#include "tests/pramutik/model/model_files.hpp"
#include "tests/support/extended_compare.hpp"

namespace pramutik {

namespace {

// sqrt((2 - delta_m0)(2n + 1)(n - m)!/(n + m)!) through the log-gamma function,
// independent of the running quotient of the reader. lgamma(141) is about 555,
// so the exponential is good to some 1e-17.
extended NormalisationFactor(int n, int m) {
    extended ratio = std::exp(std::lgamma(static_cast<extended>(n - m + 1)) -
                              std::lgamma(static_cast<extended>(n + m + 1)));
    return std::sqrt(static_cast<extended>((m == 0 ? 1 : 2) * (2 * n + 1)) * ratio);
}

struct FileLine {
    int n, m;
    extended cBar, sBar;
};

// The coefficient lines of a model file as an independent reader sees them.
std::vector<FileLine> CoefficientLines(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string line;
    std::vector<FileLine> lines;
    for (int number = 1; std::getline(file, line); ++number) {
        if (number < 10) continue;
        std::istringstream words(line);
        std::string n, m, c, s;
        words >> n >> m >> c >> s;
        lines.push_back({std::atoi(n.c_str()), std::atoi(m.c_str()), std::strtold(c.c_str(), nullptr),
                         std::strtold(s.c_str(), nullptr)});
    }
    return lines;
}

void ReadModel(const std::string& path, GravityModel& model) {
    ReadModelConstants(path, model);
    ReadZonalHarmonics(path, model);
    ReadTesseralHarmonics(path, model);
}

const std::string shippedModel = SourcePath("data/jgm3.dat");

TEST(ModelConstants, ConvertsToKilometres) {
    GravityModel model;
    ReadModelConstants(shippedModel, model);
    // 3.986004415e14 m^3/s^2 and 6378136.3 m: a single rounding each way.
    EXPECT_EXT_REL(model.mu, 398600.4415L, 2e-19L);
    EXPECT_EXT_REL(model.re, 6378.1363L, 2e-19L);
}

TEST(ModelFile, WholeModelIsTheModelOfTheSteps) {
    GravityModel steps;
    ReadModel(shippedModel, steps);
    SolveTwoCentreParameters(steps);
    const GravityModel whole = ReadGravityModel(shippedModel);
    EXPECT_EQ(whole.mu, steps.mu);
    EXPECT_EQ(whole.c, steps.c);
    EXPECT_EQ(whole.sigma, steps.sigma);
    for (int n = 1; n <= MaxDegree; ++n) ASSERT_EQ(whole.J[n], steps.J[n]) << n;
    ASSERT_EQ(whole.tesseral.size(), steps.tesseral.size());
    for (std::size_t i = 1; i < whole.tesseral.size(); ++i) ASSERT_EQ(whole.tesseral[i].C, steps.tesseral[i].C) << i;
}

// A whole model needs a positive radius (line 3) and GM (line 4).
TEST(ModelFile, WholeModelRefusesConstantsThatAreNotPositive) {
    std::vector<std::string> header = ModelHeader();
    header[2] = "0";
    const std::string noRadius = WriteModelFile("no_radius.dat", {"    2    0  -484.165  0.0"}, header);
    header = ModelHeader();
    header[3] = "-3.986004415e14";
    const std::string negativeGM = WriteModelFile("negative_gm.dat", {"    2    0  -484.165  0.0"}, header);
    for (auto [path, line] : {std::pair{noRadius, 3}, std::pair{negativeGM, 4}}) {
        try {
            ReadGravityModel(path);
            ADD_FAILURE() << path;
        } catch (const Error& error) {
            EXPECT_EQ(error.code(), ErrorCode::MalformedFile) << error.what();
            EXPECT_EQ(error.line(), line) << error.what();
        }
    }
}

TEST(ModelConstants, FileEndingBeforeLineThreeGivesZero) {
    std::string path = WriteModelFile("short.dat", {}, {"only one line"});
    GravityModel model;
    ReadModelConstants(path, model);
    EXPECT_EQ(model.mu, 0);
    EXPECT_EQ(model.re, 0);
}

TEST(ZonalHarmonics, UnnormalisesTurnsTheSignAndKeepsEveryDegreeInItsSlot) {
    std::string path = WriteModelFile("zonal.dat", {
        "    5    0  -0.5   0.0",  // replaced below: a repeated degree keeps its last value
        "   71    0   7.0   0.0",  // beyond the model
        "  258    0   9.0   0.0",  // its low 8 bits are 2: must not become J2
        "    0    0   1e6   0.0",  // the central term has no slot in J
        "    5    0  -0.1   0.0",
        "    2    1   1.0   1.0",  // ends the zonal section
        "    3    0   5.0   0.0",  // after the section: not read as a zonal line
    });
    GravityModel model;
    ReadZonalHarmonics(path, model);
    // J5 = -Cbar_50 * 1e-6 * sqrt(11), positive for a negative Cbar.
    EXPECT_GT(model.J[5], 0);
    EXPECT_EXT_ULPS(model.J[5], 0.1L * 1e-6L * std::sqrt(11.0L), 2);
    for (int n = 1; n <= MaxDegree; ++n) {
        if (n != 5) {
            EXPECT_EQ(model.J[n], 0) << "J" << n;
        }
    }
}

TEST(ZonalHarmonics, ShippedModelFillsDegreesTwoToSeventy) {
    GravityModel model;
    ReadZonalHarmonics(shippedModel, model);
    EXPECT_EQ(model.J[1], 0);
    for (int n = 2; n <= MaxDegree; ++n) EXPECT_NE(model.J[n], 0) << "J" << n;
    // J2 = -sqrt(5) Cbar_20 with Cbar_20 = -4.84165374886470e-4; J3 of JGM-3 is
    // about -2.53e-6 (the pear shape, southern hemisphere fuller).
    EXPECT_EXT_REL(model.J[2], 4.84165374886470e-4L * std::sqrt(5.0L), 1e-18L);
    EXPECT_EXT_REL(model.J[3], -9.57170590888e-7L * std::sqrt(7.0L), 1e-18L);
}

TEST(TesseralHarmonics, FactorRatiosAndSkippedLines) {
    std::string path = WriteModelFile("factors.dat", {
        "    2    0  -484.165374886470  0.0",
        "    2    2   1.0  -2.0",
        "   71    3   1.0   1.0",  // beyond the model: skipped, not counted
        "  258    2   5.0   5.0",  // degree 258, not a second (2, 2)
        "    2    1   1.0   1.0",
        "   70   70   1.0   1.0",
    });
    GravityModel model;
    ReadModel(path, model);
    ASSERT_TRUE(model.tesseralLoaded);
    ASSERT_EQ(model.tesseral.size(), static_cast<std::size_t>(MaxTesseralTerms + 1));
    const auto& t = model.tesseral;

    // The zonal entry holds C_20 = +Cbar_20 * 1e-6 * sqrt(5), that is -J2, exactly.
    EXPECT_EQ(t[1].n, 2);
    EXPECT_EQ(t[1].m, 0);
    EXPECT_EQ(t[1].C, -model.J[2]);
    // (2, 2): (n - m)!/(n + m)! = 1/24, N = sqrt(5 * 2 / 24).
    EXPECT_EQ(t[2].n, 2);
    EXPECT_EQ(t[2].m, 2);
    EXPECT_EXT_ULPS(t[2].C, 1e-6L * std::sqrt(10.0L / 24), 3);
    EXPECT_EXT_ULPS(t[2].S, -2e-6L * std::sqrt(10.0L / 24), 3);
    // (2, 1): f = 1/6, N = sqrt(5 * 2 / 6).
    EXPECT_EQ(t[3].n, 2);
    EXPECT_EQ(t[3].m, 1);
    EXPECT_EXT_ULPS(t[3].C, 1e-6L * std::sqrt(10.0L / 6), 3);
    EXPECT_EXT_ULPS(t[3].S, 1e-6L * std::sqrt(10.0L / 6), 3);
    // (70, 70): 140 divisions down to 1/140!, about 1e-241.
    EXPECT_EQ(t[4].n, 70);
    EXPECT_EQ(t[4].m, 70);
    EXPECT_EXT_REL(t[4].C, 1e-6L * NormalisationFactor(70, 70), 1e-16L);
    // Nothing after the last counted line.
    EXPECT_EQ(t[5].n, 0);
    EXPECT_EQ(t[5].C, 0);
}

// Every line of the published 70 x 70 model, unnormalised with the factor from
// the log-gamma function: an index slip in the running quotient for any (n, m)
// shows here.
TEST(TesseralHarmonics, ShippedModelFillsTheTableInFileOrder) {
    GravityModel model;
    ReadModel(shippedModel, model);
    std::vector<FileLine> lines = CoefficientLines(shippedModel);
    ASSERT_EQ(lines.size(), 2553u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TesseralTerm& term = model.tesseral[i + 1];
        const FileLine& line = lines[i];
        ASSERT_EQ(term.n, line.n) << "entry " << i + 1;
        ASSERT_EQ(term.m, line.m) << "entry " << i + 1;
        extended N = NormalisationFactor(line.n, line.m) * 1e-6L;
        EXPECT_EXT_REL(term.C, N * line.cBar, 1e-16L) << "n " << line.n << " m " << line.m;
        EXPECT_EXT_REL(term.S, N * line.sBar, 1e-16L) << "n " << line.n << " m " << line.m;
        if (line.m == 0) {
            EXPECT_EQ(term.C, -model.J[line.n]) << "n " << line.n;
        }
    }
    for (int i = 2554; i <= MaxTesseralTerms; ++i) {
        ASSERT_EQ(model.tesseral[i].n, 0) << "entry " << i;
        ASSERT_EQ(model.tesseral[i].C, 0) << "entry " << i;
    }
}

TEST(TesseralHarmonics, TruncatedModelKeepsItsTwelveLines) {
    GravityModel model;
    ReadModel(SourcePath("tests/data/jgm3_n4.dat"), model);
    const int order[12][2] = {{2, 0}, {3, 0}, {4, 0}, {2, 1}, {2, 2}, {3, 1},
                              {3, 2}, {3, 3}, {4, 1}, {4, 2}, {4, 3}, {4, 4}};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(model.tesseral[i + 1].n, order[i][0]) << "entry " << i + 1;
        EXPECT_EQ(model.tesseral[i + 1].m, order[i][1]) << "entry " << i + 1;
    }
    EXPECT_EQ(model.tesseral[13].n, 0);
    EXPECT_EQ(model.J[5], 0);
}

TEST(TesseralHarmonics, SecondCallNeitherOpensTheFileNorChangesTheTable) {
    std::string path = WriteModelFile("once.dat", {"    2    0  -484.165  0.0", "    2    2   1.0  -2.0"});
    GravityModel model;
    ReadTesseralHarmonics(path, model);
    std::vector<TesseralTerm> first = model.tesseral;
    ASSERT_EQ(std::remove(path.c_str()), 0);
    // Opening the removed file would stop the run with error 2.
    ReadTesseralHarmonics(path, model);
    ASSERT_EQ(model.tesseral.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        ASSERT_EQ(model.tesseral[i].n, first[i].n);
        ASSERT_EQ(model.tesseral[i].C, first[i].C);
        ASSERT_EQ(model.tesseral[i].S, first[i].S);
    }
}

// 2701 counted lines fill the table to its last entry; the coefficient lines
// of degree or order above 70 do not count.
std::vector<std::string> ManyLines(int counted) {
    std::vector<std::string> lines{"    2    0  -484.165  0.0", "   80    1   1.0   1.0"};
    for (int i = 1; i < counted; ++i) lines.push_back("    2    1   1.0   1.0");
    return lines;
}

TEST(TesseralHarmonics, FullTableIsAccepted) {
    std::string path = WriteModelFile("full.dat", ManyLines(MaxTesseralTerms));
    GravityModel model;
    ReadModel(path, model);
    EXPECT_EQ(model.tesseral[MaxTesseralTerms].n, 2);
    EXPECT_EQ(model.tesseral[MaxTesseralTerms].m, 1);
}

// A broken model file: the error names the file, the line and the kind of fault
// (the batch program's stop numbers for them: tests/program/library_stops_test.cpp).
struct BrokenFile {
    const char* what;
    std::string (*path)(); // written or found when the test runs
    ErrorCode code;        // the library's error
    int line;              // the line the error names (0: none)
};

TEST(ModelFile, ZonalOnlyModelEndsItsZonalSectionAtTheEndOfTheFile) {
    GravityModel model;
    ReadModel(SourcePath("tests/data/model_zonal_only.dat"), model);
    EXPECT_EXT_REL(model.J[2], 484.165374886470e-6L * std::sqrt(5.0L), 1e-18L);
    EXPECT_EXT_REL(model.J[3], -0.957170590888e-6L * std::sqrt(7.0L), 1e-18L);
    for (int n = 4; n <= MaxDegree; ++n) EXPECT_EQ(model.J[n], 0.0L) << n;
    EXPECT_EQ(model.tesseral[2].m, 0) << "only the two zonal lines are in the table";
    EXPECT_EQ(model.tesseral[3].n, 0);
}

class BrokenModelFile : public ::testing::TestWithParam<BrokenFile> {};

// The library reports the file, the line and the kind of fault.
TEST_P(BrokenModelFile, ThrowsItsErrorAtItsLine) {
    const BrokenFile& broken = GetParam();
    const std::string path = broken.path();
    try {
        ReadGravityModel(path);
        ADD_FAILURE() << broken.what << ": no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.code(), broken.code) << broken.what << ": " << error.what();
        EXPECT_EQ(error.file(), path) << broken.what;
        EXPECT_EQ(error.line(), broken.line) << broken.what << ": " << error.what();
        const std::string where = broken.line > 0 ? path + ":" + std::to_string(broken.line) + ": " : path + ": ";
        EXPECT_EQ(std::string(error.what()).rfind(where, 0), 0u) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    ModelFile, BrokenModelFile,
    ::testing::Values(
        BrokenFile{"a D exponent is a malformed number",
                   [] { return SourcePath("tests/data/model_bad_number.dat"); },
                   ErrorCode::MalformedFile, 12},
        BrokenFile{"order 4 on a line of degree 3 has no factor ratio",
                   [] { return SourcePath("tests/data/model_order_above_degree.dat"); },
                   ErrorCode::MalformedFile, 13},
        BrokenFile{"one counted line more than the table holds",
                   [] { return WriteModelFile("overfull.dat", ManyLines(MaxTesseralTerms + 1)); }, ErrorCode::MalformedFile, 9 + 2 + MaxTesseralTerms},
        BrokenFile{"a negative degree",
                   [] { return WriteModelFile("negative.dat", {"    2    0  -484.165  0.0", "   -2    1  1.0  1.0"}); }, ErrorCode::MalformedFile, 11},
        BrokenFile{"a malformed number after blank lines, with LF line ends",
                   [] {
                       std::string path = ScratchFolder() + "/lf.dat";
                       std::ofstream(path, std::ios::binary) << "m\n\n6378136.3\n3.986004415e14\n\n\n\n\n\n"
                                                                "2 0 -484.165 0.0\n\n\n3 0 x1 0.0\n";
                       return path;
                   }, ErrorCode::MalformedFile, 13},
        BrokenFile{"the file does not exist", [] { return SourcePath("tests/data/no_such_model.dat"); }, ErrorCode::FileNotOpened, 0}));

} // namespace

} // namespace pramutik
