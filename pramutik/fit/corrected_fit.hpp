#pragma once
// The fit's settings for a corrected orbit: the Jacobian's columns from the
// same orbit on the fast path, without the tesseral correction.
#include "pramutik/corrections/corrected_orbit.hpp"
#include "pramutik/fit/start_fit.hpp"
#include "pramutik/model/gravity_model.hpp"

namespace pramutik {

// WithFastJacobian: the fit's settings with their Jacobian builder.
//
// Given: the fit's settings, the model and the corrections of the fit's
// builder (as CorrectedOrbitBuilder takes them).
// Returned: the settings with jacobianBuild the orbit of the same corrections
// on the fast path, without the tesseral correction, and jacobianPrecision
// fast.
// Notes:
//  1. The corrected builder keeps its tesseral correction fixed from its first
//     start, so that part is the same for every start and cancels in the
//     differences of the Jacobian (start_fit.hpp gives the resolution).
//  2. compare, study, propagate and Python fit with these settings, so that
//     their fitted starts agree.
//  3. Throws as CorrectedOrbitBuilder for a degree outside 2..70.
FitSettings WithFastJacobian(FitSettings fit, const GravityModel& model, CorrectionSettings corrections);

} // namespace pramutik
