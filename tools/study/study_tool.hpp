#pragma once
// The study program: options, the pool of threads over the orbits, the results
// file written in the orbits' order as they finish, resumption, interruption,
// shards, their merge, the summary and the map.
//
// The pool: a small std::thread pool that takes the orbits one at a time from
// an atomic counter (a dynamic schedule: an orbit near the surface costs more
// steps than a high one). std::thread rather than OpenMP or TBB because the
// stop on SIGINT is a test of one flag before the next orbit is taken, errors
// stay C++ exceptions of one orbit, and no run-time library is added; each
// orbit runs wholly on one thread, so its figures do not depend on the pool.
// Finished rows wait in a buffer until every orbit before them is written, so
// the file holds a run's rows in order at every moment and a run's memory is
// the buffer (about one row per thread) and the orbits in flight, whatever the
// size of the grid.
#include <functional>
#include <string>
#include <vector>

#include "pramutik/corrections/corrected_orbit.hpp"
#include "pramutik/fit/orbit_constants.hpp"
#include "pramutik/model/two_centre_model.hpp"
#include "tools/study/study_orbit_run.hpp"
#include "tools/study/study_orbits.hpp"
#include "tools/study/study_results.hpp"
#include "tools/common/command_line.hpp"

namespace pramutik {

struct StudyOptions {
    bool help = false;
    bool version = false;          // --version
    // Passed on to integrate's parser: --model --field --degree --order --days
    // --step --rel-tol --abs-tol --greenwich.
    std::vector<std::string> integrateArgs;
    extended fitDays = 0;          // 0: the whole trajectory
    bool precisionGiven = false;   // --precision given (else fast, extended in the two-centre field)
    // --corrections (--zonal-correction: zonal); its precision is the fit's
    // path (--fit-precision, default extended). Without --corrections:
    // DefaultCorrections (zonal+tesseral) reduced to the field integrated
    // (zonal for --field zonal or an order below the degree, none for the
    // two-centre field).
    CorrectionSettings corrections = [] {
        CorrectionSettings s;
        s.corrections = DefaultCorrections;
        return s;
    }();
    bool correctionsGiven = false;
    // The forces of --corrections (moon, sun, srp, drag) and their parameters
    // (--srp-area-mass, --drag-area-mass, --density-scale, --bulge-exponent):
    // integrated and corrected for, with integrate's --epoch (the grid's states
    // then in the GCRS at that epoch; --time-scale, --eop passed on with it).
    ForceParameters forces;
    Precision precision = Precision::fast; // --precision: the residuals' path
    unsigned threads = 0;          // 0: one per available core (AvailableCores)
    std::size_t shard = 0, shards = 1;
    std::string outFile = "study.csv";
    std::string mapFile;           // empty: none
    std::string orbitsFile;        // empty: the grid
    OrbitGrid grid;
    bool progress = true;          // a progress bar when standard error is a terminal
};

// Fills `options` from the arguments (without the program name); false with a
// message for an unknown option, a missing or malformed value (numbers are
// decimal and within the range of a double; the step is > 0), grid options
// beside --orbits, or an output that coincides with an input or another
// output (names compared once made absolute, links and ".." resolved).
bool ParseStudyOptions(const std::vector<std::string>& args, StudyOptions& options, std::string& message);

// What an existing results file already holds of this study.
struct Resumption {
    bool resumed = false;   // the file exists, is not empty and is this study's
    ResultsTable existing;
    std::vector<bool> done; // by orbit number
};

// Given: the options (outFile, shard), the orbits, the context (its setup
// naming the orbits), the results header and the days. Returned: empty, with
// `r` filled, or why the file cannot be resumed by this study (read errors with
// file and line; another header; a row of another grid, orbits file, shard or
// settings). A missing or empty file is nothing to resume.
std::string ReadResumption(const StudyOptions& o, const OrbitSet& set, const StudyContext& context,
                           const std::string& header, int days, Resumption& r);

// Called with an orbit's number: by the thread that takes the orbit, before it
// starts on it, and after the orbit's row is written (for tests that interrupt
// a run at a known place).
struct StudyHooks {
    std::function<void(std::size_t orbit)> orbitTaken;
    std::function<void(std::size_t orbit)> rowWritten;
};

// Runs a study; returns the exit status: 0 done, 1 a failed input or output
// (a results file that is no regular file, or that another run holds locked),
// 2 a faulty command line, 130 interrupted by SIGINT (the file then holds the
// rows finished so far; a run with the same options resumes it).
int RunStudy(const StudyOptions& options, const StudyHooks& hooks = {});

// study merge --out FILE [--map FILE.png] SHARD.csv...: exit status as above.
int RunStudyMerge(const std::vector<std::string>& args);

std::string StudyHelpText();

// The whole program: "merge" as the first argument, or a study. A report that
// cannot be written to standard output (a full disk, /dev/full) makes the exit
// status 1 where it would be 0.
int RunStudyTool(const std::vector<std::string>& args);

} // namespace pramutik
