#pragma once
// The Earth of every test and benchmark, from one place: the JGM-3 model shipped
// in data/jgm3.dat (GMAT's JGM3.cof converted by modelconv), read by the
// library's own readers, its two fixed centres fitted by
// ComputeTwoCentreParameters (the fit that tests/pramutik/model/two_centre_test
// checks against the closed form of the centres' harmonics), and the catalogue
// of the six test orbits.
#include <string>

#include "pramutik/base/extended.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/model/two_centre.hpp"

namespace pramutik::earth {

// The shipped model's constants (mu in km^3/s^2 = 398600.4415, re in km =
// 6378.1363), zonal harmonics J[1..70] (J2 = 1.0826266906e-3, J3 =
// -2.5324353458e-6) and two centres (c = 209.729 km, sigma = -0.035568), read on
// the first call; the coefficient table is not loaded.
inline const GravityModel& ShippedModel() {
    static const GravityModel model = [] {
        const std::string path = std::string(PRAMUTIK_SOURCE_DIR) + "/data/jgm3.dat";
        GravityModel m;
        ReadModelConstants(path, m);
        ReadZonalHarmonics(path, m);
        ComputeTwoCentreParameters(m);
        return m;
    }();
    return model;
}

// The same with the coefficient table loaded: the full 70 x 70 field.
inline const GravityModel& ShippedFullModel() {
    static const GravityModel model = [] {
        GravityModel m = ShippedModel();
        ReadTesseralHarmonics(std::string(PRAMUTIK_SOURCE_DIR) + "/data/jgm3.dat", m);
        return m;
    }();
    return model;
}

struct Constants {
    extended mu;    // km^3/s^2
    extended re;    // km
    extended J2;    // unnormalised, J_n = -C_n0
    extended J3;
    extended c;     // km, the two centres at z = c (sigma +- i)
    extended sigma;
};

inline Constants JGM3() {
    const GravityModel& m = ShippedModel();
    return {m.mu, m.re, m.J[2], m.J[3], m.c, m.sigma};
}

// The six test orbits of the experiments ("variant" 1 to 6): semi-major axis in
// equatorial radii, eccentricity, inclination in degrees.
struct TestOrbit {
    extended aOverRe;
    extended e;
    extended inclDeg;
};

inline constexpr TestOrbit testOrbits[6] = {
    {1.1L, 0.001L, 51.2L}, {1.5L, 0.005L, 98.1L}, {1.6L, 0.02L, 47.7L},
    {1.8L, 0.1L, 73.4L},   {2.0L, 0.2L, 109.0L},  {4.0L, 0.7L, 64.3L},
};

} // namespace pramutik::earth
