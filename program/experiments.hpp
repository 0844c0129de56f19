#pragma once
#include <string>

#include "pramutik/base/extended.hpp"
#include "program/run_time_stop.hpp"
#include "pramutik/base/text_input.hpp"
#include "program/test_orbits.hpp"
#include "pramutik/orbit/euler_orbit.hpp"

namespace pramutik {

// From Euler elements to Cartesian coordinates and back at the same moment.
void RoundTripExperiment();

// Forward and backward along the intermediate orbit over the seven time steps.
extern extended StepResiduals[TimeStepCount + 1][4]; // [1..7][1..3] km
void ForwardBackwardExperiment();
void PrintStepResiduals();

// The intermediate orbit against the numerically integrated trajectory of the
// results file. PrintDailyMaxima writes a line when the elapsed time, rounded to
// the second (half to even), is a whole number of days; an elapsed time beyond
// the signed 32-bit range of seconds (about 68 years) gives no line.
extern EulerOrbit comparisonOrbit;
extern extended maxResidual[4]; // [1..3] in units of 1e-6 km
// Bound to its name by IntegrationComparison, opened by SkipToNumericSection.
extern TextFile resultsFile;
// A results file without the line "step by step numeric" stops the run with this
// error when its end is reached (a read past the end of the file).
constexpr int ErrorNoNumericSection = ErrorDiskRead;
void IntegrationComparison(const std::string& fileName);
void CompareWithIntegration();
void SkipToNumericSection();
void PrintDailyMaxima(extended t0, extended t);

} // namespace pramutik
