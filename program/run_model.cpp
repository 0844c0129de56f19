#include "program/run_model.hpp"

#include "pramutik/model/two_centre.hpp"

namespace pramutik {

void ReadRunModel(const std::string& fileName) {
    ReadModelConstants(fileName, gravityModel);
    keplerMu = gravityModel.mu;
    keplerRe = gravityModel.re;
    ReadZonalHarmonics(fileName, gravityModel);
    // c and sigma come from J2, J3 and the radius, before the tesseral table.
    ComputeTwoCentreParameters(gravityModel);
    ReadTesseralHarmonics(fileName, gravityModel);
}

} // namespace pramutik
