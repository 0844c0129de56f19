#pragma once
#include <string>

#include "pramutik/base/extended.hpp"
#include "program/run_time_stop.hpp"
#include "pramutik/base/text_input.hpp"
#include "program/test_orbits.hpp"
#include "pramutik/orbit/euler_orbit.hpp"
#include "program/run_state.hpp"

namespace pramutik {

// Each experiment takes the run's state: the model and the generator it reads,
// the records it fills, the protocol and console it writes to.

// From Euler elements to Cartesian coordinates and back at the same moment.
void RoundTripExperiment(RunState& run);

// Forward and backward along the intermediate orbit over the seven time steps,
// the residuals of each variant in the run's StepResiduals.
void ForwardBackwardExperiment(RunState& run);
void PrintStepResiduals(RunState& run);

// The intermediate orbit (the run's comparisonOrbit) against the numerically
// integrated trajectory of the results file (the run's resultsFile), the running
// maxima in the run's maxResidual. PrintDailyMaxima writes a line when the
// elapsed time, rounded to the second (half to even), is a whole number of
// days; an elapsed time beyond the signed 32-bit range of seconds (about 68
// years) gives no line.
// A results file without the line "step by step numeric" stops the run with this
// error when its end is reached (a read past the end of the file).
constexpr int ErrorNoNumericSection = ErrorDiskRead;
void IntegrationComparison(RunState& run, const std::string& fileName);
void CompareWithIntegration(RunState& run);
void SkipToNumericSection(TextFile& resultsFile);
void PrintDailyMaxima(RunState& run, extended t0, extended t);

} // namespace pramutik
