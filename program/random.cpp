/*
 * Packs the local clock time into a caller-owned 32-bit seed, which each draw advances in place,
 * so equal seeds repeat the same sequence.
 */
#include "program/random.hpp"

#include <ctime>

namespace pramutik {

void SeedRandomFromClock(std::uint32_t& randomSeed) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    ::localtime_r(&now.tv_sec, &local);
    auto hours = static_cast<std::uint32_t>(local.tm_hour);
    auto minutes = static_cast<std::uint32_t>(local.tm_min);
    // A leap second shows as 60; the seed takes it as it comes.
    auto seconds = static_cast<std::uint32_t>(local.tm_sec);
    auto hundredths = static_cast<std::uint32_t>(now.tv_nsec / 10000000);
    // Each field has its own byte: 13:05:09.50 gives 2354 * 65536 + 3333 = 154275077.
    randomSeed = (seconds * 256u + hundredths) * 65536u + (hours * 256u + minutes);
}

std::uint16_t RandomBelow(std::uint32_t& randomSeed, std::uint16_t n) {
    randomSeed = randomSeed * 134775813u + 1u; // modulo 2^32
    // Without the 64-bit widening the product would wrap; an advanced seed of 2^31 with n = 360
    // gives 180.
    return static_cast<std::uint16_t>((static_cast<std::uint64_t>(randomSeed) * n) >> 32);
}

} // namespace pramutik
