#pragma once
// The 32-bit linear congruential generator from which the first two experiments
// draw their angles.
#include <cstdint>

namespace pramutik {

// The generator's state is the run's randomSeed (run_state.hpp).

// randomSeed = (seconds*256 + hundredths)*65536 + (hours*256 + minutes) of the
// local time of day.
void SeedRandomFromClock(std::uint32_t& randomSeed);

// n in 1..65535; a pseudo-random integer in 0..n-1 (the high 32 bits of the
// 48-bit product of the advanced seed with n).
std::uint16_t RandomBelow(std::uint32_t& randomSeed, std::uint16_t n);

} // namespace pramutik
