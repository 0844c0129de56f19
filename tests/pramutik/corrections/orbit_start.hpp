#pragma once
// The start of the tesseral correction's tests: a state from Kepler elements
// in the model's field, the orbit's constants and its Euler angles; for the
// catalogue orbits of tests/support/earth.hpp with a chosen node, argument of
// perigee and mean anomaly.
#include "pramutik/convert/conversion.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "tests/support/earth.hpp"
#include "tests/support/reference_motion.hpp"

namespace pramutik {

struct OrbitStart {
    Vector3 r, v; // km, km/s
    EulerOrbit orbit;
    EulerAngles angles;
};

// Given: the model (its mu), the Kepler elements k (km, rad).
// Returned: the state, the orbit's constants and the Euler angles of that state.
inline OrbitStart StartFromKepler(const GravityModel& model, const reference::Kepler& k) {
    OrbitStart s;
    reference::KeplerState(k, model.mu, s.r, s.v);
    FillOrbitConstants(s.orbit, model);
    StateToElements(s.r, s.v, s.orbit, s.angles.l, s.angles.g, s.angles.h);
    return s;
}

// Given: the model (its re and mu), the catalogue orbit's number (from 1),
// the node, argument of perigee and mean anomaly in degrees.
// Returned: its start as StartFromKepler gives it.
inline OrbitStart CatalogueStart(const GravityModel& model, int variant, extended nodeDeg = 30,
                                 extended argpDeg = 40, extended meanDeg = 50) {
    const earth::TestOrbit& c = earth::testOrbits[variant - 1];
    using reference::degree;
    return StartFromKepler(model, {c.aOverRe * model.re, c.e, c.inclDeg * degree, nodeDeg * degree,
                                   argpDeg * degree, meanDeg * degree});
}

} // namespace pramutik
