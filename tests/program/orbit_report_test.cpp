// The protocol lines of the orbit report: labels, field widths, unit texts and
// the conversions to degrees, revolutions per day and degrees per day.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "program/orbit_report.hpp"
#include "program/text_output.hpp"
#include "tests/support/reference_motion.hpp"
#include "tests/support/extended_compare.hpp"

namespace pramutik {

namespace {

using reference::pi;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "<no line end>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string Pad(int blanks) { return std::string(static_cast<std::size_t>(blanks), ' '); }

// The number in columns [from, from + width) of a line.
extended NumberAt(const std::string& line, std::size_t from, std::size_t width) {
    return std::strtold(line.substr(from, width).c_str(), nullptr);
}

struct CaptureProtocol : ::testing::Test {
    std::string text;
    TextSink protocol{-1, {}, &text};
};

using OrbitReport = CaptureProtocol;

TEST_F(OrbitReport, ElementsLinesForARetrogradeOrbit) {
    EulerOrbit o;
    o.a = 7000.5L;
    o.e = 0.125L;
    o.s = 0.5L;
    o.alpha = -0.75L;                        // retrograde: the angle is 180 - 30 degrees
    o.nL = 2 * pi / 6000;                    // one turn in 6000 s: 14.4 revolutions per day
    o.nG = (pi / 180) / 86400 * 3.5L;        // 3.5 degrees per day
    o.nH = -(pi / 180) / 86400 * 4.5L;       // -4.5 degrees per day
    WriteEulerElements(protocol, o);
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "    a=" + Pad(7) + "7000.500000000000000000  km");
    EXPECT_EQ(lines[1], "    e=" + Pad(10) + "0.125000000000000000");
    EXPECT_EQ(lines[2], "    s=" + Pad(10) + "0.500000000000000000" + Pad(7) + "150.000000  degree");
    EXPECT_EQ(lines[3], "alpha=" + Pad(9) + "-0.750000000000000000");
    // The frequencies: layout exactly, the value to the last printed digits.
    const std::string units[3] = {"  rev. per day", "  degree per day", "  degree per day"};
    const std::string labels[3] = {"  n_l=", "  n_g=", "  n_h="};
    const extended values[3] = {14.4L, 3.5L, -4.5L};
    for (int j = 0; j < 3; ++j) {
        const std::string& line = lines[4 + j];
        SCOPED_TRACE(line);
        ASSERT_EQ(line.size(), 6 + 30 + units[j].size());
        EXPECT_EQ(line.substr(0, 6), labels[j]);
        EXPECT_EQ(line.substr(36), units[j]);
        EXPECT_EXT_REL(NumberAt(line, 6, 30), values[j], 1e-17L);
    }
}

TEST_F(OrbitReport, AngleBesideSFollowsTheSignOfAlpha) {
    struct Case {
        extended s, alpha;
        const char* degrees;  // the 17-character field
    };
    const Case cases[] = {
        {0.5L, 0.75L, "        30.000000"},
        {0.5L, 0, "        30.000000"},     // alpha = 0 counts as positive
        {0, -0.75L, "       180.000000"},
        {1, -0.75L, "        90.000000"},   // cosine zero: decided by s alone
        {-1, 0.75L, "       -90.000000"},
        {-0.5L, -0.25L, "       210.000000"},
    };
    for (const Case& c : cases) {
        text.clear();
        EulerOrbit o;
        o.s = c.s;
        o.alpha = c.alpha;
        WriteEulerElements(protocol, o);
        const std::vector<std::string> lines = Lines(text);
        ASSERT_EQ(lines.size(), 7u);
        SCOPED_TRACE(lines[2]);
        EXPECT_EQ(lines[2].substr(36), std::string(c.degrees) + "  degree");
    }
}

TEST_F(OrbitReport, AnglesInDegreesNotReduced) {
    WriteEulerAngles(protocol, pi, -pi / 2, 7 * pi);
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "    l=" + Pad(8) + "180.000000  degree");
    EXPECT_EQ(lines[1], "    g=" + Pad(8) + "-90.000000  degree");
    EXPECT_EQ(lines[2], "    h=" + Pad(7) + "1260.000000  degree");
}

TEST_F(OrbitReport, DegreeFactorIsTheNearestToOneEightyOverPi) {
    // 1 rad printed to six decimals gives 57.295780; 1e6 rad shows the factor to
    // 13 digits: 57295779.513082.
    WriteEulerAngles(protocol, 1, 1e6L, -1e-9L);
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "    l=" + Pad(9) + "57.295780  degree");
    EXPECT_EQ(lines[1], "    g=" + Pad(3) + "57295779.513082  degree");
    EXPECT_EQ(lines[2], "    h=" + Pad(9) + "-0.000000  degree");
}

}  // namespace

} // namespace pramutik
