#pragma once
// The accuracy catalogue: orbits that users fly, each integrated for 7 days in
// the full 70 x 70 field (and in the zonal field J2..J70) by integrate's
// library, then compared with the intermediate orbit by compare's library:
// plain, with the zonal correction, with the zonal and tesseral corrections,
// each from the first state and fitted over the whole span, exactly as
// `compare` builds them (CorrectedOrbitBuilder).
//
// The catalogue file (bench/accuracy_catalogue.txt): '#' starts a comment; one
// orbit a line of ten fields
//   name class a e i node peri mean step start
// name and class of the characters A-Z a-z 0-9 . _ + - (they become table
// cells and plot labels); a in km, or T1..T6 for the batch program's test orbit
// (a, e, i from TestOrbitElements in the model's radius; e and i then '-');
// angles in degrees; step the output step in s (1 to 3600); start 'first' (the
// Keplerian state at t = 0), 'emin' (the record of least osculating
// eccentricity of a pre-run) or 'emin:E' (the same, the Keplerian start's
// eccentricity vector moved so that the least e is E, 1e-8 to 1e-3); see
// RunCatalogueOrbit.
//
// What the figures leave out: max |dr| is taken at the records only (every 60
// to 300 s; the GTO and Molniya orbits at 30 s instead of 120 s change by at
// most 0.2 %, 0.446 to 0.447 km at most); the cost figures of a report run are
// measured while the other orbits run on the other cores (on a loaded machine
// within a factor 2 of the benchmark mode's); the trajectories carry the
// integration's own error (below 1e-10 km over 7 days for test orbit 1 in the
// two-centre field, where the orbit is exact), far below every figure.
#include <string>
#include <vector>

#include "pramutik/base/extended.hpp"
#include "pramutik/model/gravity_model.hpp"

namespace pramutik {

struct CatalogueOrbit {
    std::string name;
    std::string orbitClass;
    int testOrbit = 0;                 // 1..6, or 0 for given elements
    extended a = 0, e = 0, iDeg = 0;   // km, -, deg (given elements)
    extended angles[3] = {0, 0, 0};    // node, argument of pericentre, mean anomaly (deg)
    extended step = 60;                // s, output step of the trajectories
    bool eccentricityMinimum = false;  // start at the least osculating e of a pre-run
    extended eccentricityTarget = 0;   // > 0: the start's e-vector moved until that least e is this
    int line = 0;                      // line in the catalogue file
};

// Given: the text of a catalogue and the name of its file (for messages).
// Returned: the orbits in the order of their lines.
// Notes: throws pramutik::Error (MalformedFile, naming the file and line) for a
// line with another number of fields, a malformed or out-of-range number, an
// unknown start kind or test orbit, a name or class with other characters, a
// name given twice, and a catalogue without orbits.
std::vector<CatalogueOrbit> ParseCatalogue(const std::string& text, const std::string& file);
// The same on a file (FileNotOpened, FileNotRead as well).
std::vector<CatalogueOrbit> ReadCatalogue(const std::string& file);

// One comparison: max |dr| over the span from the first state and fitted.
struct RunFigures {
    bool done = false;          // false: not run, or the first state was refused (see error)
    extended first = 0;         // km, max |dr| from the first state
    bool converged = false;
    extended fitted = 0;        // km, max |dr| of the fitted orbit (when converged)
    extended rms = 0;           // km, rms of the fit (also when not converged)
    int iterations = 0;
    std::string failure;        // the fit's reason when not converged
    std::string error;          // the builder's error for the first state
};

struct OrbitFigures {
    CatalogueOrbit orbit;
    // Osculating elements of the first record (the start of the 7-day runs).
    extended a = 0, e = 0, iDeg = 0; // km, -, deg
    extended pericentreHeight = 0;   // km, a (1 - e) - re
    extended startTime = 0;          // s, time of the first record
    Vector3 r0{}, v0{};              // km, km/s: the state of the first record
    extended periodHours = 0;
    std::size_t records = 0;
    RunFigures plain, zonal, tesseral; // full field
    RunFigures zonalFieldPlain, zonalFieldZonal; // zonal field J2..J70
    double setupSeconds = 0;        // building the zonally and tesseral corrected orbit at the first state
    double zonalSetupSeconds = 0;   // building the zonally corrected orbit at the first state
    double microsecondsPerState = 0; // one position of the corrected orbit (zonal and tesseral)
    double integrationSeconds = 0;  // both trajectories (and the pre-run)
    double seconds = 0;             // the whole orbit
    std::string error;              // a failure of the orbit as a whole (integration)
};

struct CatalogueSettings {
    extended days = 7;        // span of the trajectories
    extended preRunDays = 2;  // pre-run of an 'emin' start, output every preRunStep
    extended preRunStep = 10; // s
    extended tuningHours = 3; // pre-run of an 'emin:E' start, per trial of the start
    bool zonalField = true;   // also the runs in the zonal field J2..J70
    bool fit = true;          // also the fits
    unsigned fitThreads = 1;  // threads of one fit and of the tesseral set-up
};

// Given: the model with mu, re, J, c, sigma and the tesseral table (ReadTwoCentreModel
// and ReadTesseralHarmonics); one orbit; the settings. Returned: its figures.
// The trajectories: integrate's field, initial state and propagator
// (MakeField, MakeInitialState, AdvanceState) with integrate's defaults (the
// full field of degree and order 70 rotating at EarthRotationRate, Greenwich
// angle 0 at t = 0; RKF 7(8), tolerance 1e-18), records at t0 + k step.
// An 'emin' start: a pre-run from the Keplerian state over preRunDays at
// preRunStep, its record of least osculating e, refined between its two
// neighbours at 0.05 s; the 7-day runs start from that state at its time.
// An 'emin:E' start: pre-runs over tuningHours; after each, the Keplerian
// start's (e cos w, e sin w) is moved by the in-plane part of the least
// e-vector found, scaled so that the next least e is E (over a few hours the
// start's e-vector carries over to the later one almost unturned), until that
// least e lies within a factor 1.5 of E (at most 8 trials).
// Notes: never throws for the orbit's own failures (they go into the error
// fields); thread-safe for distinct orbits.
OrbitFigures RunCatalogueOrbit(const GravityModel& model, const CatalogueOrbit& orbit,
                               const CatalogueSettings& settings);

// Osculating two-body eccentricity of a state (mu in km^3/s^2).
extended OsculatingEccentricity(extended mu, const Vector3& r, const Vector3& v);

// The markdown report: the table per orbit, the distribution per class, the
// targets and whether they are met, the cost. `heading` goes under the title
// (how it was made).
std::string AccuracyReport(const std::vector<OrbitFigures>& figures, const std::string& heading);

// Draws the distribution per class (log scale in km) into the PNG `file` with
// gnuplot; throws OutputError when gnuplot fails.
void WriteAccuracyPlot(const std::vector<OrbitFigures>& figures, const std::string& file);

} // namespace pramutik
