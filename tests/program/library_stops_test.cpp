// The batch program's stops for the failures that the orbit library reports:
// RunOrStop turns a pramutik::Error into the run-time stop with the number the
// program has always given for that failure (the program's side of the contract:
// the library itself only throws).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "pramutik/base/error.hpp"
#include "pramutik/base/text_input.hpp"
#include "program/run_model.hpp"
#include "program/run_state.hpp"
#include "program/run_time_stop.hpp"
#include "tests/pramutik/model/model_files.hpp"
#include "tests/support/temporary_folder.hpp"

namespace pramutik {

namespace {

// The errors are built by hand, so no open has to fail here. ENOENT stands twice because the errno
// alone does not settle the number: with the parent folder present it is file not found, with the
// parent missing too it is path not found.
TEST(LibraryStops, StopNumberOfEachError) {
    const std::string folder = NewTemporaryFolder();
    const struct {
        Error error;
        int stop;
    } cases[] = {
        {Error(ErrorCode::FileNotOpened, "", folder + "/missing.dat", 0, ENOENT), ErrorFileNotFound},
        {Error(ErrorCode::FileNotOpened, "", folder + "/no/such.dat", 0, ENOENT), ErrorPathNotFound},
        {Error(ErrorCode::FileNotOpened, "", folder, 0, EISDIR), ErrorAccessDenied},
        {Error(ErrorCode::FileNotOpened, "", "x", 0, EACCES), ErrorAccessDenied},
        {Error(ErrorCode::FileNotOpened, "", "x", 0, EMFILE), ErrorTooManyFiles},
        {Error(ErrorCode::FileNotRead, "", "x", 0, EIO), ErrorDiskRead},
        {Error(ErrorCode::MalformedFile, "", "x", 12), ErrorNumericFormat},
        {Error(ErrorCode::NotBound, ""), ErrorInvalidOperation},
        {Error(ErrorCode::NoTwoCentreSolution, ""), ErrorInvalidOperation},
    };
    // Several rows share a stop number, so the message names the error code and the file to tell
    // which row failed.
    for (const auto& k : cases)
        EXPECT_EQ(StopNumberOf(k.error), k.stop) << ErrorCodeName(k.error.code()) << " " << k.error.file();
}

TEST(LibraryStopsDeathTest, MalformedNumbersStopWith106) {
    const std::string name = NewTemporaryFolder() + "/input.txt";
    std::ofstream(name, std::ios::binary) << "2 0 0.1D+01\r\n3.0\r\n";
    // The stop ends the process, so the block runs in a child process. The empty pattern matches
    // whatever is on standard error, which leaves the exit status as the thing checked.
    EXPECT_EXIT(
        {
            TextFile file;
            RunOrStop([&] { OpenForReading(file, name); });
            RunOrStop([&] {
                // The two integers 2 and 0 have to be consumed first; the read then stands at
                // 0.1D+01, where the exponent letter D is expected to be refused.
                ReadInt(file);
                ReadInt(file);
                ReadReal(file);
            });
        },
        ::testing::ExitedWithCode(106), "");
    EXPECT_EXIT(
        {
            TextFile file;
            RunOrStop([&] { OpenForReading(file, name); });
            RunOrStop([&] {
                // Skipping the whole first line puts 3.0 in front of ReadInt.
                SkipLine(file);
                ReadInt(file);
            });
        },
        ::testing::ExitedWithCode(106), "")
        << "3.0 read as an integer";
}

// Here the errno comes from opens that really fail, so the path from the system call to the exit
// status is covered as well.
TEST(LibraryStopsDeathTest, OpenFailuresGiveTheirNumbers) {
    const std::string folder = NewTemporaryFolder();
    EXPECT_EXIT({ TextFile f; RunOrStop([&] { OpenForReading(f, folder + "/missing.dat"); }); }, ::testing::ExitedWithCode(2), "");
    EXPECT_EXIT({ TextFile f; RunOrStop([&] { OpenForReading(f, folder + "/no/such.dat"); }); }, ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT({ TextFile f; RunOrStop([&] { OpenForReading(f, folder); }); }, ::testing::ExitedWithCode(5), "")
        << "a folder is not a file";
}

// The path matters for ENOENT, and the last argument separates reading from writing: EIO gives 100
// with false and 101 with true.
TEST(OpenErrorNumbers, Mapping) {
    EXPECT_EQ(OpenErrorNumber(ENOENT, "/tmp/missing-file", false), 2);
    EXPECT_EQ(OpenErrorNumber(ENOENT, "/no-such-folder/x", false), 3);
    // A name without a slash lies in the current folder, which exists, so the file is what is
    // missing.
    EXPECT_EQ(OpenErrorNumber(ENOENT, "missing-here", false), 2);
    // A plain file used as a folder counts as a bad path, like a folder that is missing.
    EXPECT_EQ(OpenErrorNumber(ENOTDIR, "/etc/passwd/x", false), 3);
    EXPECT_EQ(OpenErrorNumber(EACCES, "x", true), 5);
    EXPECT_EQ(OpenErrorNumber(EMFILE, "x", false), 4);
    EXPECT_EQ(OpenErrorNumber(ENOSPC, "x", true), 101);
    EXPECT_EQ(OpenErrorNumber(EIO, "x", false), 100);
    EXPECT_EQ(OpenErrorNumber(EIO, "x", true), 101);
}

// A broken model file read as the batch program reads it: the error line on
// standard output (sent to standard error here, where the death test looks)
// and the number as exit status.
TEST(LibraryStopsDeathTest, BrokenModelFilesStopWithTheirNumbers) {
    // The degree -2 in negative.dat is a readable integer, yet it stops with the same number as
    // text that is no number.
    const struct {
        std::string path;
        int stop;
    } cases[] = {{SourcePath("tests/data/model_bad_number.dat"), ErrorNumericFormat},
                 {SourcePath("tests/data/model_order_above_degree.dat"), ErrorNumericFormat},
                 {WriteModelFile("negative.dat", {"    2    0  -484.165  0.0", "   -2    1  1.0  1.0"}),
                  ErrorNumericFormat},
                 {SourcePath("tests/data/no_such_model.dat"), ErrorFileNotFound}};
    for (const auto& k : cases) {
        // Three digits and the terminating null: stop 2 is printed as 002, while the exit status
        // stays 2.
        char number[4];
        std::snprintf(number, sizeof number, "%03d", k.stop);
        // The redirection happens in the child, before the model is read, so the test's own output
        // is untouched. The pattern fixes the number but accepts any address of two groups of four
        // hexadecimal digits.
        EXPECT_EXIT(
            {
                ::dup2(STDERR_FILENO, STDOUT_FILENO);
                RunState run;
                RunOrStop([&] { ReadRunModel(run, k.path); });
            },
            ::testing::ExitedWithCode(k.stop), std::string("Runtime error ") + number + " at [0-9A-F]{4}:[0-9A-F]{4}\\.")
            << k.path;
    }
}

} // namespace

} // namespace pramutik
