// The model of the intermediate orbit: the constants and zonals of the file,
// checked, and the two centres solved from J2 and J3.
#include "pramutik/model/two_centre_model.hpp"

#include <cmath>

#include "pramutik/base/error.hpp"
#include "pramutik/model/two_centre.hpp"

namespace pramutik {

GravityModel ReadTwoCentreModel(const std::string& modelFile) {
    GravityModel model;
    ReadModelConstants(modelFile, model);
    ReadZonalHarmonics(modelFile, model);
    // An empty or foreign file reads as no model at all: say so by its name.
    if (!(model.mu > 0) || !(model.re > 0) || !std::isfinite(model.mu) || !std::isfinite(model.re))
        throw Error(ErrorCode::MalformedFile, "the model file gives no positive mu and reference radius", modelFile);
    try {
        SolveTwoCentreParameters(model);
    } catch (const Error& e) {
        throw Error(e.code(), "the model's two centres: " + e.message(), modelFile);
    }
    return model;
}

} // namespace pramutik
