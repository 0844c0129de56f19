#pragma once
// The command line of the integration program.
#include <string>
#include <vector>

#include "pramutik/base/extended.hpp"
#include "pramutik/integration/force_field.hpp"
#include "pramutik/integration/propagation.hpp"

namespace pramutik {

enum class InitialStateKind { TestOrbit, Kepler, Cartesian };

struct Options {
    bool help = false;
    bool version = false; // --version
    std::string modelFile = "jgm3.dat"; // without --model: DefaultDataFile("jgm3.dat")
    std::string outputFile = "pramutik.rgp";
    std::string oemFile; // empty: no OEM

    FieldKind field = FieldKind::Full;
    int degree = MaxDegree;
    int order = -1; // -1: equal to the degree
    extended greenwichDeg = 0;              // Earth-fixed x from inertial x at t = 0
    extended omega = EarthRotationRate;     // rad/s

    InitialStateKind initial = InitialStateKind::TestOrbit;
    int testOrbit = 1;
    // Node, argument of pericentre, mean anomaly (degrees) of the test orbit.
    extended angles[3] = {30.0L, 40.0L, 50.0L};
    // --kepler a e i node perigee mean: a in km, angles in degrees.
    extended kepler[6] = {};
    // --state x y z vx vy vz in km and km/s.
    extended state[6] = {};

    extended startTime = 0; // s
    extended step = 60;     // s, output step; negative integrates backwards
    extended days = 7;      // duration

    IntegrationSettings integration;

    std::string epoch = "2000-01-01T12:00:00"; // calendar epoch of t = 0 in the OEM
    std::string objectName;                    // empty: made from the initial state
    std::string objectId;
};

// Fills `options` from the arguments (without the program name); false with a
// message naming the faulty option when an option is unknown, lacks its value,
// has a malformed or out-of-range value, or collides with another.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& message);

// Number of output steps of the run (duration / |step|).
long OutputSteps(const Options& options);

std::string HelpText();

} // namespace pramutik
