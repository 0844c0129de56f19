#pragma once
// The four constants of the intermediate orbit from a model.
// Thread safety: no shared state.
#include <string>

#include "pramutik/model/gravity_model.hpp"
#include "pramutik/fit/start_fit.hpp"

namespace pramutik {

// Given: a model with mu, re, c and sigma (ReadTwoCentreModel).
// Returned: its mu (km^3/s^2), re (km), c (km) and sigma.
OrbitConstants ConstantsOf(const GravityModel& model);

// Returned: ConstantsOf(ReadTwoCentreModel(modelFile)); throws its errors.
OrbitConstants ReadOrbitConstants(const std::string& modelFile);

} // namespace pramutik
