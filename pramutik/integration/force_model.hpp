#pragma once
// The forces beside the Earth's field and the real epoch that they need: the
// Moon and the Sun (point masses, indirect), radiation pressure (cannonball,
// conical shadow), drag (Harris-Priester, co-rotating), the solid tide
// (degree 2, one k2), and the Earth-fixed field turned with the ITRS-GCRS
// rotation (IAU 2006/2000A) at the epoch's time instead of at a constant rate.
// The inertial frame is then the GCRS.
//
// The slowly varying parts are taken on nodes `nodeSpacing` seconds apart (an
// hour by default) and interpolated: the geocentric Moon and Sun by cubic
// Hermite interpolation on their positions and velocities; the ITRS-GCRS
// rotation (earth/terrestrial_frame.hpp) of each node is carried to the moment
// by the Earth rotation angle's change since the node (its rate times the UT1
// seconds, UT1 - TT linear between the nodes), and the two nodes' matrices
// so carried are interpolated linearly: what is left is the precession-
// nutation's and the pole's motion over the hour. Measured against the direct
// evaluation over 3 days (tests/pramutik/integration/force_model_test.cpp):
// the Moon's place within 1.1 m (ERFA's own velocity differs from its
// position's derivative by 3 mm/s), the Sun's within 8 mm, the terrestrial
// matrix within 2e-11 rad (0.14 mm at 7000 km); against the ephemerides' own
// errors (the Moon's 6 km rms) this is nothing. The nodes' matrices are made
// orthogonal to extended precision (one Newton step), so that the rotation
// leaves the central attraction's size alone to 1e-18.
//
// Thread safety: a ForceModel is read only; each propagator keeps its own
// EnvironmentCache.
#include "pramutik/base/extended.hpp"
#include <memory>

#include "pramutik/earth/eop_table.hpp"
#include "pramutik/earth/time_frames.hpp"
#include "pramutik/forces/atmosphere.hpp"
#include "pramutik/forces/solid_tides.hpp"
#include "pramutik/integration/force_field.hpp"

namespace pramutik {

struct ForceSelection {
    bool moon = false, sun = false, srp = false, drag = false, tides = false;
    bool Any() const { return moon || sun || srp || drag || tides; }
};

struct ForceModel {
    ForceSelection forces;
    extended srpAreaMass = 0;  // Cr A/m (m^2/kg)
    extended dragAreaMass = 0; // Cd A/m (m^2/kg)
    HarrisPriester atmosphere;
    extended k2 = TideLoveNumberK2;
    // The moment of t = 0 in TT.
    long long epochMjdTT = 0;
    extended epochSecondTT = 0;
    // Earth orientation: UT1 and the pole from a table, or without one
    // UT1 - TT held over the run (UT1 = UTC at the epoch) and the pole's xp,
    // yp (rad).
    std::shared_ptr<const EopTable> eop;
    extended ut1MinusTT = 0;
    extended xp = 0, yp = 0;
    extended nodeSpacing = 3600; // s
};

// The slowly varying parts at one node.
struct EnvironmentNode {
    long long index = 0; // the node at t = index * nodeSpacing
    Rotation qr{};       // r_GCRS = Q R r_TIRS at the node
    Rotation w{};        // r_TIRS = W r_ITRS (polar motion)
    extended ut1MinusTT = 0; // s
    extended omega = 0;      // rad/s, the rate of the Earth rotation angle
    Vector3 moonR{}, moonV{}, sunR{}, sunV{};
};

// The two nodes about the last time asked for.
struct EnvironmentCache {
    bool valid = false;
    EnvironmentNode a, b;
    Rotation qbAtA{}; // node b's Q R turned back to node a's Earth rotation angle
};

// Everything the forces need at one time.
struct Environment {
    Rotation celestial{};   // v(GCRS) = celestial v(ITRS)
    Vector3 pole{};         // the Earth's rotation axis (the CIP) in the GCRS
    Vector3 moon{}, sun{};  // km, geocentric, GCRS
};

// Given: the model, a cache, a time t (s after the epoch, TT). Returned: the
// environment at t from the nodes about it (made and kept in the cache when
// t leaves the cached pair). Throws pramutik::Error (InvalidArgument) for a
// moment outside the Earth-orientation table.
void EnvironmentAt(const ForceModel& model, EnvironmentCache& cache, extended t, Environment& env);

// The same from ERFA directly, without nodes: the reference of the
// interpolation.
void ExactEnvironmentAt(const ForceModel& model, extended t, Environment& env);

// Given: the model, the Earth's field, the environment at t and the
// satellite's GCRS state r (km), v (km/s). Returned: the acceleration (km/s^2)
// of the field turned with the Earth and of the forces selected.
Vector3 ModelAcceleration(const ForceModel& model, const ForceField& field, const Environment& env, const Vector3& r,
                          const Vector3& v);

// The forces selected alone, without the Earth's field.
Vector3 PerturbingAcceleration(const ForceModel& model, const ForceField& field, const Environment& env,
                               const Vector3& r, const Vector3& v);

} // namespace pramutik
