// The model report, line by line, for a small model whose printed values are
// known in closed form: J2 = 1.024e-3 (so c = 0.032 R exactly), J4 = -1.5e-6,
// no J3 (sigma = 0, the implied J_k are the powers of 1.024e-3 with alternating
// sign), and unnormalised (2,1) = sqrt(5/3) 1e-6, (2,2) = (1.25, -2.5) 1e-6.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "program/run_time_stop.hpp"
#include "program/text_output.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "program/model_report.hpp"
#include "pramutik/model/two_centre.hpp"
#include "tests/pramutik/model/model_files.hpp"

namespace pramutik {

namespace {

// The captured text as lines; every line must end with CR LF.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "line without CR LF: " << text.substr(start);
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

void ExpectLines(const std::vector<std::string>& got, const std::vector<std::string>& wanted, const char* sink) {
    for (std::size_t i = 0; i < got.size() && i < wanted.size(); ++i)
        EXPECT_EQ(got[i], wanted[i]) << sink << " line " << i + 1;
    EXPECT_EQ(got.size(), wanted.size()) << sink;
}

// The two channels of a run, each collecting its lines.
struct Captured {
    std::string consoleText, protocolText;
    TextSink console{-1, {}, &consoleText};
    TextSink protocol{-1, {}, &protocolText};
};

const std::string zonalHeading = "coefficients for zonal harmonics";
const std::string zonalColumns = "         n          1e6*Jn";
const std::string tesseralHeading = "coefficients for tesseral and sectorial harmonics";
const std::string consoleColumns = "    n    m          1e6*Cnm             1e6*Snm";
const std::string protocolColumns = "    n    m                    1e6*Cnm                       1e6*Snm";

TEST(ModelReport, SmallModelLineByLine) {
    std::string path = SourcePath("tests/data/model_report.dat");
    GravityModel model;
    ReadModelConstants(path, model);
    ReadZonalHarmonics(path, model);
    ComputeTwoCentreParameters(model);
    ReadTesseralHarmonics(path, model);
    Captured out;
    WriteModelReport(out.protocol, out.console, "jgm3.dat", model);

    std::vector<std::string> consoleWanted = {
        zonalHeading,
        zonalColumns,
        "         2     1024.0000000000",
        "         3        0.0000000000",
        "         4       -1.5000000000",
    };
    for (int k = 5; k <= 16; ++k) consoleWanted.push_back(FormatInt(k, 10) + "        0.0000000000");
    consoleWanted.insert(consoleWanted.end(), {
        tesseralHeading,
        consoleColumns,
        "    2    1             1.290994448735806             1.290994448735806",
        "    2    2             1.250000000000000            -2.500000000000000",
        "   10   10             0.000000004154917            -0.000000004154917",
    });
    ExpectLines(Lines(out.consoleText), consoleWanted, "console");

    // The two-centre column: +-1.024e-3^(k/2) for even k; for odd k a zero whose
    // sign comes from the signed zeros of the conjugate products (period 4 in k).
    std::vector<std::string> protocolWanted = {
        "model from the file  jgm3.dat",
        "geocentric gravitational constant   398600.44150  km**3/s**2",
        "   equatorial radius of the Earth     6378.13630  km",
        "parametr     c   204.100361600000000000  km",
        "parametr sigma     0.000000000000000000",
        zonalHeading,
        zonalColumns,
        "         2     1024.0000000000       1024.000000000000000000",
        "         3        0.0000000000          0.000000000000000000",
        "         4       -1.5000000000         -1.048576000000000000",
        "         5        0.0000000000         -0.000000000000000000",
        "         6        0.0000000000          0.001073741824000000",
        "         7        0.0000000000          0.000000000000000000",
        "         8        0.0000000000         -0.000001099511627776",
        "         9        0.0000000000         -0.000000000000000000",
        "        10        0.0000000000          0.000000001125899907",
        "        11        0.0000000000          0.000000000000000000",
        "        12        0.0000000000         -0.000000000001152922",
        "        13        0.0000000000         -0.000000000000000000",
        "        14        0.0000000000          0.000000000000001181",
        "        15        0.0000000000          0.000000000000000000",
        "        16        0.0000000000         -0.000000000000000001",
        tesseralHeading,
        protocolColumns,
        "    2    1          1.290994448735805630          1.290994448735805630",
        "    2    2          1.250000000000000000         -2.500000000000000000",
        "   10   10          0.000000004154916848         -0.000000004154916848",
    };
    ExpectLines(Lines(out.protocolText), protocolWanted, "protocol");
}

// Entry 1 is never examined, and only 1 <= n, m <= 10 is listed: with nothing
// else in the table the headings stand alone.
TEST(ModelReport, NothingListedOutsideDegreeAndOrderOneToTen) {
    GravityModel model;
    model.tesseral.assign(MaxTesseralTerms + 1, TesseralTerm{});
    model.tesseral[1] = {2, 2, 1e-6L, 1e-6L};
    model.tesseral[2] = {11, 3, 1e-6L, 1e-6L};
    model.tesseral[3] = {3, 11, 1e-6L, 1e-6L};
    model.tesseral[4] = {5, 0, 1e-6L, 0};
    model.tesseral[MaxTesseralTerms] = {0, 4, 1e-6L, 1e-6L};
    model.tesseralLoaded = true;
    Captured out;
    WriteModelReport(out.protocol, out.console, "jgm3.dat", model);
    std::vector<std::string> consoleLines = Lines(out.consoleText);
    std::vector<std::string> protocolLines = Lines(out.protocolText);
    ASSERT_EQ(consoleLines.size(), 2u + 15u + 2u);
    ASSERT_EQ(protocolLines.size(), 5u + 2u + 15u + 2u);
    EXPECT_EQ(consoleLines.back(), consoleColumns);
    EXPECT_EQ(protocolLines.back(), protocolColumns);
}

// The whole model subsystem on the real file, with the traps of the program
// enabled: no intermediate value may fault.
TEST(TwoCentreParameters, ShippedModelRunsWithTrapsEnabled) {
    std::string path = SourcePath("data/jgm3.dat");
    EXPECT_EXIT(
        {
            EnableFloatingPointTraps();
            Captured out;
            GravityModel model;
            ReadModelConstants(path, model);
            ReadZonalHarmonics(path, model);
            ComputeTwoCentreParameters(model);
            ReadTesseralHarmonics(path, model);
            WriteModelReport(out.protocol, out.console, "jgm3.dat", model);
            ::_exit(out.consoleText.empty() || out.protocolText.empty() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

} // namespace pramutik
