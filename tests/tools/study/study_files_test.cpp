// The study's files under bad input and faults: names and texts that gnuplot
// must not evaluate, a full disk and a missing temporary folder under the map,
// results files that are devices, empty or locked by another run, shards of a
// grid with an orbit missing, of two grids, cut or headed wrongly, outputs
// that name one file twice, a report that reaches nobody, and orbits files
// with numbers beyond the double range.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "pramutik/base/error.hpp"
#include "tests/support/temporary_folder.hpp"
#include "pramutik/output/gnuplot.hpp"
#include "pramutik/output/output_files.hpp"
#include "tools/study/study_map.hpp"
#include "tools/study/study_orbits.hpp"
#include "tools/study/study_results.hpp"
#include "tools/study/study_tool.hpp"
#include "tests/tools/study/study_support.hpp"

namespace {

using namespace pramutik;
using namespace pramutik::testing;
namespace fs = std::filesystem;

const std::string ModelFile = std::string(PRAMUTIK_SOURCE_DIR) + "/data/jgm3.dat";

// A 2 x 2 grid in the zonal J2..J4 field over a quarter of a day at 300 s.
std::vector<std::string> Args(std::vector<std::string> extra, const std::string& i = "30:110:2") {
    std::vector<std::string> a = {"--model", ModelFile, "--field", "zonal", "--degree", "4", "--days", "0.25",
                                  "--step", "300", "--no-progress", "--hp", "400:1200:2", "--i", i};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
}



// The two shards of the grid (and of a grid of other inclinations), made once.
struct Shards {
    TemporaryFolder folder{"study_files"};
    std::string single = folder / "single.csv", s0 = folder / "s0.csv", s1 = folder / "s1.csv",
                other1 = folder / "other1.csv";
    Shards() {
        EXPECT_EQ(Study(Args({"--out", single})).status, 0);
        EXPECT_EQ(Study(Args({"--shard", "0/2", "--out", s0})).status, 0);
        EXPECT_EQ(Study(Args({"--shard", "1/2", "--out", s1})).status, 0);
        EXPECT_EQ(Study(Args({"--shard", "1/2", "--out", other1}, "40:120:2")).status, 0);
    }
};

const Shards& TheShards() {
    static const Shards shards;
    return shards;
}

// Every name and text below would run `touch` in gnuplot's working folder
// (this process's) were it evaluated.
const char* const Hostile[] = {"m`touch study_pwned_1`.png", "m$(touch study_pwned_2).png", "m\"q'.png",
                               "m'`touch study_pwned_3`'.png", "m\n`touch study_pwned_4`\n.png", "m@x.png"};

bool AnythingRan() {
    for (int k = 1; k <= 6; ++k)
        if (fs::exists("study_pwned_" + std::to_string(k))) return true;
    return false;
}

TEST(StudyMapText, NoFileNameOrTitleIsEvaluatedByGnuplot) {
    const Shards& s = TheShards();
    const ResultsTable table = ReadResultsCsv(s.single);
    TemporaryFolder folder("study_files");
    for (const char* name : Hostile) {
        const std::string file = folder / name;
        WriteStudyMap(table, file, std::string("title `touch study_pwned_5` $(touch study_pwned_6) '\"\n") + name);
        int w = 0, h = 0;
        EXPECT_TRUE(PngSize(file, w, h)) << name;
        EXPECT_EQ(w, MapWidth) << name;
        EXPECT_FALSE(AnythingRan()) << name;
    }
    // Through the merge, whose map title comes from the shards' files.
    const std::string out = folder / "r`touch study_pwned_1`.csv";
    const ToolRun r = Study({"merge", "--out", out, "--map", folder / "$(touch study_pwned_2).png", s.s0, s.s1});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(out), Slurp(s.single));
    EXPECT_TRUE(fs::exists(folder / "$(touch study_pwned_2).png"));
    EXPECT_FALSE(AnythingRan());
}

// Four orbits of a one-day study on a 2 x 2 grid: pericentre altitude 400 and
// 800 km, inclinations i[0] and i[1] (deg), every max |dr| of orbit k dr[k] (km).
ResultsTable TwoByTwo(const char* const i[2], const char* const dr[4]) {
    ResultsTable t;
    t.header = ResultsHeader(OrbitForm::Kepler, 1);
    const std::size_t columns = SplitCells(t.header).size();
    for (int k = 0; k < 4; ++k) {
        std::vector<std::string> c(columns, "");
        c[0] = std::to_string(k);
        for (int j = 1; j <= 6; ++j) c[static_cast<std::size_t>(j)] = "1";
        c[7] = k / 2 ? "400" : "800";
        c[8] = "0.001";
        c[9] = i[k % 2 ? 0 : 1];
        c[10] = "ok";
        for (std::size_t j = 13; j < columns - 2; ++j) c[j] = dr[k];
        std::string row = c[0];
        for (std::size_t j = 1; j < columns; ++j) row += "," + c[j];
        t.orbit.push_back(static_cast<std::size_t>(k));
        t.rows.push_back(row);
    }
    return t;
}

TEST(StudyMapText, TheColourScaleHasLabelsEnoughForANarrowRange) {
    // max |dr| from 0.3 to 0.9 km: within one decade.
    const char* const i[2] = {"30", "60"};
    const char* const dr[4] = {"0.3", "0.5", "0.7", "0.9"};
    const StudyMapPlot plot = MakeStudyMapPlot(TwoByTwo(i, dr), "a title", "map.dat", "map.png");
    const std::size_t at = plot.script.find("set cbtics (");
    ASSERT_NE(at, std::string::npos) << plot.script;
    const std::string tics = plot.script.substr(at, plot.script.find('\n', at) - at);
    EXPECT_GE(std::count(tics.begin(), tics.end(), ','), 3) << tics; // four labels or more
}

// The axes of an equally spaced grid carry round values (a step of 1, 2 or 5
// times a power of ten, 3 to 8 of them) at their places between the cells'
// centres, not the grid's own values (866.7, 1433 km for 300:2000:4).
TEST(StudyMapText, GridAxesAreLabelledAtRoundValues) {
    const char* const i[2] = {"10", "170"};
    const char* const dr[4] = {"0.5", "0.5", "0.5", "0.5"};
    const StudyMapPlot plot = MakeStudyMapPlot(TwoByTwo(i, dr), "a title", "map.dat", "map.png");
    const std::size_t at = plot.script.find("set ytics (");
    ASSERT_NE(at, std::string::npos) << plot.script;
    const std::string tics = plot.script.substr(at, plot.script.find('\n', at) - at);
    // 10 to 170 deg on indices 0 and 1: every 20 deg from 20 to 160, 20 deg at 0.0625.
    EXPECT_EQ(tics, "set ytics ('20' 0.0625, '40' 0.1875, '60' 0.3125, '80' 0.4375, '100' 0.5625, '120' 0.6875, "
                    "'140' 0.8125, '160' 0.9375)");
}

// A grid where one orbit has no fitted figures (its fit did not converge):
// the fitted panel still shows the other cells. gnuplot drops a whole image
// when rows of it are skipped as missing, so the empty cell must stay a cell.
TEST(StudyMapText, ACellWithoutFiguresLeavesTheRestOfItsPanel) {
    ResultsTable t;
    t.header = ResultsHeader(OrbitForm::Kepler, 1);
    const std::vector<std::string> names = SplitCells(t.header);
    const std::size_t columns = names.size();
    auto at = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    for (int k = 0; k < 4; ++k) {
        std::vector<std::string> c(columns, "");
        c[0] = std::to_string(k);
        for (int j = 1; j <= 6; ++j) c[static_cast<std::size_t>(j)] = "1";
        c[at("hp_km")] = k / 2 ? "400" : "800";
        c[at("e0")] = "0.001";
        c[at("i0_deg")] = k % 2 ? "30" : "60";
        c[at("status")] = "ok";
        for (const char* d : {"osc_d1_dr_km", "osc_d1_R_km", "osc_d1_T_km", "osc_d1_N_km"}) c[at(d)] = "0.5";
        if (k != 1)
            for (const char* d : {"fit_d1_dr_km", "fit_d1_R_km", "fit_d1_T_km", "fit_d1_N_km"}) c[at(d)] = "0.05";
        std::string row = c[0];
        for (std::size_t j = 1; j < columns; ++j) row += "," + c[j];
        t.orbit.push_back(static_cast<std::size_t>(k));
        t.rows.push_back(row);
    }
    TemporaryFolder folder("study_files");
    const std::string data = folder / "map.dat", png = folder / "map.png", script = folder / "map.gp",
                      log = folder / "gnuplot.log";
    const StudyMapPlot plot = MakeStudyMapPlot(t, "one cell without a fit", data, png);
    std::ofstream(data) << plot.data;
    std::ofstream(script) << plot.script;
    ASSERT_EQ(RunGnuplot(script, log), 0);
    std::ifstream in(log);
    const std::string messages((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(messages.find("Image grid"), std::string::npos) << messages;
    EXPECT_TRUE(PngComplete(png));
}

// A full disk: gnuplot's PNG cut at 4096 bytes (the file size limit of the
// process, with SIGXFSZ ignored, so that writes fail as on a full disk).
TEST(StudyMapFaults, ACutPngOrAFullDeviceIsAFailureAndLeavesNoFile) {
    const ResultsTable table = ReadResultsCsv(TheShards().single);
    TemporaryFolder folder("study_files");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool thrown = false;
    try {
        WriteStudyMap(table, folder / "cut.png", "cut");
    } catch (const OutputError&) {
        thrown = true;
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(thrown);
    EXPECT_FALSE(fs::exists(folder / "cut.png"));
    EXPECT_TRUE(fs::is_empty(folder.path)); // no temporary file left either

    EXPECT_THROW(WriteStudyMap(table, "/dev/full", "full"), OutputError);
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST(StudyMapFaults, AMissingTemporaryFolderIsAnOutputError) {
    const ResultsTable table = ReadResultsCsv(TheShards().single);
    TemporaryFolder folder("study_files");
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    setenv("TMPDIR", (folder / "missing").c_str(), 1);
    EXPECT_THROW(WriteStudyMap(table, folder / "m.png", "m"), OutputError);
    const ToolRun r = Study({"merge", "--out", folder / "m.csv", "--map", folder / "m.png", TheShards().s0,
                             TheShards().s1});
    if (old) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("temporary folder"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(folder / "m.png"));
}

// Merges refused with a message, before any output.
TEST(StudyMerge, RefusesIncompleteMixedMalformedAndSameFileInputs) {
    const Shards& s = TheShards();
    TemporaryFolder folder("study_files");
    const ResultsTable t1 = ReadResultsCsv(s.s1);
    // Shard 1 without its last orbit (3), without its first (1), cut in a row, cut at its end.
    Write(folder / "no_last.csv", t1.header + "\n" + t1.rows[0] + "\n");
    Write(folder / "no_first.csv", t1.header + "\n" + t1.rows[1] + "\n");
    Write(folder / "cut_row.csv", t1.header + "\n" + t1.rows[0].substr(0, 40) + "\n" + t1.rows[1] + "\n");
    Write(folder / "cut_end.csv", t1.header + "\n" + t1.rows[0] + "\n" + t1.rows[1].substr(0, 40));
    Write(folder / "no_status.csv", "orbit,osc_d1_dr_km\n1,0.5\n3,0.5\n");
    const std::string header = t1.header, row = t1.rows[0];
    Write(folder / "short_header.csv", header.substr(0, header.rfind(',')) + "\n" + row.substr(0, row.rfind(',')) +
                                           "\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    const std::string out = folder / "m.csv";
    const Case cases[] = {
        {{"--out", out, s.s0, folder / "no_last.csv"}, 1, "orbit 3"},
        {{"--out", out, s.s0, folder / "no_first.csv"}, 1, "orbit 1"},
        {{"--out", out, s.s0, s.other1}, 1, "grid"},
        {{"--out", out, s.s0, folder / "cut_row.csv"}, 1, "cut_row.csv:2: malformed row"},
        {{"--out", out, s.s0, folder / "cut_end.csv"}, 1, "cut_end.csv:3"},
        {{"--out", out, s.s0, folder / "no_status.csv"}, 1, "no_status.csv:1"},
        {{"--out", out, s.s0, folder / "short_header.csv"}, 1, "short_header.csv:1"},
        {{"--out", out, "--map", out, s.s0, s.s1}, 2, "same file"},
        {{"--out", "same_merged.csv", "--map", "./same_merged.csv", s.s0, s.s1}, 2, "same file"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"merge"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun r = Study(args);
        EXPECT_EQ(r.status, c.status) << c.says << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out)) << c.says;
        EXPECT_FALSE(fs::exists("same_merged.csv")) << c.says;
        EXPECT_TRUE(r.out.empty()) << c.says << ": " << r.out;
    }
    // A device as a shard, or as the orbits file, is refused at once (/dev/zero was read without end).
    const ToolRun zero = Study({"merge", "--out", out, s.s0, "/dev/zero"});
    EXPECT_EQ(zero.status, 1);
    EXPECT_NE(zero.err.find("/dev/zero: not a regular file"), std::string::npos) << zero.err;
    EXPECT_THROW(ReadOrbitsFile("/dev/zero"), Error);
    // A merge into a pipe is refused; the pipe is not replaced by a file.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    const ToolRun r = Study({"merge", "--out", folder / "pipe", s.s0, s.s1});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_fifo(folder / "pipe"));
}

TEST(StudyResultsFile, DevicesAreRefusedAndAnEmptyFileStartsAfresh) {
    const Shards& s = TheShards();
    TemporaryFolder folder("study_files");
    for (const char* device : {"/dev/full", "/dev/null"}) {
        const ToolRun r = Study(Args({"--out", device}));
        EXPECT_EQ(r.status, 1) << device;
        EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("remove the file"), std::string::npos) << r.err;
    }
    Write(folder / "empty.csv", "");
    EXPECT_EQ(Study(Args({"--out", folder / "empty.csv"})).status, 0);
    EXPECT_EQ(Slurp(folder / "empty.csv"), Slurp(s.single));
}

TEST(StudyResultsFile, ASecondRunOnALockedFileRefusesAndLeavesItAlone) {
    TemporaryFolder folder("study_files");
    const std::string file = folder / "r.csv";
    // A first run, stopped after one row, holds the file; its lock stands for a run in progress.
    Write(file, Slurp(TheShards().single).substr(0, Slurp(TheShards().single).find('\n') + 1));
    const int held = ::open(file.c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const std::string before = Slurp(file);
    const ToolRun r = Study(Args({"--out", file}));
    ::close(held);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("another study"), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(file), before);
    // Once the first run has ended, the file is resumed.
    EXPECT_EQ(Study(Args({"--out", file})).status, 0);
    EXPECT_EQ(Slurp(file), Slurp(TheShards().single));
}

TEST(StudyCommandLine, RefusesABackwardStepAndOutputsThatNameOneFile) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const Case cases[] = {
        {{"--step", "-60"}, "--step"},
        {{"--step", "0"}, "--step"},
        {{"--out", "same_r.csv", "--map", "./same_r.csv"}, "overwrite"},
        {{"--out", "./same_r.csv", "--map", "same_x/../same_r.csv"}, "overwrite"},
    };
    for (const Case& c : cases) {
        StudyOptions o;
        std::string message;
        EXPECT_FALSE(ParseStudyOptions(Args(c.args), o, message)) << c.says;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

// An empty or foreign model file is refused by its name, not as a model
// without two centres.
TEST(StudyModel, AnEmptyOrBinaryModelIsNamed) {
    TemporaryFolder folder("study_model");
    const std::string empty = folder.path + "/empty.dat", binary = folder.path + "/binary.dat";
    Write(empty, "");
    Write(binary, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18));
    for (const std::string& model : {empty, binary}) {
        std::vector<std::string> args = Args({"--out", folder.path + "/r.csv"});
        args[1] = model; // in place of the shipped model
        const ToolRun r = Study(args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(model), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(folder.path + "/r.csv"));
    }
}

// Standard output on a full device: the report reached nobody.
TEST(StudyReport, AReportThatCannotBeWrittenIsAFailure) {
    const Shards& s = TheShards();
    TemporaryFolder folder("study_files");
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO), full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    ::dup2(full, STDOUT_FILENO);
    ::testing::internal::CaptureStderr();
    const int merged = RunStudyTool({"merge", "--out", folder / "m.csv", s.s0, s.s1});
    std::clearerr(stdout);
    const int run = RunStudyTool(Args({"--out", folder / "r.csv"}));
    const std::string err = ::testing::internal::GetCapturedStderr();
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(full);
    std::clearerr(stdout);
    EXPECT_EQ(merged, 1);
    EXPECT_EQ(run, 1);
    EXPECT_NE(err.find("standard output"), std::string::npos) << err;
}

TEST(StudyOrbitsFile, NumbersBeyondTheDoubleRangeHexAndBadInclinationsAreRefusedAtTheirLine) {
    TemporaryFolder folder("study_files");
    const std::string good = "7000,0.01,50,30,40,50\n";
    const char* bad[] = {"7000,0.01,50,30,40,1e400\n", "1e400,0.01,50,30,40,50\n", "0x1p13,0.01,50,30,40,50\n",
                         "7000,0.01,1e400,30,40,50\n", "7000,0.01,200,30,40,50\n", "7000,0.01,-5,30,40,50\n",
                         "7000,0.01,50,inf,40,50\n", "7000,0.01,50,30,40,nan\n"};
    for (const char* line : bad) {
        const std::string file = folder / "orbits.csv";
        Write(file, std::string(KeplerOrbitsHeader) + "\n" + good + line);
        try {
            ReadOrbitsFile(file);
            ADD_FAILURE() << "accepted " << line;
        } catch (const Error& e) {
            EXPECT_EQ(e.line(), 3) << line << e.what();
        }
    }
    // A state of 1e400 km is beyond the double range as well.
    Write(folder / "states.csv", std::string(StateOrbitsHeader) + "\n7000,0,0,0,7.5,1\n7000,0,0,0,1e400,1\n");
    EXPECT_THROW(ReadOrbitsFile(folder / "states.csv"), Error);
}

} // namespace
