// The table-driven CRC-32: the register shifted right one byte at a time
// through the table of the 256 remainders of the reflected polynomial.
#include "pramutik/base/checksum.hpp"

#include <array>
#include <fstream>
#include <vector>

namespace pramutik {

std::uint32_t Crc32Update(const unsigned char* data, std::size_t size, std::uint32_t crc) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            // For n = 128 seven shifts bring the set bit down to 1, and the eighth step gives
            // 0xedb88320, so t[128] = 0xedb88320.
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    for (std::size_t k = 0; k < size; ++k) crc = table[(crc ^ data[k]) & 0xff] ^ (crc >> 8);
    return crc;
}

bool FileCrc32(const std::string& path, std::uint32_t& crc, std::uintmax_t& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<char> buffer(1 << 16);
    std::uint32_t reg = 0xffffffffu;
    bytes = 0;
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto n = static_cast<std::size_t>(in.gcount());
        // The register carries over from block to block; an empty file leaves it at its starting
        // value and gives crc 0.
        reg = Crc32Update(reinterpret_cast<const unsigned char*>(buffer.data()), n, reg);
        bytes += n;
    }
    // A short last read sets both eof and fail, so eof marks a complete read; on failure crc keeps
    // its old value.
    if (!in.eof()) return false;
    crc = reg ^ 0xffffffffu;
    return true;
}

} // namespace pramutik
