// The conical shadow. Seen from the satellite, the Sun is a disc of angular
// radius a and the Earth one of radius b, their centres c apart,
//     a = asin(R_sun/|s|), s = r_sun - r;  b = asin(R_E/|r|);
//     c = acos(-r.s/(|r| |s|)).
// c >= a + b: no overlap, nu = 1. c <= b - a: the Sun wholly behind the
// Earth, nu = 0. c <= a - b: the Earth wholly inside the Sun's disc (an
// annular eclipse, only far beyond the umbra's tip), nu = 1 - b^2/a^2.
// Otherwise the two discs overlap in the area (circles taken as flat)
//     A = a^2 acos(x/a) + b^2 acos((c - x)/b) - c y,
//     x = (c^2 + a^2 - b^2)/(2c), y = sqrt(a^2 - x^2),
// and nu = 1 - A/(pi a^2). At c = a + b, x = a and A = 0; at c = b - a,
// x = -a and A = pi a^2: nu runs continuously from 1 to 0.
#include "pramutik/forces/radiation_pressure.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "pramutik/base/vector3.hpp"
#include "pramutik/forces/lunisolar_ephemeris.hpp"

namespace pramutik {

extended ShadowFunction(const Vector3& r, const Vector3& rSun) {
    const extended rn = Norm(r);
    if (rn <= EarthShadowRadius) return 0;
    // On the day side (r.r_sun >= 0) the Earth's disc, seen within 90 deg of
    // the nadir, cannot reach the Sun's: no trigonometry for half the orbit.
    if (Dot(r, rSun) >= 0) return 1;
    const Vector3 s = Difference(rSun, r);
    const extended sn = Norm(s);
    // The limits c >= a + b and c <= b - a in cosines (c, a, b within 0..pi/2
    // and 0..pi): the sines are the radii over the distances.
    const extended sa = SunRadius / sn, sb = EarthShadowRadius / rn;
    const extended ca = std::sqrt(1.0L - sa * sa), cb = std::sqrt(1.0L - sb * sb);
    const extended cc = std::clamp(-Dot(r, s) / (rn * sn), -1.0L, 1.0L);
    if (cc <= ca * cb - sa * sb) return 1;                  // cos c <= cos(a + b)
    if (sb >= sa && cc >= cb * ca + sb * sa) return 0;      // cos c >= cos(b - a)
    const extended a = std::asin(sa);
    const extended b = std::asin(sb);
    const extended c = std::acos(cc);
    if (c >= a + b) return 1;
    if (c <= b - a) return 0;
    if (c <= a - b) return 1.0L - (b * b) / (a * a);
    const extended x = (c * c + a * a - b * b) / (2.0L * c);
    const extended y = std::sqrt(std::max(a * a - x * x, 0.0L));
    const extended A = a * a * std::acos(std::clamp(x / a, -1.0L, 1.0L)) +
                       b * b * std::acos(std::clamp((c - x) / b, -1.0L, 1.0L)) - c * y;
    return std::clamp(1.0L - A / (std::numbers::pi_v<extended> * a * a), 0.0L, 1.0L);
}

Vector3 SolarRadiationAcceleration(extended crAreaMass, const Vector3& r, const Vector3& rSun) {
    const extended nu = ShadowFunction(r, rSun);
    if (nu == 0) return {0, 0, 0};
    const Vector3 u = Difference(r, rSun); // from the Sun to the satellite
    const extended d = Norm(u);
    const extended au = AstronomicalUnit / d;
    // N/m^2 times m^2/kg is m/s^2; 1e-3 for km/s^2.
    const extended k = nu * SolarPressureAtAu * 1e-3L * crAreaMass * au * au / d;
    return Scaled(k, u);
}

} // namespace pramutik
