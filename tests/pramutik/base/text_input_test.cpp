// Readers of the input text files: the accepted number forms, the end mark,
// line skipping, and the errors: a malformed number at its line, a file that
// cannot be opened.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include "pramutik/base/error.hpp"
#include "pramutik/base/text_input.hpp"
#include "tests/support/extended_compare.hpp"
#include "tests/support/temporary_folder.hpp"

namespace pramutik {

namespace {

// A file with the given bytes in a fresh temporary folder.
std::string WriteTemporary(const std::string& bytes) {
    std::string name = NewTemporaryFolder() + "/input.txt";
    std::ofstream(name, std::ios::binary) << bytes;
    return name;
}

TEST(TextInput, AcceptedRealForms) {
    struct Case {
        const char* run;
        extended value;
    } cases[] = {
        {"123.5", 123.5L},   {"-0.25", -0.25L}, {"2.5E+3", 2500.0L}, {".5", 0.5L},
        {"5.", 5.0L},        {"1e-3", 1e-3L},   {"+7", 7.0L},        {"0.1", 0.1L},
        {"-4.84165374886470e-04", -4.84165374886470e-04L},
        {"3.98600441500000e+14", 3.98600441500000e+14L},
        // 19 digits and a small power: correctly rounded.
        {"1.234567890123456789", 1.234567890123456789L},
        {"9.999999999999999999e-10", 9.999999999999999999e-10L},
        {"1e4000", 1e4000L},
        {"1e-4940", 1e-4940L}, // below the normalised range: a subnormal, no error
        {"0e4998", 0.0L},
        // 20 digits: 2^64 - 1 is exact, and so is its tenth power-of-ten quotient's rounding.
        {"18446744073709551615", 18446744073709551615.0L},
        {"1.8446744073709551615", 1.8446744073709551615L},
        {"1e27", 1e27L},
        {"-1e-27", -1e-27L},
    };
    for (const Case& c : cases) {
        extended value = -1;
        ASSERT_TRUE(ParseReal(c.run, value)) << c.run;
        EXPECT_EXT_ULPS(value, c.value, 0) << c.run;
    }
}

TEST(TextInput, RejectedForms) {
    const char* reals[] = {"0.1D+01", "1,5", "-", "+", ".", "e5", "1e", "1e+", "1.2.3",
                           "12a", "1e4999", "1e-4999", "1e5000", "9e4932", "--1"};
    for (const char* run : reals) {
        extended value = 0;
        EXPECT_FALSE(ParseReal(run, value)) << run;
    }
    const char* ints[] = {"3.0", "2147483648", "-2147483649", "+", "1e3", "0x10", ""};
    for (const char* run : ints) {
        std::int32_t value = 0;
        EXPECT_FALSE(ParseInt(run, value)) << run;
    }
    std::int32_t value = 0;
    ASSERT_TRUE(ParseInt("-2147483648", value));
    EXPECT_EQ(value, -2147483647 - 1);
}

TEST(TextInput, NumbersAcrossBlanksTabsAndLineEnds) {
    TextFile file;
    OpenForReading(file, WriteTemporary("   -0.25   2.5E+3 \r\n\t 17\r\n\r\n  \r\n"));
    EXPECT_EXT_ULPS(ReadReal(file), -0.25L, 0);
    EXPECT_EXT_ULPS(ReadReal(file), 2500.0L, 0);
    EXPECT_EQ(ReadInt(file), 17);
    EXPECT_FALSE(AtEnd(file)) << "line ends are left: not at the end yet";
    EXPECT_EXT_ULPS(ReadReal(file), 0.0L, 0) << "only line ends remain: 0 without error";
    EXPECT_TRUE(AtEnd(file));
    CloseFile(file);
}

TEST(TextInput, SkipLineAndEndMark) {
    TextFile file;
    OpenForReading(file, WriteTemporary("first 1\r\nsecond\rthird\nfourth\r\n5 \x1a 6\r\n"));
    SkipLine(file); // CR LF
    SkipLine(file); // bare CR
    EXPECT_EQ(ReadLineText(file, 3), "thi") << "at most `keep` characters kept";
    SkipLine(file); // bare LF
    EXPECT_EQ(ReadLineText(file, 255), "fourth");
    SkipLine(file);
    EXPECT_EQ(ReadInt(file), 5);
    EXPECT_FALSE(AtEnd(file)) << "a blank is still before the end mark";
    EXPECT_EQ(ReadInt(file), 0) << "the end mark stops the skipping; an empty run reads 0";
    EXPECT_TRUE(AtEnd(file)) << "the end mark ends the file";
    SkipLine(file);
    EXPECT_TRUE(AtEnd(file)) << "a line skip stops before the end mark";
    EXPECT_FALSE(SkipBlanks(file));
    CloseFile(file);
}

TEST(TextInput, RunsAreCutAtTheirLength) {
    // 40 digits: the integer run takes 32 of them (too large: malformed), so
    // check the real run of 64 characters instead, which leaves the rest.
    std::string longRun = "1" + std::string(63, '0') + "23";
    TextFile file;
    OpenForReading(file, WriteTemporary(longRun + "\r\n"));
    EXPECT_EXT_REL(ReadReal(file), 1e63L, 1e-18L);
    EXPECT_EQ(ReadInt(file), 23) << "the remainder of the cut run is the next number";
    CloseFile(file);
}

// Numbers are taken from the read buffer a stretch at a time: a number cut by
// the end of the buffer reads whole, and the lines after it are still counted.
TEST(TextInput, NumbersAcrossTheEndOfTheReadBuffer) {
    const std::size_t bufferSize = sizeof(TextFile::buffer);
    for (const std::size_t before : {std::size_t{3}, std::size_t{1}, std::size_t{0}}) {
        SCOPED_TRACE(before);
        // The number starts `before` characters ahead of the buffer's end.
        const std::string filler(bufferSize - before - 2, 'x');
        TextFile file;
        OpenForReading(file, WriteTemporary(filler + "\r\n-2.2060067270529418038e+03 17\r\n1.5x\r\n"));
        SkipLine(file);
        EXPECT_EXT_ULPS(ReadReal(file), -2.2060067270529418038e+03L, 0);
        EXPECT_EQ(ReadInt(file), 17);
        try {
            ReadReal(file);
            ADD_FAILURE() << "no error for a malformed real";
        } catch (const Error& e) {
            EXPECT_EQ(e.line(), 3);
        }
        CloseFile(file);
    }
}

TEST(TextInput, OpenFailuresNameTheFileAndTheSystemError) {
    const std::string folder = NewTemporaryFolder();
    for (auto [path, err] : {std::pair{folder + "/missing.dat", ENOENT}, std::pair{folder + "/no/such.dat", ENOENT},
                             std::pair{folder, EISDIR}}) {
        TextFile file;
        try {
            OpenForReading(file, path);
            ADD_FAILURE() << path;
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::FileNotOpened) << path;
            EXPECT_EQ(e.osError(), err) << path;
            EXPECT_EQ(e.file(), path);
            EXPECT_EQ(file.fd, -1) << "nothing left open";
        }
    }
}

} // namespace

} // namespace pramutik
