#pragma once
// The initial state of one variant of the first two experiments.
#include "program/random.hpp"
#include "program/run_model.hpp"
#include "program/kepler.hpp"
#include "program/test_orbits.hpp"

namespace pramutik {

// The Keplerian state of catalogue orbit v, with its node, argument of
// pericentre and mean anomaly drawn in this order from the program's generator
// as whole degrees 0..359.
inline void DrawVariantState(int v, Vector3& position, Vector3& velocity) {
    const KeplerElements elements = {testA[v], testE[v], testIncl[v]};
    KeplerAngles angles;
    angles[0] = RandomBelow(360);
    angles[1] = RandomBelow(360);
    angles[2] = RandomBelow(360);
    KeplerToState(keplerMu, elements, angles, position, velocity);
}

} // namespace pramutik
