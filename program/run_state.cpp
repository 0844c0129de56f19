// The run state of the batch program: every program-wide record of one run,
// defined here in one place. The run's sequence (program.cpp) has them filled
// and read in its fixed order; the orbit library never sees them (its calls
// take and return values), and each record starts zeroed or at its built-in
// value in every process.
//
//   protocol, console     the two output channels             text_output.hpp
//   randomSeed            the generator's state               random.hpp
//   gravityModel          the model of the run                run_model.hpp
//   keplerMu, keplerRe    its constants for the Kepler states run_model.hpp
//   testA, testE, testIncl  the test-orbit catalogue          test_orbits.hpp
//   StepResiduals         forward and backward, per step      experiments.hpp
//   comparisonOrbit, maxResidual, resultsFile
//                         the comparison with the integration experiments.hpp
#include <cstdint>
#include <unistd.h>

#include "program/experiments.hpp"
#include "program/random.hpp"
#include "program/run_model.hpp"
#include "program/test_orbits.hpp"
#include "program/text_output.hpp"

namespace pramutik {

TextSink protocol;
TextSink console{STDOUT_FILENO, {}, nullptr};

std::uint32_t randomSeed = 0;

GravityModel gravityModel;
extended keplerMu = 398600.448L;
extended keplerRe = 6378.14L;

extended testA[TestOrbitCount + 1];
extended testE[TestOrbitCount + 1];
extended testIncl[TestOrbitCount + 1];

extended StepResiduals[TimeStepCount + 1][4];

EulerOrbit comparisonOrbit;
extended maxResidual[4];
TextFile resultsFile;

} // namespace pramutik
