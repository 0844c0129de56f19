#pragma once
// The batch program's test orbits (the catalogue of pramutik/orbit/kepler.hpp in
// the run state) and the seven time steps.
#include "pramutik/base/extended.hpp"
#include "pramutik/orbit/kepler.hpp"

namespace pramutik {

struct RunState;

constexpr int TimeStepCount = 7;

// [1..7] days: 0, 1, 10, 20, 50, 100, 500.
extern const extended TimeSteps[TimeStepCount + 1];

// Fills the run's catalogue (testA, testE, testIncl) from its keplerRe.
void BuildTestOrbits(RunState& run);

} // namespace pramutik
