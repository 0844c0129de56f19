// The catalogue of test orbits: from a low near-circular orbit to a highly
// eccentric one at four equatorial radii, with prograde, near-polar and
// retrograde inclinations. The semi-major axes are multiples of the model's
// equatorial radius, so the catalogue follows the gravity model that was read.
#include "program/test_orbits.hpp"

#include "program/run_state.hpp"

namespace pramutik {

const extended TimeSteps[TimeStepCount + 1] = {0.0L, 0.0L, 1.0L, 10.0L, 20.0L, 50.0L, 100.0L, 500.0L};

namespace {

// Semi-major axes in equatorial radii, eccentricities, inclinations in degrees.
constexpr extended aFactor[TestOrbitCount + 1] = {0.0L, 1.1L, 1.5L, 1.6L, 1.8L, 2.0L, 4.0L};
constexpr extended eccentricity[TestOrbitCount + 1] = {0.0L, 0.001L, 0.005L, 0.02L, 0.1L, 0.2L, 0.7L};
constexpr extended inclination[TestOrbitCount + 1] = {0.0L, 51.2L, 98.1L, 47.7L, 73.4L, 109.0L, 64.3L};

} // namespace

KeplerElements TestOrbitElements(int v, extended re) {
    return {aFactor[v] * re, eccentricity[v], inclination[v]};
}

void BuildTestOrbits(RunState& run) {
    for (int v = 1; v <= TestOrbitCount; ++v) {
        const KeplerElements elements = TestOrbitElements(v, run.keplerRe);
        run.testA[v] = elements[0];
        run.testE[v] = elements[1];
        run.testIncl[v] = elements[2];
    }
}

} // namespace pramutik
