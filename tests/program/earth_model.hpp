#pragma once
// The Earth's gravity constants of JGM-3 set directly into the program-wide
// records, as the model reader and the two-centre derivation would leave them.
#include <cmath>

#include "pramutik/base/extended.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "program/run_model.hpp"

namespace pramutik {

inline void SetEarthModel() {
    const extended mu = 398600.4415L; // km^3/s^2
    const extended re = 6378.1363L;   // km
    const extended J2 = 1.0826266835531513e-3L;
    const extended J3 = -2.5326564853322355e-6L;
    // The two centres reproduce J2 and J3: s0 = J3/(2 J2), c^2 = (J2 - s0^2) re^2,
    // sigma = s0 re/c (c about 209.7 km, sigma about -0.0355).
    const extended s0 = J3 / (2.0L * J2);
    gravityModel.mu = mu;
    gravityModel.re = re;
    gravityModel.c = std::sqrt(J2 - s0 * s0) * re;
    gravityModel.sigma = s0 * re / gravityModel.c;
    gravityModel.J[2] = J2;
    gravityModel.J[3] = J3;
    keplerMu = mu;
    keplerRe = re;
}

} // namespace pramutik
