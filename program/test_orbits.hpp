#pragma once
// The catalogue of six test orbits ("variant" 1..6) and the seven time steps.
#include "pramutik/base/extended.hpp"
#include "program/kepler.hpp"

namespace pramutik {

struct RunState;

constexpr int TestOrbitCount = 6;
constexpr int TimeStepCount = 7;

// [1..7] days: 0, 1, 10, 20, 50, 100, 500.
extern const extended TimeSteps[TimeStepCount + 1];

// Catalogue orbit v (1..6) about a body of equatorial radius re (km): a in km,
// e, i in degrees.
KeplerElements TestOrbitElements(int v, extended re);

// Fills the run's catalogue (testA, testE, testIncl) from its keplerRe.
void BuildTestOrbits(RunState& run);

} // namespace pramutik
