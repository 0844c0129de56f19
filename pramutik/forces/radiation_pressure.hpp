#pragma once
// Solar radiation pressure on a cannonball (a sphere, or any body whose
// projected area and reflectivity are taken constant), with the Earth's shadow.
//
// Leaves out: the Moon's shadow (eclipses of the Sun by the Moon, a few a
// year, minutes long), the Earth's atmosphere at the shadow's edge (the
// shadow's radius grows by about 50 km of refraction and absorption: the
// penumbra's timing shifts by a few seconds for a low orbit), the Earth's
// oblateness in the shadow's outline (21 km at the poles), the Earth's albedo
// and infrared radiation (about 10 to 30 % of the direct pressure for a low
// orbit, 1 % at GPS), the variation of the solar flux (0.1 % over the solar
// cycle) and every attitude-dependent part of a real satellite: for a GNSS
// satellite the cannonball's error is that of its Cr A/m, 10 % and more.
// Thread safety: pure functions.
#include "pramutik/base/extended.hpp"

namespace pramutik {

// Radiation pressure of the Sun at 1 au (N/m^2): the solar constant
// 1367 W/m^2 over the speed of light (Montenbruck and Gill, 3.4).
constexpr extended SolarPressureAtAu = 4.56e-6L;
// Radii (km) of the Sun (IAU 2015 nominal) and of the Earth's shadow-casting
// sphere (the equatorial radius of the IERS Conventions, 2010).
constexpr extended SunRadius = 695700.0L;
constexpr extended EarthShadowRadius = 6378.1366L;

// Given: the satellite's geocentric position r and the Sun's rSun (km), one
// inertial frame.
// Returned: the fraction nu of the solar disc seen from r, 1 in full sunlight,
// 0 in the umbra, in between in the penumbra (or, beyond the umbra's tip, the
// annular eclipse): the conical model of two discs of apparent radii
// a = asin(R_sun/|r_sun - r|) and b = asin(R_E/|r|) whose centres are c apart,
// the overlap area of two circles in the plane. nu is continuous across the
// penumbra's edges.
// Notes: inside the Earth (|r| <= R_E) nu = 0.
// References: Montenbruck and Gill, Satellite Orbits (2000), section 3.4.2.
extended ShadowFunction(const Vector3& r, const Vector3& rSun);

// Given: crAreaMass = Cr A/m (m^2/kg; Cr 1 for a black body, about 1.2 to 1.5
// for a real satellite), the satellite's r and the Sun's rSun (km).
// Returned: the acceleration (km/s^2)
//     a = nu P (1 au/|r - r_sun|)^2 Cr A/m (r - r_sun)/|r - r_sun|,
// away from the Sun, nu = ShadowFunction(r, rSun): 4.6e-11 km/s^2 for
// Cr A/m = 0.01 m^2/kg near the Earth.
Vector3 SolarRadiationAcceleration(extended crAreaMass, const Vector3& r, const Vector3& rSun);

} // namespace pramutik
