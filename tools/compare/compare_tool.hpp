#pragma once
// The compare program: options, the model constants, the two starts, the
// table and the files.
#include <string>
#include <vector>

#include "pramutik/base/extended.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "tools/compare/corrected_orbit.hpp"
#include "pramutik/fit/start_fit.hpp"

namespace pramutik {

// Corrections to the two-centre orbit that the builder may add. Each one is an
// OrbitBuilder of its own (start_fit.hpp), made from the model by
// SelectOrbitBuilder, so that the fit, the residuals and the reports take it
// unchanged: the zonal one is ZonalCorrectedOrbitBuilder (zonal_builder.hpp);
// one that is not wired in yet is refused there.
struct OrbitCorrections {
    bool zonal = false;     // --zonal-correction
    bool tesseral = false;  // --tesseral-correction (the zonal one on as well)
    bool sideBySide = false; // --side-by-side: plain, zonal and both corrections in one table
    int degree = -1;        // --degree N, the highest zonal degree of the field; -1: every zonal of the model (70)
    bool greenwichGiven = false;
    extended greenwichDeg = 0;  // --greenwich DEG, Earth-fixed x from inertial x at greenwichTime
    extended greenwichTime = 0; // s, when greenwichDeg holds (compare: the first record)
    double tesseralTolerance = 1e-5; // --tesseral-tolerance KM, smallest kept term
    int threads = 0;        // the tesseral set-up's threads (compare's --threads); 0: the available cores, at most 8
    // --precision: the path of the orbit's positions in the reported residuals
    // (fast_state.hpp). Fast, within some 1e-10 km of the extended path over 7
    // days, is the default of a comparison with a trajectory at metres.
    Precision precision = Precision::fast;
    // --fit-precision: the path of the positions in the fit. Extended by
    // default: the fitted start and rms are printed to 20 and 11 digits, which
    // the fast path's rounding (some 1e-11 km per position, 1e-4 of the
    // forward-difference steps) would move within the fit's own resolution.
    Precision fitPrecision = Precision::extended;
};

// The same corrections with the fit on the given path (the builder of the
// reported residuals: OnPath(corrections, corrections.precision)).
OrbitCorrections OnPath(OrbitCorrections corrections, Precision precision);

struct CompareOptions {
    bool help = false;
    bool version = false;   // --version
    std::string modelFile = "jgm3.dat"; // without --model: DefaultDataFile("jgm3.dat")
    extended fitDays = 0;   // 0: the whole trajectory
    std::string csvFile;    // empty: none
    std::string plotFile;   // empty: none
    std::string trajectoryFile;
    unsigned threads = 0;   // 0: one per available core (AvailableCores)
    OrbitCorrections corrections;
};

// Fills `options` from the arguments (without the program name); false with a
// message for an unknown option, a missing or malformed value, a missing or
// second trajectory, or output files that coincide with each other or with an
// input.
bool ParseCompareOptions(const std::vector<std::string>& args, CompareOptions& options, std::string& message);

// The builder of the orbit with the requested corrections, from the model (mu,
// re, J[1..70], c, sigma filled; the coefficient table too for a tesseral
// correction), its positions on the path corrections.fitPrecision; false with
// a message when a correction is not available.
bool SelectOrbitBuilder(const OrbitCorrections& corrections, const GravityModel& model, OrbitBuilder& builder,
                        std::string& message);

// The corrections without the tesseral one: the orbit whose builder a
// comparison with the tesseral correction fits, the correction of the first
// record added to it as a fixed term (ComparisonSettings::fixedTerm).
OrbitCorrections OrbitPart(OrbitCorrections corrections);

// Given: the fit's settings, the corrections and the model of the fit's
// builder (as SelectOrbitBuilder). Returned: the settings with the Jacobian's
// columns from the orbit with the same corrections on the fast path and
// without the tesseral correction: the corrected builder keeps that fixed from
// its first start, so it cancels in the differences (start_fit.hpp). Every
// front end fits with these settings, so that their fitted starts agree.
FitSettings WithFastJacobian(FitSettings fit, OrbitCorrections corrections, const GravityModel& model);

// The model as compare uses it: mu, re, the zonal harmonics, and c, sigma from
// J2 and J3 (SolveTwoCentreParameters). Throws pramutik::Error when the file
// cannot be read or gives no two-centre parameters.
GravityModel ReadCompareModel(const std::string& modelFile);
OrbitConstants ConstantsOf(const GravityModel& model);
// ConstantsOf(ReadCompareModel(modelFile)).
OrbitConstants ReadOrbitConstants(const std::string& modelFile);

// The tesseral correction's choice for the corrected-orbit builder
// (corrected_orbit.hpp): the zonal and tesseral corrections to the degree, the
// Greenwich angle and tolerance of `corrections`.
CorrectionChoice TesseralChoice(const OrbitCorrections& corrections);

std::string CompareHelpText();

// Runs the program; returns the exit status: 0 done (also when the fit did not
// converge: then the report says so and no fitted columns are written), 1 bad
// input or a failed output, 2 a faulty command line. Messages go to standard
// error, the report to standard output. On failure no output file is left.
int RunCompareTool(const std::vector<std::string>& args);

} // namespace pramutik
