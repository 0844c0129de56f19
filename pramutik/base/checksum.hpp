#pragma once
// CRC-32 (ISO 3309, ITU-T V.42: the checksum of PNG chunks, zip and gzip) of
// bytes and of files, to name the exact content of a data file in a report.
// Thread safety: no shared state besides a constant table.
#include <cstddef>
#include <cstdint>
#include <string>

namespace pramutik {

// Crc32Update: the running CRC register after `size` more bytes.
// Given: data, size; crc the register so far (0xffffffff at the start).
// Returned: the register; the CRC-32 of the bytes is the final register
// xor 0xffffffff (the polynomial 0xedb88320, reflected). Crc32Update(
// "123456789", 9, 0xffffffff) ^ 0xffffffff = 0xcbf43926, the standard check.
std::uint32_t Crc32Update(const unsigned char* data, std::size_t size, std::uint32_t crc);

// FileCrc32: the CRC-32 and the size (bytes) of a file's content.
// Returned: false when the file cannot be opened or read to its end.
bool FileCrc32(const std::string& path, std::uint32_t& crc, std::uintmax_t& bytes);

} // namespace pramutik
