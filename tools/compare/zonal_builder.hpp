#pragma once
// The orbit builder of compare with the first-order zonal correction: the
// intermediate orbit through a start state, its start energy made the mean one
// and its frequencies corrected by the secular rates of the zonal harmonics
// that the two centres leave out, and its long-period drift of the
// eccentricity vector and of i (pramutik/orbit/zonal_correction.hpp,
// pramutik/convert/zonal_corrected_orbit.hpp).
#include <string>

#include "pramutik/convert/fast_state.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/fit/start_fit.hpp"

namespace pramutik {

// Given: a model with mu, re, J[1..70], c and sigma filled; the highest degree
// N (2..70) of the model's zonals in the field to be matched. Returned: the
// builder; the orbit it makes moves along with l = (t - t0) nL + l0 (and g, h
// alike) as the plain one does, with the drift added (ZonalCorrectedState).
// Notes: the builder throws pramutik::Error for a start outside the domain of
// the orbit (OrbitOfState) or of the correction (Equatorial: an osculating
// ellipse without a node). `precision` chooses the path of the positions (as
// IntermediateOrbitBuilder); the drift is added in extended precision on both.
OrbitBuilder ZonalCorrectedOrbitBuilder(const GravityModel& model, int degree,
                                        Precision precision = Precision::extended);

// "zonal correction on: J2..JN of the model beyond the two centres, first order".
std::string ZonalCorrectionLabel(int degree);

} // namespace pramutik
