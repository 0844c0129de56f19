#pragma once
// The model as the intermediate orbit and its corrections use it.
// Thread safety: reads the file named; no shared state.
#include <string>

#include "pramutik/model/gravity_model.hpp"

namespace pramutik {

// Given: the path of a model file in the batch program's layout (data/jgm3.dat).
// Returned: the model with mu (km^3/s^2), re (km), the zonal harmonics, and c
// (km), sigma from J2 and J3 (SolveTwoCentreParameters); the tesseral table is
// not read (ReadTesseralHarmonics adds it).
// Notes: throws pramutik::Error naming the file when it cannot be read, gives
// no positive finite mu and re, or gives no two-centre parameters.
GravityModel ReadTwoCentreModel(const std::string& modelFile);

} // namespace pramutik
