#pragma once
// Atmospheric drag: the Harris-Priester density model with its diurnal
// bulge, the atmosphere turning with the Earth, a cannonball satellite.
//
// Density: the Harris-Priester table of Montenbruck and Gill (table 3.8, for
// mean solar activity, F10.7 about 150): minimum (night) and maximum (the
// bulge's apex) densities from 100 to 1000 km, interpolated exponentially
// between its heights,
//     rho = rho_min(h) + (rho_max(h) - rho_min(h)) cos^n(psi/2),
// psi the angle of the satellite from the bulge's apex, which lies 30 deg
// east of the Sun (the density peaks at about 14 h local time), n = 2 for
// orbits of low inclination and up to 6 for polar ones.
// Solar activity enters as one factor on the whole density (`densityScale`):
// the table holds mean activity only. At 400 km the density of the
// thermosphere varies by a factor of about 10 between solar minimum and
// maximum and by 2 to 5 in a geomagnetic storm; against a thermosphere model
// driven by the day's F10.7 and Ap, Harris-Priester at mean activity is
// commonly 20 to 30 % off in quiet conditions at the mean solar flux, far more
// away from it. Give densityScale near 0.3 at solar minimum (F10.7 about 70)
// and near 2 to 3 at maximum (F10.7 about 250) for low orbits; the factor
// depends on height, which one number does not follow. Above 1000 km the
// table's top scale heights are carried on (the table ends there); below
// 100 km the model refuses.
// Leaves out: the seasonal-latitudinal and semi-annual variations, the
// geomagnetic activity, winds, the satellite's lift and attitude: Cd A/m is
// one number given by the caller (Cd about 2.2 for a compact satellite).
// Thread safety: pure functions.
#include "pramutik/base/extended.hpp"

namespace pramutik {

// The equatorial radius (km) and flattening of the ellipsoid of the heights
// (IERS Conventions 2010: 6378.1366 km, 1/298.25642; the flattening here the
// rounded 1/298.257).
constexpr extended EllipsoidRadius = 6378.1366L;
constexpr extended EllipsoidFlattening = 1.0L / 298.257L;

struct HarrisPriester {
    int exponent = 2;              // n of cos^n(psi/2): 2 (low inclination) to 6 (polar)
    extended densityScale = 1.0L;  // factor on the density for the solar activity
};

// Given: p = sqrt(x^2 + y^2) and z (km), coordinates about the Earth's polar
// axis (in any frame with z along it). Returned: the height (km) above the
// ellipsoid, along the normal, to about 1e-9 km (two iterations on the
// geodetic latitude, the height formed without p/cos(phi)).
extended EllipsoidHeight(extended p, extended z);

// Given: the model, the height h (km), the satellite's unit position rHat and
// the Sun's unit direction sunHat, one inertial frame, and the Earth's unit
// polar axis pole in it.
// Returned: the density (kg/m^3).
// Notes: h < 100 km throws Error (InvalidArgument): the model has no table
// there.
extended HarrisPriesterDensity(const HarrisPriester& model, extended h, const Vector3& rHat,
                               const Vector3& sunHat, const Vector3& pole);

// Given: the density rho (kg/m^3), cdAreaMass = Cd A/m (m^2/kg) and the
// satellite's velocity relative to the air vRel (km/s).
// Returned: the drag acceleration -1/2 rho Cd A/m |v_rel| v_rel (km/s^2).
Vector3 DragAcceleration(extended rho, extended cdAreaMass, const Vector3& vRel);

// Given: the model, Cd A/m (m^2/kg), the satellite's r (km) and v (km/s) and
// the Sun's rSun (km) in one inertial frame, the Earth's unit polar axis pole
// and rotation rate omega (rad/s).
// Returned: the drag acceleration (km/s^2) in the atmosphere that turns with
// the Earth, v_rel = v - omega pole x r, the height above the ellipsoid about
// the pole.
Vector3 AtmosphericDrag(const HarrisPriester& model, extended cdAreaMass, const Vector3& r, const Vector3& v,
                        const Vector3& rSun, const Vector3& pole, extended omega);

} // namespace pramutik
