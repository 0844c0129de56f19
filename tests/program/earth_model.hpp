#pragma once
// The Earth of the shipped JGM-3 model set into the program-wide records, as
// the model readers and the two-centre derivation leave them after the first
// steps of a run (the coefficient table is not needed by the experiments).
#include "program/run_model.hpp"
#include "tests/support/earth.hpp"

namespace pramutik {

inline void SetEarthModel() {
    gravityModel = earth::ShippedModel();
    keplerMu = gravityModel.mu;
    keplerRe = gravityModel.re;
}

} // namespace pramutik
