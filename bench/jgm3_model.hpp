#pragma once
// The shipped JGM-3 model with its two-centre parameters, read once for the
// benchmarks.
#include <memory>
#include <string>

#include "pramutik/model/gravity_model.hpp"
#include "pramutik/model/two_centre.hpp"

namespace pramutik::bench {

inline const GravityModel& Jgm3() {
    static const std::unique_ptr<GravityModel> model = [] {
        auto m = std::make_unique<GravityModel>();
        const std::string file = std::string(PRAMUTIK_SOURCE_DIR) + "/data/jgm3.dat";
        ReadModelConstants(file, *m);
        ReadZonalHarmonics(file, *m);
        ComputeTwoCentreParameters(*m);
        ReadTesseralHarmonics(file, *m);
        return m;
    }();
    return *model;
}

} // namespace pramutik::bench
