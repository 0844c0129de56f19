#pragma once
// The checked calls between a Cartesian state and the intermediate orbit: they
// test the domain of the theory, then run the same computation as the
// unchecked StateToElements and ElementsToState (conversion.hpp) and give the
// same results to the last bit. Every failure throws pramutik::Error with the
// code named below and a message with the offending values.
//
// Accuracy (20000 random Earth orbits, see euler_orbit.hpp): StateOfOrbit at the
// angles of OrbitOfState returns the position to a median 4.4e-15 km (99 %:
// 6.3e-14 km) and the velocity to 2.8e-18 km/s (99 %: 2.2e-16 km/s); exactly at
// an apsis up to 6.9e-8 km (pericentre) and 2.9e-7 km (apocentre).
//
// References: see euler_orbit.hpp (Aksenov, Grebenikov and Demin 1962, 1963;
// Vinti 1961; Charlier 1902; Pars 1965).
#include "pramutik/base/error.hpp"
#include "pramutik/base/extended.hpp"
#include "pramutik/convert/fast_state.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/orbit/euler_orbit.hpp"

namespace pramutik {

// Position (km) and velocity (km/s) in the equatorial frame of the gravity
// model, z along the polar axis.
struct StateVector {
    Vector3 position{};
    Vector3 velocity{};
};

// OrbitOfState: the intermediate orbit through a state and the state's angles.
//
// Given:
//   constants  an orbit record with mu (km^3/s^2, > 0), re (km, >= 0, the radius
//              of the reference body), c (km, >= 0) and sigma filled
//              (FillOrbitConstants); the other fields are not read
//   state      position (km) and velocity (km/s)
// Returned:
//   the complete orbit record (mu, re, c, sigma copied from constants)
//   angles     l, g, h (rad) of the state on that orbit
// Notes:
//   1. Throws pramutik::Error, checked in this order:
//        InvalidArgument  a constant or a state component not finite, or out of range
//        Collision        the state lies on or inside the spheroid rho = re
//        NotBound         energyInt >= 0: a parabolic or hyperbolic motion
//        Radial           thirdInt >= 0: no motion across the radius, the
//                         rho-quadrature degenerates
//        NoConvergence    the parameter iteration used its 9999 passes and its
//                         last change of eta2 is above 1e-17 (a cycle of a few
//                         units in the last place is the rounding level, accepted)
//        Collision        the pericentre rho1 = a (1 - e) is not above re (also
//                         when the roots are not finite: a nearly radial orbit)
//        Equatorial       the eta-motion has no amplitude (s <= 0): the orbit
//                         lies in the plane of the centres
//        Circular         e = 0: the anomaly of the rho-motion is undefined
//        NoConvergence    any other field or angle not finite
//   2. With the same inputs the results are bit for bit those of
//      FillOrbitConstants + StateToElements.
EulerOrbit OrbitOfState(const EulerOrbit& constants, const StateVector& state, EulerAngles& angles);
// The same with mu, re, c, sigma of a model (c and sigma derived).
EulerOrbit OrbitOfState(const GravityModel& model, const StateVector& state, EulerAngles& angles);

// StateOfOrbit: position and velocity at angles l, g, h.
//
// Given:
//   orbit   a complete orbit (from OrbitOfState)
//   angles  l, g, h (rad), any finite values (not reduced to one turn)
// Returned:
//   position (km) and velocity (km/s)
// Notes:
//   1. Throws pramutik::Error InvalidArgument for an incomplete orbit record
//      (a <= 0, s <= 0 or a frequency not finite) or angles that are not
//      finite, NoConvergence when the Kepler-like equation for E used its 55
//      Newton passes without the change falling to 1e-15 rad or to the
//      rounding of E (a few units in its last place, 1.8e-15 rad once
//      |E| > 2^14 rad).
//   2. Bit for bit the result of ElementsToState.
StateVector StateOfOrbit(const EulerOrbit& orbit, const EulerAngles& angles);
// The same on a chosen path: Precision::extended is the call above;
// Precision::fast narrows the orbit (NarrowOrbit) and evaluates the state in
// double on the reduced angles (FastElementsToState: within 30 r_max 2^-53
// + 4 |l| a 2^-64 of the extended state, 2.4e-11 km for a low orbit over 7
// days, fast_state.hpp). The same checks and errors; the fast path also needs
// |l|, |g|, |h| < 2^33 rad (InvalidArgument).
StateVector StateOfOrbit(const EulerOrbit& orbit, const EulerAngles& angles, Precision precision);

// The state dt seconds after the state at `angles`: StateOfOrbit at
// AdvanceAngles(orbit, angles, dt), on the extended path or the chosen one.
StateVector StateAfter(const EulerOrbit& orbit, const EulerAngles& angles, extended dt);
StateVector StateAfter(const EulerOrbit& orbit, const EulerAngles& angles, extended dt, Precision precision);

} // namespace pramutik
