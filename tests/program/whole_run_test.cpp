// Whole runs of the batch program in temporary folders: the order of the
// protocol's sections, the run-time stops with their numbers and exit status,
// the protocol's fallback to the null device, and reproducibility with a seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "pramutik/base/version.hpp"
#include "tests/support/temporary_folder.hpp"

namespace pramutik {

namespace {

struct RunResult {
    int status = -1;    // exit status, or -1 when not exited normally
    std::string output; // standard output
    std::string error;  // standard error
};

// Runs a program in `folder` with standard output and error to files; `addressSpace`
// (bytes, 0 for none) limits the program's virtual memory.
RunResult RunIn(const std::string& folder, const std::vector<std::string>& argv, rlim_t addressSpace = 0) {
    std::string outName = folder + "/../stdout-" + std::to_string(::getpid()) + ".txt";
    std::string errName = folder + "/../stderr-" + std::to_string(::getpid()) + ".txt";
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        int fd = ::open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, STDOUT_FILENO);
        int errFd = ::open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(errFd, STDERR_FILENO);
        if (addressSpace != 0) {
            struct rlimit limit{addressSpace, addressSpace};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    RunResult result;
    if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    for (auto [name, text] : {std::pair{&outName, &result.output}, std::pair{&errName, &result.error}}) {
        std::ifstream in(*name, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        *text = content.str();
        ::unlink(name->c_str());
    }
    return result;
}

std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void CopyFile(const std::string& from, const std::string& to) {
    std::ofstream(to, std::ios::binary) << ReadFile(from);
}

// A fresh folder inside a fresh parent (the parent takes the captured output).
std::string NewRunFolder() {
    std::string folder = NewTemporaryFolder() + "/run";
    ::mkdir(folder.c_str(), 0755);
    return folder;
}

const std::string ShippedModel = std::string(PRAMUTIK_SOURCE_DIR) + "/data/jgm3.dat";

// A results file of two records of a circular orbit at 1.1 Earth radii and
// 51.2 degrees, one day apart: enough for the third experiment to run through.
void WriteSmallResults(const std::string& folder) {
    std::ofstream out(folder + "/pramutik.rgp", std::ios::binary);
    out << "test results\r\nstep by step numeric integration\r\n";
    const char* records[] = {
        "0\r\n7016.0 0.0 0.0\r\n0.0 4.7176 5.8695\r\n",
        "86400\r\n7016.0 0.0 0.0\r\n0.0 4.7176 5.8695\r\n",
    };
    for (const char* r : records) out << r;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
}

const std::regex StopLine(R"(Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n)");

TEST(WholeRun, MissingModelStopsWith002AndAnEmptyProtocol) {
    std::string folder = NewRunFolder();
    RunResult run = RunIn(folder, {PRAMUTIK_BINARY});
    EXPECT_EQ(run.status, 2);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(run.output, m, StopLine)) << run.output;
    EXPECT_EQ(m[1], "002");
    struct stat st;
    ASSERT_EQ(::stat((folder + "/pramutik.prt").c_str(), &st), 0) << "the protocol was created";
    EXPECT_EQ(st.st_size, 0);
}

TEST(WholeRun, FixedSeedRunHasAllSectionsAndIsReproducible) {
    std::string folder = NewRunFolder();
    CopyFile(ShippedModel, folder + "/jgm3.dat");
    WriteSmallResults(folder);
    RunResult first = RunIn(folder, {PRAMUTIK_SEEDED, "12345"});
    ASSERT_EQ(first.status, 0) << first.output;
    std::string protocolText = ReadFile(folder + "/pramutik.prt");
    RunResult second = RunIn(folder, {PRAMUTIK_SEEDED, "12345"});
    ASSERT_EQ(second.status, 0);
    EXPECT_EQ(first.output, second.output);
    EXPECT_EQ(protocolText, ReadFile(folder + "/pramutik.prt"));
    RunResult other = RunIn(folder, {PRAMUTIK_SEEDED, "54321"});
    EXPECT_NE(first.output, other.output) << "another seed draws other angles";

    std::vector<std::string> lines = Lines(protocolText);
    auto find = [&](const std::string& text, std::size_t from = 0) {
        for (std::size_t i = from; i < lines.size(); ++i)
            if (lines[i] == text) return i;
        return lines.size();
    };
    ASSERT_EQ(lines.front(), "model from the file  jgm3.dat");
    std::size_t roundTrip = find("  from Eiler elements to DesCart coordinates");
    ASSERT_LT(roundTrip, lines.size());
    EXPECT_EQ(lines[roundTrip - 1], "") << "an empty line before the first experiment";
    EXPECT_EQ(lines[roundTrip + 1], "  and at the same moment");
    EXPECT_EQ(lines[roundTrip + 2], "  from DesCart coordinates to Eiler elements");
    std::size_t forward = find("  forward and backward with time", roundTrip);
    ASSERT_LT(forward, lines.size());
    EXPECT_EQ(lines[forward - 1], "");
    std::size_t compare = find("  a simple try", forward);
    ASSERT_LT(compare, lines.size());
    EXPECT_EQ(lines[compare - 1], "");
    EXPECT_EQ(lines[compare + 1], "    to compare with the numerical integration");

    int variantsRoundTrip = 0, variantsForward = 0, tableRows = 0;
    for (std::size_t i = roundTrip; i < forward; ++i)
        if (lines[i].rfind("variant", 0) == 0) ++variantsRoundTrip;
    const std::regex row(R"( *\d+\.\d( +-?\d+\.\d{16}){3})");
    for (std::size_t i = forward; i < compare; ++i) {
        if (lines[i].rfind("variant", 0) == 0) ++variantsForward;
        if (std::regex_match(lines[i], row)) ++tableRows;
    }
    EXPECT_EQ(variantsRoundTrip, 6);
    EXPECT_EQ(variantsForward, 6);
    EXPECT_EQ(tableRows, 6 * 7);
    EXPECT_EQ(lines.back().substr(0, 6), "   1.0") << "the daily maximum of day 1 ends the protocol";

    // Console: the short model report, 6 lines per round-trip variant, 7 per
    // forward-and-backward variant.
    std::vector<std::string> console = Lines(first.output);
    int positions = 0, velocities = 0, steps = 0;
    for (const std::string& line : console) {
        if (line.rfind("position", 0) == 0) ++positions;
        if (line.rfind("velosity", 0) == 0) ++velocities;
        if (line.rfind(" pos", 0) == 0) ++steps;
    }
    EXPECT_EQ(positions, 18);
    EXPECT_EQ(velocities, 18);
    EXPECT_EQ(steps, 42);
}

TEST(WholeRun, ProtocolThatCannotBeCreatedFallsBackToTheNullDevice) {
    std::string normal = NewRunFolder();
    CopyFile(ShippedModel, normal + "/jgm3.dat");
    WriteSmallResults(normal);
    RunResult reference = RunIn(normal, {PRAMUTIK_SEEDED, "777"});
    ASSERT_EQ(reference.status, 0);

    // As root a read-only folder does not stop writes; a folder in the
    // protocol's place does.
    std::string blocked = NewRunFolder();
    CopyFile(ShippedModel, blocked + "/jgm3.dat");
    WriteSmallResults(blocked);
    ASSERT_EQ(::mkdir((blocked + "/pramutik.prt").c_str(), 0755), 0);
    RunResult run = RunIn(blocked, {PRAMUTIK_SEEDED, "777"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, reference.output) << "the console is unchanged";
}

TEST(WholeRun, ProtocolOnAFullDiskStopsWith101) {
    std::string folder = NewRunFolder();
    CopyFile(ShippedModel, folder + "/jgm3.dat");
    WriteSmallResults(folder);
    ASSERT_EQ(::symlink("/dev/full", (folder + "/pramutik.prt").c_str()), 0);
    RunResult run = RunIn(folder, {PRAMUTIK_SEEDED, "1"});
    EXPECT_EQ(run.status, 101);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(run.output, m, StopLine)) << run.output;
    EXPECT_EQ(m[1], "101");
}

TEST(WholeRun, FloatingPointFaultStopsWithItsNumber) {
    // A model whose J2 is zero: the two-centre fit divides by 2*J2.
    struct Case {
        const char* c20;
        const char* c30;
        int status;
    } cases[] = {
        {"0.0", "0.957", 200}, // J3/(2 J2) with J2 = 0
        {"0.0", "0.0", 207},   // 0/0
        {"484.165", "0.957", 207}, // J2 < 0: square root of a negative number
    };
    for (const Case& c : cases) {
        std::string folder = NewRunFolder();
        std::ofstream model(folder + "/jgm3.dat", std::ios::binary);
        model << "model with a broken J2\r\n\r\n6378136.3 radius\r\n3.986004415e14 GM\r\n"
              << "\r\n\r\n\r\n\r\n\r\n"
              << "2 0 " << c.c20 << " 0\r\n3 0 " << c.c30 << " 0\r\n2 1 0.0 0.0\r\n";
        model.close();
        RunResult run = RunIn(folder, {PRAMUTIK_SEEDED, "1"});
        EXPECT_EQ(run.status, c.status) << c.c20 << " " << c.c30;
        std::smatch m;
        EXPECT_TRUE(std::regex_match(run.output, m, StopLine)) << run.output;
    }
}

TEST(WholeRun, MissingResultsFileStopsAfterTheFirstTwoExperiments) {
    std::string folder = NewRunFolder();
    CopyFile(ShippedModel, folder + "/jgm3.dat");
    RunResult run = RunIn(folder, {PRAMUTIK_SEEDED, "3"});
    EXPECT_EQ(run.status, 2);
    std::string tail = run.output.substr(run.output.rfind("Runtime"));
    std::smatch m;
    ASSERT_TRUE(std::regex_match(tail, m, StopLine)) << tail;
    EXPECT_EQ(m[1], "002");
    std::string protocolText = ReadFile(folder + "/pramutik.prt");
    EXPECT_NE(protocolText.find("    to compare with the numerical integration\r\n"), std::string::npos);
    EXPECT_NE(protocolText.find("maximum residuals of positions in kilometer\r\n"), std::string::npos)
        << "everything written before the stop is in the protocol";
}

// Standard output closed when the program starts: the protocol must not take
// its descriptor. The first console line fails as a write to a disk file (101,
// whose own stop line has nowhere to go) and the protocol holds protocol lines
// only: the beginning of the frozen protocol of the same seed.
TEST(WholeRun, ClosedStandardOutputStopsWith101AndLeavesTheProtocolClean) {
    std::string folder = NewRunFolder();
    CopyFile(ShippedModel, folder + "/jgm3.dat");
    CopyFile(std::string(PRAMUTIK_SOURCE_DIR) + "/tests/data/reference/pramutik.rgp", folder + "/pramutik.rgp");
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        ::close(STDOUT_FILENO);
        ::execl(PRAMUTIK_SEEDED, PRAMUTIK_SEEDED, "0", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 101);
    std::string protocolText = ReadFile(folder + "/pramutik.prt");
    std::string reference = ReadFile(std::string(PRAMUTIK_SOURCE_DIR) + "/tests/data/reference/seed_0.prt");
    EXPECT_FALSE(protocolText.empty());
    EXPECT_EQ(reference.compare(0, protocolText.size(), protocolText), 0) << protocolText;
}

// Memory that runs out: whatever the limit on the address space, a run that
// gets past the loader either completes or stops with 203 and its stop line.
// Near the lowest limit at which the program starts, the C++ runtime has no room
// for an exception object either, and an allocation that failed by throwing
// ended the process with an abort (134). The limits scanned are the 512 KiB
// above the lowest one at which the loader succeeds (127 below it), where the
// run's own allocations fail one after the other. An address-sanitizer build
// reserves its shadow memory at start and cannot run under such a limit.
TEST(WholeRun, MemoryThatRunsOutStopsWith203) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory needs an unlimited address space";
#else
    std::string folder = NewRunFolder();
    CopyFile(ShippedModel, folder + "/jgm3.dat");
    CopyFile(std::string(PRAMUTIK_SOURCE_DIR) + "/tests/data/reference/pramutik.rgp", folder + "/pramutik.rgp");
    const std::string console = ReadFile(std::string(PRAMUTIK_SOURCE_DIR) + "/tests/data/reference/seed_0.console");
    auto run = [&](rlim_t kib) { return RunIn(folder, {PRAMUTIK_SEEDED, "0"}, kib * 1024); };
    rlim_t loads = 1u << 20; // KiB: the least limit at which the loader succeeds
    rlim_t fails = 0;
    ASSERT_NE(run(loads).status, 127);
    while (loads - fails > 8) {
        rlim_t middle = (loads + fails) / 2;
        (run(middle).status == 127 ? fails : loads) = middle;
    }
    int stops = 0, completions = 0;
    for (rlim_t kib = loads; kib < loads + 512; kib += 16) {
        RunResult result = run(kib);
        if (result.status == 127) continue;
        if (result.status == 0) {
            EXPECT_EQ(result.output, console) << kib << " KiB";
            ++completions;
            continue;
        }
        EXPECT_EQ(result.status, 203) << kib << " KiB: " << result.output;
        std::string tail = result.output.substr(std::min(result.output.size(), result.output.rfind("Runtime")));
        EXPECT_TRUE(std::regex_match(tail, StopLine)) << kib << " KiB: " << result.output;
        ++stops;
    }
    EXPECT_GT(stops, 0) << "no limit above " << loads << " KiB let memory run out during the run";
    EXPECT_EQ(run(loads + (64u << 10)).status, 0) << "64 MiB more than the loader needs is enough for a run";
#endif
}

// The source lines that addr2line names for an offset of the program image,
// innermost first ("file:line" each, the discriminator dropped).
std::vector<std::pair<std::string, int>> SourceLinesOf(const std::string& program, const std::string& offset) {
    std::string command = "addr2line -i -e '" + program + "' 0x" + offset + " 2>/dev/null";
    std::vector<std::pair<std::string, int>> places;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return places;
    char text[4096];
    while (std::fgets(text, sizeof text, pipe) != nullptr) {
        std::string line(text);
        std::size_t colon = line.rfind(':');
        if (colon == std::string::npos) continue;
        places.emplace_back(line.substr(0, colon), std::atoi(line.c_str() + colon + 1));
    }
    ::pclose(pipe);
    return places;
}

std::string LineOfFile(const std::string& file, int number) {
    std::ifstream in(file);
    std::string line;
    for (int k = 0; k < number && std::getline(in, line); ++k) {
    }
    return line;
}

// The files of a folder with their contents.
std::vector<std::pair<std::string, std::string>> FolderContents(const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* name : {"jgm3.dat", "pramutik.rgp", "pramutik.prt"}) {
        struct stat st;
        if (::stat((folder + "/" + name).c_str(), &st) == 0) files.emplace_back(name, ReadFile(folder + "/" + name));
    }
    return files;
}

// The program takes no arguments: --help and --version answer on standard
// output and exit 0 before any file is opened (no protocol is made, the inputs
// stay as they were, even when they would stop the run); any other argument is
// named on standard error and the run goes on as without it.
TEST(WholeRun, HelpAndVersionAnswerWithoutTouchingAFileOtherArgumentsAreIgnored) {
    const std::string version = std::string("pramutik ") + Version + "\n";
    struct Case {
        std::vector<std::string> args;
        const char* output; // the whole standard output, or its start for the help
    } answered[] = {
        {{"--version"}, version.c_str()},
        {{"--help"}, "usage: pramutik            (no arguments)\n"},
        {{"-h"}, "usage: pramutik"},
        {{"extra", "--version"}, version.c_str()},
    };
    for (const Case& c : answered) {
        for (bool inputs : {true, false}) {
            std::string folder = NewRunFolder();
            if (inputs) {
                CopyFile(ShippedModel, folder + "/jgm3.dat");
                WriteSmallResults(folder);
            }
            const auto before = FolderContents(folder);
            std::vector<std::string> argv = {PRAMUTIK_BINARY};
            argv.insert(argv.end(), c.args.begin(), c.args.end());
            RunResult run = RunIn(folder, argv);
            EXPECT_EQ(run.status, 0) << c.args.front();
            EXPECT_EQ(run.output.rfind(c.output, 0), 0u) << c.args.front() << ": " << run.output;
            EXPECT_EQ(run.error, "") << c.args.front();
            EXPECT_EQ(FolderContents(folder), before) << c.args.front() << ": a file was touched";
        }
    }
    RunResult help = RunIn(NewRunFolder(), {PRAMUTIK_BINARY, "--help"});
    for (const char* named : {"jgm3.dat", "pramutik.rgp", "pramutik.prt", "--version", "Runtime error NNN"})
        EXPECT_NE(help.output.find(named), std::string::npos) << "the help names " << named;

    // With another argument: a word on standard error, then the whole run,
    // whose protocol has the lines of a run without arguments.
    std::string plain = NewRunFolder(), extra = NewRunFolder();
    for (const std::string& folder : {plain, extra}) {
        CopyFile(ShippedModel, folder + "/jgm3.dat");
        WriteSmallResults(folder);
    }
    RunResult without = RunIn(plain, {PRAMUTIK_BINARY});
    RunResult with = RunIn(extra, {PRAMUTIK_BINARY, "--seed", "5"});
    ASSERT_EQ(without.status, 0) << without.output;
    EXPECT_EQ(with.status, 0) << with.output;
    EXPECT_EQ(with.error, "pramutik: takes no arguments; '--seed' is ignored\n"
                          "pramutik: takes no arguments; '5' is ignored\n");
    EXPECT_EQ(without.error, "");
    const std::vector<std::string> linesWithout = Lines(ReadFile(plain + "/pramutik.prt"));
    const std::vector<std::string> linesWith = Lines(ReadFile(extra + "/pramutik.prt"));
    ASSERT_EQ(linesWith.size(), linesWithout.size());
    EXPECT_EQ(linesWith.front(), "model from the file  jgm3.dat");
    EXPECT_EQ(Lines(with.output).size(), Lines(without.output).size());
}

// The place of a stop, looked up with addr2line in the built program, is the
// source line of the call that stopped the run: for a failed open or a
// malformed number the reader's statement that raised the error, for a failed
// write the call of the run-time stop itself (not the line after it); for a
// fault inside the mathematics library the program's call into it. Every place
// is the same on every run.
TEST(WholeRun, StopPlaceNamesTheSourceLineOfTheCall) {
    struct Case {
        const char* why;
        const char* model;   // text of jgm3.dat; "" the shipped model, nullptr none
        const char* results; // text of pramutik.rgp, or nullptr for the small one
        bool fullDisk;       // the protocol on /dev/full
        const char* status;
        const char* file;    // source file of the innermost line named
        const char* call;    // text on that line
    } cases[] = {
        {"missing model", nullptr, nullptr, false, "002", "text_input.cpp", "throw Error(ErrorCode::FileNotOpened"},
        {"malformed radius", "model\r\n\r\n6378.x radius\r\n", nullptr, false, "106", "text_input.cpp",
         "throw Error(ErrorCode::MalformedFile"},
        {"full disk", "", nullptr, true, "101", "text_output.cpp", "RunTimeStop(ErrorDiskWrite)"},
        {"results of the marker line only", "", "step by step numeric\r\n", false, "207", "", "sqrt"},
    };
    for (const Case& c : cases) {
        std::string places[2];
        for (std::string& place : places) {
            std::string folder = NewRunFolder();
            if (c.model != nullptr && *c.model != '\0') std::ofstream(folder + "/jgm3.dat", std::ios::binary) << c.model;
            if (c.model != nullptr && *c.model == '\0') CopyFile(ShippedModel, folder + "/jgm3.dat");
            if (c.results != nullptr)
                std::ofstream(folder + "/pramutik.rgp", std::ios::binary) << c.results;
            else
                WriteSmallResults(folder);
            if (c.fullDisk) {
                ASSERT_EQ(::symlink("/dev/full", (folder + "/pramutik.prt").c_str()), 0);
            }
            RunResult run = RunIn(folder, {PRAMUTIK_BINARY});
            std::string tail = run.output.substr(std::min(run.output.size(), run.output.rfind("Runtime")));
            std::smatch m;
            ASSERT_TRUE(std::regex_match(tail, m, StopLine)) << c.why << ": " << run.output;
            EXPECT_EQ(m[1], c.status) << c.why;
            place = tail.substr(tail.find(" at ") + 4, 9);
        }
        EXPECT_EQ(places[0], places[1]) << c.why << ": the place is the same on every run";
        std::string offset = places[0].substr(0, 4) + places[0].substr(5, 4);
        std::vector<std::pair<std::string, int>> lines = SourceLinesOf(PRAMUTIK_BINARY, offset);
        ASSERT_FALSE(lines.empty()) << c.why << ": addr2line names no line for " << offset;
        if (*c.file != '\0') {
            // The innermost line, as plain addr2line prints it.
            const auto& [file, number] = lines.front();
            EXPECT_EQ(file.substr(file.rfind('/') + 1), c.file) << c.why << ": " << file << ":" << number;
            EXPECT_NE(LineOfFile(file, number).find(c.call), std::string::npos)
                << c.why << ": " << file << ":" << number << " is '" << LineOfFile(file, number) << "'";
        } else {
            // A library function inlined from a header: among the lines that
            // inlined it is the program's own line of the call.
            bool named = false;
            for (const auto& [file, number] : lines)
                named = named || (file.rfind(PRAMUTIK_SOURCE_DIR, 0) == 0 &&
                                  LineOfFile(file, number).find(c.call) != std::string::npos);
            EXPECT_TRUE(named) << c.why << ": " << lines.front().first << ":" << lines.front().second;
        }
    }
}

} // namespace

} // namespace pramutik
