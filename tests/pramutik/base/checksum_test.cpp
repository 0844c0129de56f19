// The CRC-32 against its standard check value, in one piece and in parts, of
// a file, and the label a report gives the data file it read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "pramutik/base/checksum.hpp"
#include "pramutik/base/installed_data.hpp"
#include "tests/support/temporary_folder.hpp"

namespace pramutik {
namespace {

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// 0xcbf43926 is the check value of CRC-32 (ISO 3309) for "123456789"; a
// register carried over parts gives the same; one flipped bit changes it.
TEST(Checksum, Crc32OfTheCheckStringInOnePieceAndInParts) {
    const std::string check = "123456789";
    EXPECT_EQ(Crc32Update(Bytes(check), check.size(), 0xffffffffu) ^ 0xffffffffu, 0xcbf43926u);
    const std::uint32_t part = Crc32Update(Bytes(check), 4, 0xffffffffu);
    EXPECT_EQ(Crc32Update(Bytes(check) + 4, 5, part) ^ 0xffffffffu, 0xcbf43926u);
    std::string flipped = check;
    flipped[3] ^= 1;
    EXPECT_NE(Crc32Update(Bytes(flipped), flipped.size(), 0xffffffffu) ^ 0xffffffffu, 0xcbf43926u);
    EXPECT_EQ(Crc32Update(nullptr, 0, 0xffffffffu) ^ 0xffffffffu, 0u); // no bytes
}

// A file's CRC-32 over more than one read buffer (200 kB of a repeated
// pattern against the bytes in memory), a missing file refused, and the
// labels: the full path and checksum, and where a defaulted file came from.
TEST(Checksum, FileCrcAndTheLabelOfADataFile) {
    TemporaryFolder folder("checksum");
    std::string text;
    for (int k = 0; k < 20000; ++k) text += "123456789\n";
    const std::string file = folder / "model.dat";
    std::ofstream(file, std::ios::binary) << text;
    std::uint32_t crc = 0;
    std::uintmax_t bytes = 0;
    ASSERT_TRUE(FileCrc32(file, crc, bytes));
    EXPECT_EQ(bytes, text.size());
    EXPECT_EQ(crc, Crc32Update(Bytes(text), text.size(), 0xffffffffu) ^ 0xffffffffu);
    EXPECT_FALSE(FileCrc32(folder / "missing.dat", crc, bytes));

    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(crc));
    const std::string sum = " (CRC-32 " + std::string(hex) + ", 200000 bytes";
    EXPECT_EQ(DataFileLabel(file, false), file + sum + ")");
    EXPECT_EQ(DataFileLabel(file, true), file + sum + "; the installed one)");
    EXPECT_EQ(DataFileLabel(folder / "missing.dat", false), folder / "missing.dat" + std::string(" (not readable)"));
    // A plain name is the current folder's file: named with its full path.
    const std::string here = "checksum_test_" + std::to_string(::getpid()) + ".dat";
    std::filesystem::copy_file(file, here);
    const std::string full = (std::filesystem::current_path() / here).string();
    EXPECT_EQ(DataFileLabel(here, true), full + sum + "; the current folder's " + here + ", read before the installed one)");
    EXPECT_EQ(DataFileLabel(here, false), full + sum + ")");
    std::filesystem::remove(here);
}

} // namespace
} // namespace pramutik
