#pragma once
// The gravity model of the run: the program-wide record that the model steps
// fill before the first experiment, and the two constants of the Keplerian
// initial states and the test-orbit catalogue.
#include <string>

#include "pramutik/base/extended.hpp"
#include "pramutik/model/gravity_model.hpp"

namespace pramutik {

// The program-wide model of the batch program.
extern GravityModel gravityModel;

// Gravitational parameter (km^3/s^2) and equatorial radius (km) of the Keplerian
// initial states and the test-orbit catalogue: the built-in values 398600.448
// and 6378.14 until the run has read the model's constants, which then replace
// them.
extern extended keplerMu;
extern extended keplerRe;

// The model steps of the run, unchecked as the batch program runs them under its
// traps: the constants (copied to keplerMu and keplerRe), the zonal harmonics,
// the two-centre parameters from J2, J3 and the radius, the coefficient table,
// all into gravityModel.
void ReadRunModel(const std::string& fileName);

} // namespace pramutik
