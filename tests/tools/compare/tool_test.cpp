// The compare program as a user runs it: the printed table against the CSV,
// the plot's file, the command line, and bad input that must leave nothing
// behind.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/support/extended_compare.hpp"
#include "tests/tools/compare/compare_fixtures.hpp"
#include "pramutik/report/report.hpp"

using namespace compare_test;

namespace {

// Splits each line at its commas, with no handling of quotes. A file that cannot be opened gives
// no rows rather than an error, so a caller checks the row count before it indexes a row. An empty
// last cell is lost: "a,b," gives two cells.
std::vector<std::vector<std::string>> CsvRows(const std::string& file) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream s(line);
        std::string cell;
        while (std::getline(s, cell, ',')) cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

// The rows of the printed table: day -> its eight maxima.
std::map<int, std::vector<extended>> PrintedTable(const std::string& out) {
    std::map<int, std::vector<extended>> table = PrintedTableRows(out);
    // The entry under key 0 is dropped so that one entry is left for each day: the caller counts
    // exactly 2 for a 2-day run.
    table.erase(0);
    return table;
}

// The per-day maxima worked out again from every row of the CSV must be the
// printed ones to their 5 digits; the plot is a PNG of the stated size.
TEST(CompareProgram, CsvReadsBackToThePrintedTableAndThePlotIsAPng) {
    TempFolder folder;
    const std::string rgp =
        Integrate(folder, "z.rgp", {"--field", "zonal", "--degree", "8", "--days", "2", "--step", "600"});
    const std::string csv = folder / "residuals.csv", png = folder / "residuals.png";
    // The fit sees the first day only, while the table and the CSV still cover both days.
    const ToolRun run = RunCompare({"--model", ModelFile, "--corrections", "none", "--fit-days", "1", "--csv", csv, "--plot", png, rgp});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("fit: iteration  1: rms"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("equal weights"), std::string::npos);
    EXPECT_NE(run.out.find("fit: converged after"), std::string::npos) << run.out;

    const auto rows = CsvRows(csv);
    // The header, then 2 x 86400 s / 600 s = 288 steps and the record at t = 0.
    ASSERT_EQ(rows.size(), 1u + 289u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"t_s", "osc_dr_km", "osc_R_km", "osc_T_km", "osc_N_km", "fit_dr_km",
                                                  "fit_R_km", "fit_T_km", "fit_N_km"}));
    std::map<int, std::vector<extended>> fromCsv;
    for (std::size_t k = 1; k < rows.size(); ++k) {
        ASSERT_EQ(rows[k].size(), 9u) << k;
        // The distance from the point to the 'e' counts the point and 16 digits, 17 in all. In
        // 1.2345678901234567e+00 they stand at 1 and 18. A minus sign moves both by one, so signed
        // values pass too.
        EXPECT_EQ(rows[k][1].find('e') - rows[k][1].find('.'), 17u) << rows[k][1]; // d.16 digits e..
        const extended t = std::strtold(rows[k][0].c_str(), nullptr);
        // A reference into the map, made empty at the first record of a day. The resize then gives
        // eight zeros, and at later records of that day it changes nothing, so the running maxima
        // are kept.
        std::vector<extended>& day = fromCsv[DayOfRecord(t)];
        day.resize(8, 0);
        // Cell 0 is the time, so table column j is cell j + 1. The components carry a sign, hence
        // the largest magnitude and not the largest value.
        for (int j = 0; j < 8; ++j) day[j] = std::fmax(day[j], std::fabs(std::strtold(rows[k][j + 1].c_str(), nullptr)));
    }
    const auto printed = PrintedTable(run.out);
    // The last record, at t = 172800 s, lies on the end of the second day and must not open a
    // third row.
    ASSERT_EQ(printed.size(), 2u) << run.out;
    for (const auto& [day, values] : printed) {
        ASSERT_EQ(values.size(), 8u) << day;
        // Rounding to 5 digits is off by at most half a unit of the last one. The worst relative
        // case is a value just above 1.0000, with 0.00005 / 1 = 5e-5; the bound leaves a little
        // room over that.
        for (int j = 0; j < 8; ++j) EXPECT_EXT_REL(values[j], fromCsv[day][j], 5.1e-5L) << "day " << day << " col " << j;
    }

    int w = 0, h = 0;
    ASSERT_TRUE(PngSize(png, w, h));
    EXPECT_EQ(w, PlotWidth);
    EXPECT_EQ(h, PlotHeight);
    EXPECT_GT(std::filesystem::file_size(png), 20000u); // curves, not an empty frame
    // A successful run must leave no file under a .partial name, neither for the CSV nor for the
    // plot.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path))
        EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
}

// Without a converged fit the CSV holds the first-state columns only.
TEST(CompareProgram, CsvOfAFitThatDidNotConvergeHasNoFittedColumns) {
    TempFolder folder;
    const CutOffFit f = FitCutOffAfterOneIteration(folder, "600");
    // Both references point into f, so f has to live to the end of the test.
    const Trajectory& tr = f.trajectory;
    const Comparison& c = f.comparison;
    // The precondition of all that follows: with a converged fit the column counts below would
    // test the other layout.
    ASSERT_FALSE(c.fit.converged());
    const std::string csv = folder / "residuals.csv";
    // The writer is called directly here, not through the program, since the comparison comes
    // ready-made from the fixture.
    WriteResidualsCsv(csv, tr.t, c);
    const auto rows = CsvRows(csv);
    ASSERT_EQ(rows.size(), 1u + tr.t.size());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"t_s", "osc_dr_km", "osc_R_km", "osc_T_km", "osc_N_km"}));
    // The data rows must shrink along with the header: the time and four first-state values, with
    // no empty cells in place of the fitted ones.
    for (std::size_t k = 1; k < rows.size(); ++k) EXPECT_EQ(rows[k].size(), 5u) << k;
    // The label is passed in and still must not show up in the text, so the table follows the same
    // rule as the CSV.
    EXPECT_EQ(DailyTable(c, "fitted").find("fitted"), std::string::npos);
}

// A fit that does not converge is flagged by the exit status 3: a
// trajectory of an object standing still (every record at the first state's
// position) cannot be followed by an orbit, no step lowers the sum
// (NoDescent). The comparison from the first state is written all the same.
TEST(CompareProgram, AFitThatDoesNotConvergeExitsWithStatus3) {
    TempFolder folder;
    const std::string good = Integrate(folder, "good.rgp", {"--field", "two-centre", "--days", "0.125", "--step", "300"});
    std::ifstream in(good);
    std::string text, line, position, velocity;
    // The number of lines seen since the marker line, or -1 while still in the header, which is
    // copied unchanged.
    int afterMarker = -1;
    while (std::getline(in, line)) {
        if (afterMarker >= 0) {
            // t, then the position and velocity lines of the first record, every time
            if (afterMarker % 3 == 1 && position.empty()) position = line;
            if (afterMarker % 3 == 2 && velocity.empty()) velocity = line;
            if (afterMarker % 3 == 1) line = position;
            if (afterMarker % 3 == 2) line = velocity;
            ++afterMarker;
        }
        text += line + "\n";
        // Tested after the counting above, so the marker line itself is not counted and the next
        // line, the first time, gets number 0.
        if (line.find("step by step numeric") != std::string::npos) afterMarker = 0;
    }
    const std::string still = folder / "still.rgp", csv = folder / "still.csv";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before compare reads it.
    std::ofstream(still) << text;
    const ToolRun run = RunCompare({"--model", ModelFile, "--corrections", "none", "--csv", csv, still});
    EXPECT_EQ(run.status, 3) << run.out;
    EXPECT_NE(run.out.find("fit: did not converge (NoDescent"), std::string::npos) << run.out;
    const auto rows = CsvRows(csv);
    // 0.125 days are 10800 s, or 36 steps of 300 s: 37 records and the header.
    ASSERT_EQ(rows.size(), 38u);
    EXPECT_EQ(rows[0].size(), 5u) << "no fitted columns";
}

// A results file whose integration stopped (integrate's last line says so) is
// compared up to its stop, with a warning on standard error.
TEST(CompareProgram, IncompleteResultsFileIsComparedUpToItsStop) {
    TempFolder folder;
    const std::string good = Integrate(folder, "good.rgp", {"--field", "two-centre", "--days", "0.125", "--step", "300"});
    std::ifstream in(good);
    std::string text, line;
    int afterMarker = -1;
    // Stops after 90 lines past the marker, which are 30 whole records of three lines. The last of
    // them is at 29 x 300 = 8700 s, the time that the stop line and the expected report both name.
    // The line read just before the loop ends is dropped.
    while (std::getline(in, line) && afterMarker < 3 * 30) {
        text += line + "\n";
        if (afterMarker >= 0) ++afterMarker;
        if (line.find("step by step numeric") != std::string::npos) afterMarker = 0;
    }
    text += "the integration stopped at t = 9012.5 s: the orbit reaches the reference radius; this file is "
            "incomplete, its last state is at t = 8700 s\r\n";
    const std::string cut = folder / "cut.rgp", csv = folder / "cut.csv";
    std::ofstream(cut) << text;
    ::testing::internal::CaptureStderr();
    const ToolRun run = RunCompare({"--model", ModelFile, "--corrections", "none", "--csv", csv, cut});
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(run.status, 0) << err;
    EXPECT_NE(err.find("compare: warning: " + cut + ":"), std::string::npos) << err;
    EXPECT_NE(err.find("the trajectory is incomplete (the integration stopped at t = 9012.5 s"), std::string::npos)
        << err;
    EXPECT_NE(run.out.find("30 records, t = 0 s to 8700 s"), std::string::npos) << run.out;
    // The 30 records that were kept, and the header.
    EXPECT_EQ(CsvRows(csv).size(), 31u);
}

// integrate's OEM as a SIGKILL leaves it, cut at a line end after 20 of its
// 37 records: its STOP_TIME is 85 minutes past the data. compare compares the
// records with the warning an incomplete results file gets; cut inside the
// last number instead, the OEM is refused with the line.
TEST(CompareProgram, OemCutBeforeItsStopTimeIsComparedWithAWarning) {
    TempFolder folder;
    const std::string rgp =
        Integrate(folder, "killed.rgp", {"--field", "two-centre", "--days", "0.125", "--step", "300"}, true);
    std::ifstream in(rgp + ".oem");
    std::string text, line;
    int records = 0, lines = 0;
    // The loop ends once the 20th data line is copied, so the text stops at a line end and the
    // variable lines holds that line's number, which both messages below must give.
    while (std::getline(in, line) && records < 20) {
        text += line + "\n";
        ++lines;
        // Only a line that begins with the date is a record; a metadata line that has a date after
        // its keyword is not counted.
        if (line.rfind("2000-01-01T", 0) == 0) ++records;
    }
    const std::string cut = folder / "cut.oem";
    std::ofstream(cut) << text;
    ::testing::internal::CaptureStderr();
    const ToolRun run = RunCompare({"--model", ModelFile, cut});
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(run.status, 0) << err;
    // The 20th record is at 19 x 300 = 5700 s, which is 13:35 for a start at 12:00. The run was to
    // last 10800 s, until 15:00, so 5100 s are lacking.
    EXPECT_NE(err.find("compare: warning: " + cut + ":" + std::to_string(lines) +
                       ": the trajectory is incomplete (the data end at 2000-01-01T13:35:00.000000, 5100 s before "
                       "the segment's stop time 2000-01-01T15:00:00.000000"),
              std::string::npos)
        << err;
    EXPECT_NE(run.out.find("20 records, t = 0 s to 5700 s"), std::string::npos) << run.out;

    // Takes off the line end and the characters just before it. What is left of the number could
    // still read as a number, so the refusal has to rest on the lacking line end. No whole line is
    // lost, so the line number stays the same.
    std::ofstream(cut) << text.substr(0, text.size() - 6);
    ::testing::internal::CaptureStderr();
    const ToolRun refused = RunCompare({"--model", ModelFile, cut});
    const std::string why = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(why.find(cut + ":" + std::to_string(lines) + ": the file ends inside this line, without a line end"),
              std::string::npos)
        << why;
}

// A fit window past the file's end fits all of it, and the report says so
// (it said "fitted over the first 5 days" of a file of 0.0625 days).
TEST(CompareProgram, AFitWindowPastTheEndIsReportedAsTheSpanFitted) {
    TempFolder folder;
    const std::string rgp = Integrate(folder, "short.rgp", {"--field", "two-centre", "--days", "0.0625", "--step", "300"});
    const ToolRun run = RunCompare({"--model", ModelFile, "--corrections", "none", "--fit-days", "5", rgp});
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("fitted over all 0.0625 days, as --fit-days 5 reaches past the end"), std::string::npos)
        << run.out;
    // The wording for a window inside the file must not appear beside the other one.
    EXPECT_EQ(run.out.find("the first 5 days"), std::string::npos) << run.out;
}

// One faulty run and how it must end. In the table below, status 2 goes with a command line
// refused as it stands, and status 1 with a fault met in the files, the data or the writing.
struct BadRun {
    const char* what;
    // Put after the common arguments. The "@" is replaced only as the first character of an
    // argument.
    std::vector<std::string> args; // "@" stands for the folder
    // When it is empty, no trajectory is added for the case, so args has to name one itself if the
    // run needs it.
    std::string content;           // of the trajectory file bad.txt, when not empty
    int status;
    const char* message;
};

TEST(CompareProgram, BadInputIsRefusedAndLeavesNoOutput) {
    TempFolder folder;
    const std::string dir = folder.path;
    const std::string good = Integrate(folder, "good.rgp", {"--field", "two-centre", "--days", "0.0625", "--step", "300"});
    const std::string header = "step by step numeric\n";
    // The hyperbolic state has a speed of 8 x sqrt(2) = 11.3 km/s at 7000 km, above the escape
    // speed there of about 10.7 km/s.
    std::string fewRecords = header, hyperbolic = header + "0\n7000 0 0\n0 8 8\n";
    // Six records, one below the least number a fit accepts.
    for (int k = 0; k < 6; ++k) fewRecords += std::to_string(60 * k) + "\n7000 0 100\n0 5 5\n";
    // Seven more records make eight in all, so the run cannot be refused for too few records
    // before the orbit's domain is checked.
    for (int k = 1; k < 8; ++k) hyperbolic += std::to_string(60 * k) + "\n7000 0 0\n0 8 8\n";
    const BadRun cases[] = {
        {"a malformed results file", {}, header + "0\n1 2 x3\n4 5 6\n", 1, "bad.txt:3: 'x3' is no number"},
        {"a malformed OEM", {}, "CCSDS_OEM_VERS = 2.0\nMETA_START\nREF_FRAME = GCRF\nMETA_STOP\n", 1,
         "bad.txt:2: the metadata block lacks"},
        {"fewer than 7 records", {}, fewRecords, 1, "needs at least 7 records; the trajectory holds 6"},
        {"fewer than 7 records in the fit span", {"--fit-days", "0.01", good}, "", 1, "the first 0.01 days hold 3"},
        {"times that do not increase", {}, header + "60\n1 2 3\n4 5 6\n0\n1 2 3\n4 5 6\n", 1, "times do not increase"},
        {"an unsupported frame", {},
         "CCSDS_OEM_VERS = 2.0\nMETA_START\nCENTER_NAME = EARTH\nREF_FRAME = ITRF2014\nTIME_SYSTEM = UTC\nMETA_STOP\n", 1,
         "REF_FRAME ITRF2014 is not supported"},
        {"a state outside the orbit's domain", {}, hyperbolic, 1, "bad.txt:2: the first state is outside the intermediate orbit's domain (NotBound)"},
        {"a missing trajectory", {"@/none.rgp"}, "", 1, "cannot open the trajectory"},
        {"a folder as the trajectory", {"@"}, "", 1, "is a folder, not a trajectory file"},
        {"a device as the trajectory", {"/dev/zero"}, "", 1, "is a device, not a trajectory file"},
        {"a plot that cannot be written (after the CSV was)", {"--plot", "@/none/p.png", good}, "", 1,
         "cannot open file"},
        {"a missing model", {"--model", "@/none.dat", good}, "", 1, "none.dat: No such file or directory"},
        {"a degree without the corrections", {"--degree", "4", good}, "", 2, "it needs --corrections zonal"},
        {"a degree out of range", {"--zonal-correction", "--degree", "71", good}, "", 2,
         "--degree needs a whole number from 2 to 70"},
        {"a tesseral correction without the Earth's orientation", {"--tesseral-correction", good}, "", 1,
         "the tesseral correction needs the Earth's orientation at the first record"},
        {"a Greenwich angle that is no number", {"--greenwich", "east", good}, "", 2, "--greenwich needs an angle"},
        {"an unknown option", {"--order", "4", good}, "", 2, "unknown option --order (see --help)"},
        {"a misspelt option", {"--fit-day=1", good}, "", 2, "unknown option --fit-day=1; did you mean --fit-days?"},
        {"a flag given a value", {"--side-by-side=no", good}, "", 2, "option --side-by-side takes no value"},
        {"a correction that is none", {"--corrections", "zonal+mars", good}, "", 2, "'mars' is no correction"},
        {"a side-by-side table without both corrections", {"--corrections", "zonal", "--side-by-side", good}, "", 2,
         "--side-by-side shows the orbit with both corrections"},
        {"a bad fit span", {"--fit-days", "-1", good}, "", 2, "--fit-days needs a positive number"},
        {"an unknown path of the positions", {"--fit-precision", "double", good}, "", 2,
         "--fit-precision needs 'fast' or 'extended', not 'double'"},
        {"a CSV over the trajectory", {"--csv", good, good}, "", 2, "is an input file"},
        {"an empty CSV name", {"--csv", "", good}, "", 2, "--csv needs a file name, not an empty one"},
        {"a plot over a folder (after the CSV was made)", {"--plot", "@", good}, "", 1, "is a folder"},
        {"two trajectories", {good, good}, "", 2, "one trajectory file only"},
        // gnuplot writes a PNG whatever the name says.
        {"a plot named as a JPEG", {"--plot", "@/p.JPG", good}, "", 2,
         "p.JPG: the plot is a PNG, and the name ends in .JPG: name it FILE.png"},
    };
    for (const BadRun& c : cases) {
        // Every case asks for both a CSV and a plot, so that the search of the folder below has
        // something to find if a refused run leaves output. The model pair has to stay in front,
        // as the loop below removes it by position.
        std::vector<std::string> args = {"--model", ModelFile, "--corrections", "none", "--csv", dir + "/out.csv",
                                         "--plot", dir + "/out.png"};
        if (!c.content.empty()) {
            std::ofstream(dir + "/bad.txt") << c.content;
            args.push_back(dir + "/bad.txt");
        }
        // A copy, since the table is const and the argument may be rewritten.
        for (std::string a : c.args) {
            // The empty CSV name passes through here as well: for an empty std::string, a[0] is
            // the null character, so the test is simply false.
            if (a[0] == '@') a = dir + a.substr(1);
            // A case with its own model replaces the default pair instead of following it. This
            // holds for one --model per case; a second would remove the next two arguments.
            if (a == "--model") args.erase(args.begin(), args.begin() + 2);
            args.push_back(a);
        }
        ::testing::internal::CaptureStderr();
        const ToolRun run = RunCompare(args);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(run.status, c.status) << c.what << ": " << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
        // Checked against the names allowed, not the names of the outputs, so a leftover under any
        // temporary name is caught too.
        for (const auto& entry : std::filesystem::directory_iterator(folder.path)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "good.rgp" || name == "bad.txt") << c.what << " left " << name;
        }
        // Without a bad.txt this returns false and throws nothing, so cases with no content need
        // no test of their own.
        std::filesystem::remove(dir + "/bad.txt");
    }
}

} // namespace

namespace {

// A model file that gives no model (empty, binary) or no pair of centres
// (J2 = 0) is refused naming the file, whichever step finds it.
TEST(CompareProgram, AModelWithoutCentresIsRefusedNamingItsFile) {
    TempFolder folder;
    const std::string good = Integrate(folder, "good.rgp", {"--field", "two-centre", "--days", "0.0625", "--step", "300"});
    std::string zonal = ReadAll(std::string(PRAMUTIK_SOURCE_DIR) + "/tests/data/model_zonal_only.dat");
    // The 17 characters are the whole number with its sign. Only this value changes, so the rest
    // of the model stays readable and the run gets as far as the centres. If the number were not
    // in the file, replace would throw and the test would fail.
    zonal.replace(zonal.find("-484.165374886470"), 17, "0.0");
    const struct {
        const char* name;
        // A std::string, because the binary case holds zero bytes. It is built with its length of
        // 20; without that it would end at the first zero, after 7 bytes.
        std::string content;
        const char* message;
    } cases[] = {
        {"empty.dat", "", "empty.dat: the model file gives no positive mu and reference radius"},
        {"binary.dat", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0", 20),
         "binary.dat: the model file gives no positive mu and reference radius"},
        {"j2_zero.dat", zonal, "j2_zero.dat: the model's two centres: no real pair of centres: J2 is not positive"},
    };
    for (const auto& c : cases) {
        // Binary mode keeps the bytes as given, and the file is closed at the end of the
        // statement, before the run reads it.
        std::ofstream(folder / c.name, std::ios::binary) << c.content;
        ::testing::internal::CaptureStderr();
        const ToolRun run = RunCompare({"--model", folder / c.name, "--corrections", "none", good});
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(run.status, 1) << c.name;
        // Each expected message starts with the case's own file name, so a message that gave only
        // the reason would fail.
        EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
    }
}

} // namespace
