/*
 * Takes the four constants a fit's orbit needs from a gravity model, either one in memory or one
 * read from file.
 */
#include "pramutik/fit/orbit_constants.hpp"

#include "pramutik/model/two_centre_model.hpp"

namespace pramutik {

OrbitConstants ConstantsOf(const GravityModel& model) { return {model.mu, model.re, model.c, model.sigma}; }

OrbitConstants ReadOrbitConstants(const std::string& modelFile) { return ConstantsOf(ReadTwoCentreModel(modelFile)); }

} // namespace pramutik
