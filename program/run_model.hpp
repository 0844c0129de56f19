#pragma once
// The gravity model of the run: the model steps that fill the run's
// gravityModel before the first experiment, and its two constants for the
// Keplerian initial states and the test-orbit catalogue.
#include <string>

namespace pramutik {

struct RunState;

// The model steps of the run, unchecked as the batch program runs them under its
// traps: the constants (copied to the run's keplerMu and keplerRe), the zonal
// harmonics, the two-centre parameters from J2, J3 and the radius, the
// coefficient table, all into the run's gravityModel.
void ReadRunModel(RunState& run, const std::string& fileName);

} // namespace pramutik
