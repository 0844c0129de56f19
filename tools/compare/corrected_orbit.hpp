#pragma once
// The builders of the corrected intermediate orbits for the comparison: the
// zonal correction (pramutik/convert/zonal_corrected_orbit.hpp) and, on top of
// it, the tesseral correction (pramutik/convert/tesseral_correction.hpp). The
// fit knows only the OrbitBuilder interface (start_fit.hpp), so it fits the
// corrected orbit: every trial start builds its own zonally corrected orbit,
// under the tesseral correction of the first record, which is made once and
// held fixed. A tesseral correction rebuilt at every trial start would carry
// its double rounding (some 1e-12 km) from one start to the next, 3e-7 km
// apart in the forward-difference Jacobian: a noise that stops the fit near
// 1e-6 km of Gauss-Newton change; the correction's own dependence on the start
// is of second order (a start moved by 0.1 km changes it by some 1e-4 of itself).
#include <string>

#include "pramutik/base/extended.hpp"
#include "pramutik/convert/fast_state.hpp"
#include "pramutik/convert/tesseral_correction.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/fit/start_fit.hpp"

namespace pramutik {

struct CorrectionChoice {
    bool zonal = false;    // zonal correction of the frequencies and start energy
    bool tesseral = false; // tesseral and sectorial terms (order m >= 1)
    int degree = MaxDegree; // highest degree (and order) of both corrections
    extended greenwichDeg = 0; // deg, Greenwich angle at the first record (tesseral)
    extended firstTime = 0;    // s, time of the first record
    TesseralSettings tesseralSettings; // tolerance, samples, threads; the rest is set here
    Precision precision = Precision::extended; // path of the intermediate orbit's positions (fast_state.hpp)
};

// Given: the model (mu, re, J, c, sigma and, for the tesseral correction, the
// tesseral table), the choice. Returned: the builder of the intermediate orbit
// with those corrections; the tesseral correction is made at the first start
// it is given (Greenwich angle greenwichDeg + omegaE (t0 - firstTime)) and
// kept for the later ones. Notes: the builder throws the errors
// of OrbitOfState, BuildZonalCorrectedOrbit and MakeTesseralCorrection.
OrbitBuilder CorrectedOrbitBuilder(const GravityModel& model, const CorrectionChoice& choice);

// The tesseral correction of the first record, as the builder makes and keeps
// it (for the report: terms kept, set-up time). Throws as MakeTesseralCorrection.
TesseralCorrection FirstTesseralCorrection(const GravityModel& model, const CorrectionChoice& choice,
                                           const StartState& first);

// "zonal and tesseral corrections on: ..." for the table and the plot.
std::string TesseralCorrectionLabel(int degree);

} // namespace pramutik
