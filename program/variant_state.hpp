#pragma once
// The initial state of one variant of the first two experiments.
#include "program/random.hpp"
#include "pramutik/orbit/kepler.hpp"
#include "program/run_state.hpp"

namespace pramutik {

// The Keplerian state of the run's catalogue orbit v, with its node, argument
// of pericentre and mean anomaly drawn in this order from the run's generator
// as whole degrees 0..359.
inline void DrawVariantState(RunState& run, int v, Vector3& position, Vector3& velocity) {
    const KeplerElements elements = {run.testA[v], run.testE[v], run.testIncl[v]};
    KeplerAngles angles;
    angles[0] = RandomBelow(run.randomSeed, 360);
    angles[1] = RandomBelow(run.randomSeed, 360);
    angles[2] = RandomBelow(run.randomSeed, 360);
    KeplerToState(run.keplerMu, elements, angles, position, velocity);
}

} // namespace pramutik
