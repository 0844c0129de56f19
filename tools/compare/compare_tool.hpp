#pragma once
// The compare program: options, the model constants, the two starts, the
// table and the files.
#include <string>
#include <vector>

#include "pramutik/base/extended.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/corrections/corrected_orbit.hpp"
#include "pramutik/fit/start_fit.hpp"
#include "pramutik/theory/theory.hpp"
#include "tools/common/command_line.hpp"

namespace pramutik {

struct CompareOptions {
    bool help = false;
    bool version = false;   // --version
    std::string modelFile = "jgm3.dat"; // without --model: DefaultDataFile("jgm3.dat")
    bool modelDefaulted = false;        // no --model given: DefaultDataFile chose modelFile
    extended fitDays = 0;   // 0: the whole trajectory
    std::string csvFile;    // empty: none
    std::string plotFile;   // empty: none
    std::string trajectoryFile;
    // Real orbits (sp3.hpp): the SP3 files after the first, in time order;
    // --satellite ID; --eop FILE.
    std::vector<std::string> laterTrajectoryFiles;
    std::string satellite;
    std::string eopFile;
    unsigned threads = 0;   // 0: one per available core (AvailableCores)
    // The orbit's corrections (--corrections, default DefaultCorrections,
    // zonal+tesseral; its aliases --zonal-correction, --tesseral-correction;
    // --degree, --greenwich, --tesseral-tolerance, the set-up's --threads); its
    // precision is the fit's path (--fit-precision): extended by default, as
    // the fitted start and rms are printed to 20 and 11 digits, which the fast
    // path's rounding (some 1e-11 km per position, 1e-4 of the
    // forward-difference steps) would move within the fit's own resolution.
    CorrectionSettings corrections = [] {
        CorrectionSettings s;
        s.corrections = DefaultCorrections;
        return s;
    }();
    bool degreeGiven = false;    // --degree N; otherwise every zonal of the model (70)
    bool greenwichGiven = false; // --greenwich DEG overrides the trajectory's Earth orientation
    bool sideBySide = false;     // --side-by-side: plain, zonal and both corrections in one table
    // --precision: the path of the orbit's positions in the reported
    // residuals (fast_state.hpp). Fast, within some 1e-10 km of the extended
    // path over 7 days, is the default of a comparison with a trajectory at metres.
    Precision precision = Precision::fast;
    // The forces of --corrections (moon, sun, srp, drag), --srp-area-mass,
    // --drag-area-mass, --density-scale and --estimate (the epoch and the
    // Earth orientation come from the trajectory and --eop).
    ForceParameters forces;
};

// Fills `options` from the arguments (without the program name; the grammar of
// tools/common/command_line.hpp); false with a message for an unknown option, a missing or malformed value, a missing or
// second trajectory, or output files that coincide with each other or with an
// input.
bool ParseCompareOptions(const std::vector<std::string>& args, CompareOptions& options, std::string& message);

std::string CompareHelpText();

// Runs the program; returns the exit status: 0 done (also when the fit did not
// converge: then the report says so and no fitted columns are written), 1 bad
// input or a failed output, 2 a faulty command line. Messages go to standard
// error, the report to standard output. On failure no output file is left.
int RunCompareTool(const std::vector<std::string>& args);

} // namespace pramutik
