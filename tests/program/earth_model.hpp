#pragma once
// The Earth of the shipped JGM-3 model set into a run state, as the model
// readers and the two-centre derivation leave it after the first steps of a run
// (the coefficient table is not needed by the experiments).
#include "program/run_state.hpp"
#include "tests/support/earth.hpp"

namespace pramutik {

inline void SetEarthModel(RunState& run) {
    run.gravityModel = earth::ShippedModel();
    run.keplerMu = run.gravityModel.mu;
    run.keplerRe = run.gravityModel.re;
}

} // namespace pramutik
