// compare's outputs under hostile names and faults: texts from the trajectory
// and file names reach gnuplot only as literal strings, an output named by a
// device or a link is written through it (never renamed over it), two names of
// one output are one file, and a failed write (a full device, a full disk, a
// closed standard output) ends the run with status 1 and leaves no output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/tools/compare/compare_fixtures.hpp"
#include "pramutik/report/report.hpp"

using namespace compare_test;

namespace {

bool MarkersIn(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind("marker", 0) == 0) return true;
    return false;
}

int ExitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// An OEM whose OBJECT_NAME and force model carry commands, drawn under a file
// name that carries one too: the plot is made, its title holds the texts, and
// nothing runs.
TEST(CompareOutputs, TextsOfATrajectoryAndFileNamesRunNothing) {
    TempFolder folder;
    const std::string rgp = Integrate(folder, "t.rgp",
                                      {"--field", "zonal", "--degree", "4", "--days", "0.0625", "--step", "300",
                                       "--object-name", "SAT `touch marker_1` $(touch marker_2) \"q\" 's' @m"},
                                      true);
    std::string oem = ReadAll(rgp + ".oem");
    const std::size_t at = oem.find("COMMENT force model:");
    ASSERT_NE(at, std::string::npos);
    oem.replace(at, oem.find('\n', at) - at, "COMMENT force model: `touch marker_3` \"a\\\" 'b");
    const std::string named = folder / "it's `touch marker_4`\n.oem";
    std::ofstream(named) << oem;
    const std::string png = folder / "p`touch marker_5`$(touch marker_6)'.png";
    ASSERT_EQ(::chdir(folder.path.c_str()), 0);
    const ToolRun run = RunCompare({"--model", ModelFile, "--corrections", "none", "--plot", png, named});
    ASSERT_EQ(::chdir(PRAMUTIK_SOURCE_DIR), 0);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(PngComplete(png));
    EXPECT_FALSE(MarkersIn(folder.path));
}

// A device is written into and stays a device; /dev/full gives status 1 and
// "cannot write", with nothing else left behind. A link stays a link, its
// target (made anew when it did not exist) holding the output. The devices
// are named through links in the test's folder: code that renamed over the
// name would replace a link there, not a device of the machine.
TEST(CompareOutputs, DevicesAndLinksAreWrittenThroughNeverReplaced) {
    TempFolder folder;
    const std::string rgp =
        Integrate(folder, "t.rgp", {"--field", "two-centre", "--days", "0.0625", "--step", "300"});
    ASSERT_EQ(::symlink("/dev/full", (folder / "full").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", (folder / "null").c_str()), 0);
    ::testing::internal::CaptureStderr();
    const ToolRun full = RunCompare({"--model", ModelFile, "--corrections", "none", "--csv", folder / "a.csv", "--plot", folder / "full", rgp});
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(err.find(folder / "full: cannot write the output: No space left on device"), std::string::npos) << err;
    EXPECT_EQ(full.out.find("wrote"), std::string::npos) << full.out;
    EXPECT_FALSE(std::filesystem::exists(folder / "a.csv"));

    const ToolRun null = RunCompare({"--model", ModelFile, "--corrections", "none", "--csv", folder / "null", rgp});
    EXPECT_EQ(null.status, 0);
    for (const char* device : {"full", "null"}) {
        EXPECT_TRUE(std::filesystem::is_symlink(folder / device)) << device;
        EXPECT_TRUE(std::filesystem::is_character_file(folder / device)) << device;
    }

    std::ofstream(folder / "old.csv") << "old\n";
    ASSERT_EQ(::symlink("old.csv", (folder / "to_old.csv").c_str()), 0);
    ASSERT_EQ(::symlink("sub/new.png", (folder / "to_new.png").c_str()), 0); // a link to a file not yet made
    ASSERT_EQ(::mkdir((folder / "sub").c_str(), 0755), 0);
    const ToolRun links = RunCompare({"--model", ModelFile, "--corrections", "none", "--csv", folder / "to_old.csv", "--plot", folder / "to_new.png", rgp});
    ASSERT_EQ(links.status, 0) << links.out;
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "to_old.csv"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "to_new.png"));
    EXPECT_EQ(ReadAll(folder / "old.csv").rfind("t_s,osc_dr_km,", 0), 0u);
    EXPECT_TRUE(PngComplete(folder / "sub/new.png"));
    for (const std::string& dir : {folder.path, folder / "sub"})
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
}

// Two names of one output, relative, through "./" or a link to a file not yet
// made, are refused before anything is written.
TEST(CompareOutputs, OneOutputUnderTwoNamesIsRefused) {
    TempFolder folder;
    const std::string rgp =
        Integrate(folder, "t.rgp", {"--field", "two-centre", "--days", "0.0625", "--step", "300"});
    ASSERT_EQ(::symlink("x", (folder / "to_x").c_str()), 0);
    ASSERT_EQ(::chdir(folder.path.c_str()), 0);
    for (const char* second : {"./x", "to_x", "../" /* the folder's own name follows */}) {
        std::string name = second;
        if (name == "../") name += std::filesystem::path(folder.path).filename().string() + "/x";
        ::testing::internal::CaptureStderr();
        const ToolRun run = RunCompare({"--model", ModelFile, "--corrections", "none", "--csv", "x", "--plot", name, rgp});
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(run.status, 2) << name;
        EXPECT_NE(err.find("name the same file"), std::string::npos) << name << ": " << err;
    }
    ASSERT_EQ(::chdir(PRAMUTIK_SOURCE_DIR), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "x"));
}

// compare's own plot is a whole PNG (the checks of PngComplete itself are the
// output layer's tests).
TEST(CompareOutputs, ThePlotIsAWholePng) {
    TempFolder folder;
    const std::string rgp =
        Integrate(folder, "t.rgp", {"--field", "two-centre", "--days", "0.0625", "--step", "300"});
    const std::string png = folder / "p.png";
    ASSERT_EQ(RunCompare({"--model", ModelFile, "--corrections", "none", "--plot", png, rgp}).status, 0);
    EXPECT_TRUE(PngComplete(png));
}

// The program as a process: a standard output that cannot be written (a full
// device) gives status 1 and leaves no output; a CSV to /dev/stdout goes into
// standard output at its place; a disk that fills while gnuplot
// writes (a file size limit, its signal ignored, so that writes fail as on a
// full disk) gives status 1, names the plot, and leaves no part of it.
TEST(CompareOutputs, FullStandardOutputOrFullDiskEndsWithStatusOne) {
    TempFolder folder;
    const std::string rgp =
        Integrate(folder, "t.rgp", {"--field", "two-centre", "--days", "0.0625", "--step", "300"});
    const std::string program = std::string(COMPARE_PROGRAM) + " --model " + ModelFile + " --corrections none";
    const std::string err = folder / "err.txt";
    EXPECT_EQ(ExitStatus(std::system((program + " --csv " + (folder / "a.csv") + " " + rgp + " > /dev/full 2> " + err).c_str())), 1);
    EXPECT_NE(ReadAll(err).find("cannot write the report to standard output"), std::string::npos) << ReadAll(err);
    EXPECT_FALSE(std::filesystem::exists(folder / "a.csv"));
    EXPECT_EQ(ExitStatus(std::system((program + " --help > /dev/full").c_str())), 1);

    // /dev/stdout is standard output itself, a file here: the CSV follows the
    // report in it, and the last line follows the CSV.
    const std::string out = folder / "out.txt";
    EXPECT_EQ(ExitStatus(std::system((program + " --csv /dev/stdout " + rgp + " > " + out).c_str())), 0);
    const std::string text = ReadAll(out);
    const std::size_t table = text.find("  all "), csv = text.find("\nt_s,osc_dr_km,"),
                      wrote = text.find("compare: wrote /dev/stdout (19 records)\n");
    EXPECT_TRUE(table < csv && csv < wrote && wrote != std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin() + csv + 1, text.begin() + wrote, '\n'), 1 + 19) << text;
    EXPECT_FALSE(std::filesystem::exists(folder / "a.csv"));

    const std::string limited = "ulimit -f 64; trap '' XFSZ; exec " + program + " --plot " + (folder / "p.png") + " " +
                                rgp + " > /dev/null 2> " + err;
    EXPECT_EQ(ExitStatus(std::system(limited.c_str())), 1);
    EXPECT_NE(ReadAll(err).find(folder / "p.png: gnuplot wrote no whole PNG"), std::string::npos) << ReadAll(err);
    for (const auto& entry : std::filesystem::directory_iterator(folder.path))
        EXPECT_EQ(entry.path().string().find("p.png"), std::string::npos) << entry.path();
}

} // namespace
