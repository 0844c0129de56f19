// The outputs layer: gnuplot's string constants against gnuplot itself, the
// PNG checks on a picture gnuplot draws, and outputs put in place all or none.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "pramutik/output/gnuplot.hpp"
#include "pramutik/output/output_files.hpp"
#include "pramutik/output/stop_signals.hpp"
#include "tests/support/temporary_folder.hpp"

namespace pramutik {

namespace {

std::string ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Texts that gnuplot would evaluate or cut short if they were quoted the
// usual way: commands in backquotes, a shell's $(...), a macro, both quotes,
// backslashes, line ends.
const std::vector<std::string> HostileTexts = {
    "plain text",
    "`touch marker_backquote`",
    "$(touch marker_dollar) and ${HOME}",
    "it's \"quoted\" 'twice'",
    "back\\slash at the end\\",
    "@macro and @",
    "two\nlines\nand a last one",
    "'",
    "\"",
    "",
};

bool MarkersIn(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind("marker", 0) == 0) return true;
    return false;
}

// Every text quoted for gnuplot comes back from gnuplot as it stands, and no
// command in it runs.
TEST(GnuplotStrings, EveryTextComesBackAsItStands) {
    TemporaryFolder folder("output");
    ScratchFolder scratch;
    std::string gp = "set print '-'\n";
    for (const std::string& text : HostileTexts) gp += "print " + Quoted(text) + " . '|end'\n";
    const std::string script = (scratch.path / "print.gp").string(), log = folder / "log.txt";
    std::ofstream(script) << gp;
    ASSERT_EQ(::chdir(folder.path.c_str()), 0); // where a command would leave its marker
    const int status = RunGnuplot(script, log);
    ASSERT_EQ(::chdir(PRAMUTIK_SOURCE_DIR), 0);
    ASSERT_EQ(status, 0) << ReadAll(log);
    std::string expected;
    for (const std::string& text : HostileTexts) expected += text + "|end\n";
    EXPECT_EQ(ReadAll(log), expected) << gp;
    EXPECT_FALSE(MarkersIn(folder.path));
    // Control characters other than the line end (NUL too) stand as '?'.
    EXPECT_EQ(Quoted(std::string("a\tb\rc\x7f\0d", 8)), "'a?b?c??d'");
}

// A PNG that gnuplot draws passes DrawWithGnuplot's check of its size; cut at
// any of a few places (a full disk), with a byte changed or with bytes after
// its end, it is no whole PNG, and a size other than the one asked for is an
// error that removes the file.
TEST(Png, OnlyAWholePngIsComplete) {
    TemporaryFolder folder("output");
    ScratchFolder scratch;
    const std::string png = folder / "p.png";
    const std::string gp = "set terminal pngcairo size 320,200\nset output " + Quoted(png) +
                           "\nplot sin(x) title " + Quoted("sin `touch marker`") + "\nset output\n";
    DrawWithGnuplot(scratch, gp, png, 320, 200);
    int w = 0, h = 0;
    ASSERT_TRUE(PngSize(png, w, h));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    ASSERT_TRUE(PngComplete(png));
    const std::string bytes = ReadAll(png);
    auto variant = [&](const std::string& content) {
        std::ofstream(folder / "v.png", std::ios::binary) << content;
        return PngComplete(folder / "v.png");
    };
    for (std::size_t cut : {std::size_t{8}, std::size_t{33}, std::size_t{1024}, bytes.size() - 1})
        EXPECT_FALSE(variant(bytes.substr(0, cut))) << "cut at " << cut;
    std::string changed = bytes;
    changed[bytes.size() / 2] ^= 0x10;
    EXPECT_FALSE(variant(changed));
    EXPECT_FALSE(variant(bytes + "x"));
    EXPECT_TRUE(variant(bytes));
    EXPECT_THROW(DrawWithGnuplot(scratch, gp, png, 321, 200), OutputError);
    EXPECT_FALSE(std::filesystem::exists(png));
}

// Outputs put in place together: when a rename fails, the output renamed
// before it is taken back, a file that was there before comes back as it
// was, and no temporary stays.
TEST(PendingOutputs, AFailedRenameTakesBackTheOutputsBeforeIt) {
    TemporaryFolder folder("output");
    std::ofstream(folder / "kept.csv") << "old\n";
    {
        PendingOutputs outputs;
        std::ofstream(outputs.Add(folder / "kept.csv")) << "new\n";
        std::ofstream(outputs.Add(folder / "made.csv")) << "new\n";
        std::ofstream(outputs.Add(folder / "p.png")) << "png\n";
        // A folder that takes the place of the last output meanwhile.
        ASSERT_EQ(::mkdir((folder / "p.png").c_str(), 0755), 0);
        std::ofstream(folder / "p.png/inside") << "x\n";
        EXPECT_THROW(outputs.Commit(), OutputError);
    }
    EXPECT_EQ(ReadAll(folder / "kept.csv"), "old\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "made.csv"));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"kept.csv", "p.png"}));
    EXPECT_THROW(PendingOutputs().Add(folder / "p.png"), OutputError) << "a folder is no output";
    EXPECT_THROW(PendingOutputs().Add(""), OutputError);
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// Outputs being written (a temporary beside its file, a scratch folder with a
// file in it) when SIGINT, SIGTERM or SIGHUP ends the process: the signal
// removes them and then ends the process as it would have, a file that was
// there before stays as it was; a signal that was ignored (nohup) changes
// nothing, and the outputs are put in place.
TEST(PendingOutputs, ASignalThatEndsTheRunLeavesNoTemporaries) {
    auto writeThenSignal = [](const std::string& folder, int signal, bool ignored) {
        ::setenv("TMPDIR", (folder + "/tmp").c_str(), 1);
        if (ignored) std::signal(signal, SIG_IGN);
        {
            PendingOutputs outputs;
            WriteOutput(outputs, folder + "/kept.csv", [](const std::string& t) { std::ofstream(t) << "new\n"; });
            WriteOutput(outputs, folder + "/made.png", [](const std::string& t) { std::ofstream(t) << "png\n"; });
            const ScratchFolder scratch;
            std::ofstream(scratch.path / "plot.gp") << "plot x\n";
            std::raise(signal);
            outputs.Commit();
        }
        std::exit(3);
    };
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(SignalName(signal));
        TemporaryFolder folder("output");
        ASSERT_EQ(::mkdir((folder / "tmp").c_str(), 0700), 0);
        std::ofstream(folder / "kept.csv") << "old\n";
        EXPECT_EXIT(writeThenSignal(folder.path, signal, false), ::testing::KilledBySignal(signal), "");
        EXPECT_EQ(Names(folder.path), (std::vector<std::string>{"kept.csv", "tmp"}));
        EXPECT_EQ(ReadAll(folder / "kept.csv"), "old\n");
        EXPECT_EXIT(writeThenSignal(folder.path, signal, true), ::testing::ExitedWithCode(3), "");
        EXPECT_EQ(Names(folder.path), (std::vector<std::string>{"kept.csv", "made.png", "tmp"}));
        EXPECT_EQ(ReadAll(folder / "kept.csv"), "new\n");
    }
}

// A signal while the outputs are renamed into place waits (SignalsDeferred,
// which Commit holds): the work in its scope is done, the pending output's
// temporary is still removed, and then the signal ends the process.
TEST(PendingOutputs, ASignalWhileDeferredTakesItsCourseAfterwards) {
    TemporaryFolder folder("output");
    auto deferThenSignal = [](const std::string& folder) {
        PendingOutputs outputs;
        WriteOutput(outputs, folder + "/late.csv", [](const std::string& t) { std::ofstream(t) << "late\n"; });
        {
            const SignalsDeferred deferred;
            std::raise(SIGTERM);
            std::ofstream(folder + "/done.txt") << "done\n";
        }
        std::exit(3);
    };
    EXPECT_EXIT(deferThenSignal(folder.path), ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(Names(folder.path), (std::vector<std::string>{"done.txt"}));
}

} // namespace

} // namespace pramutik
