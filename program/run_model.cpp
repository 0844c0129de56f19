#include "program/run_model.hpp"

#include "pramutik/model/two_centre.hpp"
#include "program/run_state.hpp"

namespace pramutik {

void ReadRunModel(RunState& run, const std::string& fileName) {
    ReadModelConstants(fileName, run.gravityModel);
    run.keplerMu = run.gravityModel.mu;
    run.keplerRe = run.gravityModel.re;
    ReadZonalHarmonics(fileName, run.gravityModel);
    // c and sigma come from J2, J3 and the radius, before the tesseral table.
    ComputeTwoCentreParameters(run.gravityModel);
    ReadTesseralHarmonics(fileName, run.gravityModel);
}

} // namespace pramutik
