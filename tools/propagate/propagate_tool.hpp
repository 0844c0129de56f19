#pragma once
// The propagate program: the intermediate orbit with the chosen corrections
// (pramutik/corrections/corrected_orbit.hpp) through a start state, Keplerian
// elements, or the first state of a trajectory or the start fitted to its
// first days, evaluated on a grid of times and written as a CSV and a CCSDS
// OEM.
#include <string>
#include <vector>

#include "pramutik/base/extended.hpp"
#include "pramutik/corrections/corrected_orbit.hpp"
#include "pramutik/earth/time_frames.hpp"
#include "pramutik/theory/theory.hpp"
#include "tools/common/command_line.hpp"

namespace pramutik {

enum class StartKind { None, State, Kepler, Trajectory };

struct PropagateOptions {
    bool help = false;
    bool version = false;
    std::string modelFile = "jgm3.dat"; // without --model: DefaultDataFile("jgm3.dat")
    bool modelDefaulted = false;        // no --model given: DefaultDataFile chose modelFile
    // --corrections (default zonal+tesseral), --degree, --greenwich (deg at
    // the start; default 0, or the trajectory's Earth orientation with --from),
    // the path of the positions (--precision, default extended).
    CorrectionSettings corrections = [] {
        CorrectionSettings s;
        s.corrections = DefaultCorrections;
        return s;
    }();
    bool greenwichGiven = false;
    StartKind start = StartKind::None;
    extended values[6] = {};     // --state X Y Z VX VY VZ (km, km/s) or --kepler A E I NODE PERI M (km, deg)
    std::string trajectoryFile;  // --from
    // Real orbits (sp3.hpp): --from repeated (SP3 files in time order after
    // the first), --satellite ID, --eop FILE.
    std::vector<std::string> laterTrajectoryFiles;
    std::string satellite;
    std::string eopFile;
    extended fitDays = 0;        // --fit-days; 0: the trajectory's first state
    extended days = 0;           // --days, > 0
    extended step = 60;          // --step, s, > 0
    std::string startEpoch;      // --start: UTC epoch of the start state; empty: an OEM's first epoch, or none
    FrameKind frame = FrameKind::Model; // --frame of the CSV and the OEM
    std::string oemFile, csvFile;
    unsigned threads = 0;        // --threads of the fit and the tesseral set-up; 0: the available cores
    // The forces of --corrections (moon, sun, srp, drag; with --from a
    // trajectory of calendar epochs), --srp-area-mass, --drag-area-mass,
    // --density-scale, --bulge-exponent, --estimate (with --fit-days).
    ForceParameters forces;
};

// Fills `options` from the arguments (without the program name); false with a
// message for an unknown option, a missing or malformed value, no start or
// more than one, no --days, --fit-days without --from, a celestial frame
// without --start or --from, or outputs that coincide with each other or with an input.
bool ParsePropagateOptions(const std::vector<std::string>& args, PropagateOptions& options, std::string& message);

std::string PropagateHelpText();

// Runs the program; returns the exit status: 0 done, 1 bad input (a start
// outside the orbit's domain, a fit that does not converge, a file that cannot
// be read) or a failed output, 2 a faulty command line. Messages go to
// standard error, the report to standard output; on failure no output file is
// left.
int RunPropagateTool(const std::vector<std::string>& args);

} // namespace pramutik
