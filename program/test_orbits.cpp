// The catalogue of test orbits (pramutik/orbit/kepler.cpp) in the run state,
// for the equatorial radius of the gravity model that was read.
#include "program/test_orbits.hpp"

#include "program/run_state.hpp"

namespace pramutik {

const extended TimeSteps[TimeStepCount + 1] = {0.0L, 0.0L, 1.0L, 10.0L, 20.0L, 50.0L, 100.0L, 500.0L};

void BuildTestOrbits(RunState& run) {
    for (int v = 1; v <= TestOrbitCount; ++v) {
        const KeplerElements elements = TestOrbitElements(v, run.keplerRe);
        run.testA[v] = elements[0];
        run.testE[v] = elements[1];
        run.testIncl[v] = elements[2];
    }
}

} // namespace pramutik
