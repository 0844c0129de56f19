#pragma once
// The catalogue of six test orbits ("variant" 1..6) and the seven time steps.
#include "pramutik/base/extended.hpp"
#include "program/kepler.hpp"

namespace pramutik {

constexpr int TestOrbitCount = 6;
constexpr int TimeStepCount = 7;

extern extended testA[TestOrbitCount + 1];    // [1..6] km, semi-major axis
extern extended testE[TestOrbitCount + 1];    // [1..6] eccentricity
extern extended testIncl[TestOrbitCount + 1]; // [1..6] degrees, inclination

// [1..7] days: 0, 1, 10, 20, 50, 100, 500.
extern const extended TimeSteps[TimeStepCount + 1];

// Catalogue orbit v (1..6) about a body of equatorial radius re (km): a in km,
// e, i in degrees.
KeplerElements TestOrbitElements(int v, extended re);

// Fills the catalogue from keplerRe.
void BuildTestOrbits();

} // namespace pramutik
