// The files of a run: a refused or failed run leaves none behind, a run whose
// integration stops keeps a results file that says it is incomplete, no two
// names of one file are taken for two files, and every OEM field keeps its form.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tools/integrate/integrate_tool.hpp"
#include "tests/tools/integrate/results_reading.hpp"

extern char** environ;

namespace pramutik {

namespace {

const std::string ModelFile = std::string(PRAMUTIK_SOURCE_DIR) + "/data/jgm3.dat";

// A short run in the exact two-centre field (a fraction of a second).
std::vector<std::string> ShortRun(const std::string& rgp) {
    return {"--model", ModelFile, "--field", "two-centre", "--days", "0.125", "--output", rgp};
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

} // namespace

// An OEM that cannot be created or written ends the run with status 1 and no
// results file; a device in the place of an output is written to but never
// removed.
TEST(OutputFiles, RefusedOrFailedRunsLeaveNoOutput) {
    TempFolder folder;
    const std::string rgp = folder / "run.rgp";
    const std::string oem = folder / "run.oem";
    const struct {
        const char* why;
        std::vector<std::string> extra;
    } cases[] = {
        {"OEM in a missing folder", {"--oem", folder / "no/such/run.oem"}},
        {"OEM on a full disk", {"--oem", "/dev/full"}},
        {"results on a full disk", {"--output", "/dev/full", "--oem", oem}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = ShortRun(rgp);
        if (c.extra[0] == "--output") args.resize(args.size() - 2);
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunIntegrateTool(args), 1) << c.why;
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(fs::exists(rgp)) << c.why << ": " << message;
        EXPECT_FALSE(fs::exists(oem)) << c.why << ": " << message;
    }
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// A trajectory whose pericentre, 0.06 km above the surface, is pulled under it
// by J2: the results file keeps the states up to the last output time before
// the fall and ends with a line that says it is incomplete; the message says so
// too, and the OEM (whose STOP_TIME would be false) is removed.
TEST(OutputFiles, StoppedIntegrationLeavesAResultsFileThatSaysItIsIncomplete) {
    TempFolder folder;
    const std::string rgp = folder / "fall.rgp";
    const std::string oem = folder / "fall.oem";
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunIntegrateTool({"--model", ModelFile, "--field", "zonal", "--degree", "2", "--kepler", "7000",
                                "0.0888", "60", "0", "0", "180", "--days", "0.25", "--output", rgp, "--oem", oem}),
              1);
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("fell below the reference radius"), std::string::npos) << message;
    EXPECT_NE(message.find("is incomplete"), std::string::npos) << message;
    EXPECT_NE(message.find("OEM file was removed"), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(oem));
    const std::vector<std::string> lines = Lines(ReadAll(rgp));
    ASSERT_GT(lines.size(), 13u);
    EXPECT_EQ(lines.back().rfind("the integration stopped at t = ", 0), 0u) << lines.back();
    EXPECT_NE(lines.back().find("this file is incomplete"), std::string::npos) << lines.back();
    EXPECT_EQ((lines.size() - 11) % 3, 0u) << "whole records before the note";
}

// The results file and the OEM are compared with the model file and with each
// other as files: a "./", a symbolic link or a hard link is the same file, and
// two names of a file not yet made are the same when their folders are.
TEST(OutputFiles, OneFileUnderTwoNamesIsRefused) {
    TempFolder folder;
    const std::string model = folder / "jgm3.dat";
    fs::copy_file(ModelFile, model);
    ASSERT_EQ(::symlink(model.c_str(), (folder / "soft.dat").c_str()), 0);
    ASSERT_EQ(::link(model.c_str(), (folder / "hard.dat").c_str()), 0);
    ASSERT_EQ(::mkdir((folder / "sub").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("c.rgp", (folder / "to_c.oem").c_str()), 0); // c.rgp is not made yet
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--output", folder.path + "/./jgm3.dat"}, "overwrite the model file"},
        {{"--output", folder / "soft.dat"}, "overwrite the model file"},
        {{"--output", folder / "hard.dat"}, "overwrite the model file"},
        {{"--output", folder / "sub/../jgm3.dat"}, "overwrite the model file"},
        {{"--output", folder / "a.rgp", "--oem", folder.path + "/./a.rgp"}, "file of its own"},
        {{"--output", folder / "a.rgp", "--oem", folder / "sub/../a.rgp"}, "file of its own"},
        {{"--output", folder / "b.rgp", "--oem", folder / "hard.dat"}, "file of its own"},
        {{"--output", folder / "c.rgp", "--oem", folder / "to_c.oem"}, "file of its own"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--model", model};
        args.insert(args.end(), c.args.begin(), c.args.end());
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunIntegrateTool(args), 2) << c.args[1];
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find(c.says), std::string::npos) << c.args[1] << ": " << message;
    }
    EXPECT_EQ(ReadAll(model), ReadAll(ModelFile)) << "the model is untouched";
    EXPECT_FALSE(fs::exists(folder / "a.rgp"));
    EXPECT_FALSE(fs::exists(folder / "c.rgp"));
}

// A real epoch lies in the years 1960 to 2100 (UTC and the ephemerides), and an OEM value is one line.
TEST(OutputFiles, OemFieldsOutOfFormAreRefused) {
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--epoch", "2100-12-31T00:00:00", "--days", "2"}, "years 1960 to 2100"},
        {{"--epoch", "1960-01-02T00:00:00", "--time-scale", "TT", "--start", "-172800"}, "years 1960 to 2100"},
        {{"--epoch", "0000-06-01T00:00:00"}, "--epoch"},
        {{"--object-name", "SAT\nMETA_STOP"}, "--object-name: control characters"},
        {{"--object-name", "SAT\r"}, "--object-name: control characters"},
        {{"--object-id", "ID\x7f"}, "--object-id: control characters"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--oem", "a.oem"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        IntegrationOptions o;
        std::string message;
        EXPECT_FALSE(ParseIntegrationOptions(args, o, message)) << c.args[1];
        EXPECT_NE(message.find(c.says), std::string::npos) << c.args[1] << ": " << message;
    }
    IntegrationOptions o;
    std::string message;
    EXPECT_TRUE(ParseIntegrationOptions({"--oem", "a.oem", "--epoch", "2100-12-24T00:00:00", "--days", "7"}, o, message))
        << message;
}

// A model file whose name holds a line end and the marker text: the preamble
// keeps its ten lines and the batch reader finds every record after them.
TEST(OutputFiles, ModelFileNameCannotSplitOrEndThePreamble) {
    TempFolder folder;
    const std::string model = folder / "step by step numeric\nmodel.dat";
    fs::copy_file(ModelFile, model);
    const std::string rgp = folder / "named.rgp";
    std::vector<std::string> args = ShortRun(rgp);
    args[1] = model;
    ASSERT_EQ(RunIntegrateTool(args), 0);
    int preamble = 0;
    const std::vector<Record> records = ReadWithTheSystemReader(rgp, preamble);
    EXPECT_EQ(preamble, 10);
    EXPECT_EQ(records.size(), 181u);
}

// A model whose J2 gives no pair of centres is refused naming the file, as
// the readers' own faults are.
TEST(OutputFiles, AModelWithoutCentresIsRefusedNamingItsFile) {
    TempFolder folder;
    std::string zonal = ReadAll(std::string(PRAMUTIK_SOURCE_DIR) + "/tests/data/model_zonal_only.dat");
    zonal.replace(zonal.find("-484.165374886470"), 17, "0.0");
    const std::string model = folder / "j2_zero.dat";
    std::ofstream(model) << zonal;
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunIntegrateTool({"--model", model, "--field", "two-centre", "--days", "0.125", "--output",
                                folder / "run.rgp"}),
              1);
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("the model file '" + model + "': no real pair of centres"), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(folder / "run.rgp"));
}

// The program as a process, for what only a process shows: its exit status
// with standard output on a full device, and a signal in the middle of a run.
namespace {

int ExitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

} // namespace

// A report that reaches nobody is a failure (exit 1), though the files are
// whole; the message says both.
TEST(OutputFiles, StandardOutputOnAFullDeviceEndsWithStatusOne) {
    TempFolder folder;
    const std::string rgp = folder / "run.rgp";
    const std::string command = std::string(INTEGRATE_PROGRAM) + " --model " + ModelFile +
                                " --field two-centre --days 0.125 --output " + rgp + " > /dev/full 2> " +
                                (folder / "err.txt");
    EXPECT_EQ(ExitStatus(std::system(command.c_str())), 1);
    const std::string err = ReadAll(folder / "err.txt");
    EXPECT_NE(err.find("cannot write the report to standard output"), std::string::npos) << err;
    EXPECT_NE(err.find("the files are complete"), std::string::npos) << err;
    int preamble = 0;
    EXPECT_EQ(ReadWithTheSystemReader(rgp, preamble).size(), 181u);
    EXPECT_EQ(ExitStatus(std::system((std::string(INTEGRATE_PROGRAM) + " --help > /dev/full").c_str())), 1);
}

// SIGINT in the middle of a 200-day run ends it as a stopped integration
// does: status 128 + 2, a results file whose last line says it is incomplete
// after the states up to there, no OEM (its STOP_TIME would be false).
TEST(OutputFiles, InterruptedRunMarksTheResultsFileIncompleteAndRemovesTheOem) {
    TempFolder folder;
    const std::string rgp = folder / "run.rgp", oem = folder / "run.oem";
    std::vector<std::string> args = {INTEGRATE_PROGRAM, "--model", ModelFile, "--days", "200", "--output", rgp,
                                     "--oem", oem};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (folder / "err.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Once the OEM holds states, the integration is under way.
    for (int k = 0; k < 200 && !(fs::exists(oem) && fs::file_size(oem) > 4000); ++k) ::usleep(10000);
    ASSERT_EQ(::kill(pid, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const std::string err = ReadAll(folder / "err.txt");
    EXPECT_EQ(ExitStatus(status), 128 + SIGINT) << err;
    EXPECT_NE(err.find("interrupted by SIGINT"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(oem));
    const std::vector<std::string> lines = Lines(ReadAll(rgp));
    ASSERT_GT(lines.size(), 14u);
    EXPECT_NE(lines.back().find("interrupted by SIGINT; this file is incomplete"), std::string::npos) << lines.back();
    EXPECT_EQ((lines.size() - 11) % 3, 0u) << "whole records before the note";
    // The note names the time of the last record, well before the end.
    const extended last = std::strtold(lines[lines.size() - 4].c_str(), nullptr);
    char shown[64];
    std::snprintf(shown, sizeof shown, "its last state is at t = %.15Lg s", last);
    EXPECT_NE(lines.back().find(shown), std::string::npos) << lines.back();
    EXPECT_GT(last, 0);
    EXPECT_LT(last, 200 * 86400.0L);
}

// The help names the options that the settings' reader takes.
TEST(IntegrateHelp, NamesTheOptions) {
    for (const char* option : {"--field", "--degree", "--kepler", "--state", "--oem", "--output"})
        EXPECT_NE(HelpText().find(option), std::string::npos) << option;
}

} // namespace pramutik
