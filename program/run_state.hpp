#pragma once
// The run state of the batch program: every record of one run, in one plain
// struct. The run's sequence (program.cpp, with main or pramutik_seeded around
// it) makes the one instance of a process and hands it by reference to the
// experiments, the reports and the readers, which fill and read it in the
// run's fixed order. The orbit library never sees it: its calls take and return
// values. Every record starts zeroed or at its built-in value.
#include <cstdint>
#include <unistd.h>

#include "pramutik/base/extended.hpp"
#include "pramutik/base/text_input.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/orbit/euler_orbit.hpp"
#include "program/test_orbits.hpp"
#include "program/text_output.hpp"

namespace pramutik {

struct RunState {
    // The two output channels: the protocol file (or the null device), open
    // between OpenProtocol and CloseProtocol, and standard output.
    TextSink protocol;
    TextSink console{STDOUT_FILENO, {}, nullptr};

    // The state of the generator (random.hpp).
    std::uint32_t randomSeed = 0;

    // The gravity model that the model steps fill before the first experiment
    // (run_model.hpp).
    GravityModel gravityModel{};
    // Gravitational parameter (km^3/s^2) and equatorial radius (km) of the
    // Keplerian initial states and the test-orbit catalogue: the built-in values
    // until the run has read the model's constants, which then replace them.
    extended keplerMu = 398600.448L;
    extended keplerRe = 6378.14L;

    // The test-orbit catalogue, built from keplerRe by BuildTestOrbits.
    extended testA[TestOrbitCount + 1] = {};    // [1..6] km, semi-major axis
    extended testE[TestOrbitCount + 1] = {};    // [1..6] eccentricity
    extended testIncl[TestOrbitCount + 1] = {}; // [1..6] degrees, inclination

    // Forward and backward along the orbit: the residuals of each time step of
    // the current variant.
    extended StepResiduals[TimeStepCount + 1][4] = {}; // [1..7][1..3] km

    // The comparison with the integrated trajectory: its intermediate orbit, the
    // running maxima of the residuals and the results file (bound to its name by
    // IntegrationComparison, opened by SkipToNumericSection).
    EulerOrbit comparisonOrbit{};
    extended maxResidual[4] = {}; // [1..3] in units of 1e-6 km
    TextFile resultsFile;
};

} // namespace pramutik
