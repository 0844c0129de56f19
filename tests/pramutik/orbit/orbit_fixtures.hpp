#pragma once
// Shared fixtures of the orbit tests: the Earth's two-centre constants, a
// Keplerian state, and the three integrals of motion of a Cartesian state.
#include <cmath>
#include <numbers>

#include "pramutik/base/extended.hpp"
#include "pramutik/orbit/construction.hpp"
#include "pramutik/orbit/euler_orbit.hpp"
#include "pramutik/orbit/work_area.hpp"

namespace pramutik {

namespace orbit_test {

constexpr extended pi = std::numbers::pi_v<extended>;
constexpr extended degree = pi / 180;
constexpr extended radPerSecToDegPerDay = 86400 * 180 / pi;

// JGM-3: geocentric constant, equatorial radius, J2 and J3.
constexpr extended earthMu = 398600.4415L;
constexpr extended earthRe = 6378.1363L;
constexpr extended earthJ2 = 1.0826266835531513e-3L;
constexpr extended earthJ3 = -2.5326564853322355e-6L;

struct TwoCentre {
    extended c = 0;
    extended sigma = 0;
};

// The two centres that reproduce J2 and J3 (c about 209.7 km, sigma about -0.0354).
inline TwoCentre EarthTwoCentre() {
    const extended s0 = earthJ3 / (earthJ2 * 2);
    const extended c = std::sqrt(earthJ2 - s0 * s0) * earthRe;
    return {c, (s0 * earthRe) / c};
}

struct State {
    Vector3 r{};
    Vector3 v{};
};

// Two-body state (km, km/s) of a, e, inclination, node, argument of pericentre
// and mean anomaly (angles in radians).
inline State KeplerState(extended mu, extended a, extended e, extended incl, extended node,
                         extended argp, extended meanAnomaly) {
    extended E = meanAnomaly + e * std::sin(meanAnomaly);
    for (int k = 0; k < 60; ++k)
        E = E - ((E - e * std::sin(E)) - meanAnomaly) / (1 - e * std::cos(E));
    const extended xp = a * (std::cos(E) - e);
    const extended yp = a * std::sqrt(1 - e * e) * std::sin(E);
    const extended rdot = std::sqrt(mu * a) / (a * (1 - e * std::cos(E)));
    const extended vxp = -rdot * std::sin(E);
    const extended vyp = rdot * std::sqrt(1 - e * e) * std::cos(E);
    const extended cO = std::cos(node), sO = std::sin(node);
    const extended cw = std::cos(argp), sw = std::sin(argp);
    const extended ci = std::cos(incl), si = std::sin(incl);
    const extended P[3] = {cO * cw - sO * sw * ci, sO * cw + cO * sw * ci, sw * si};
    const extended Q[3] = {-cO * sw - sO * cw * ci, -sO * sw + cO * cw * ci, cw * si};
    State s;
    for (int k = 0; k < 3; ++k) {
        s.r[k] = xp * P[k] + yp * Q[k];
        s.v[k] = vxp * P[k] + vyp * Q[k];
    }
    return s;
}

struct Integrals {
    extended energyInt = 0;
    extended thirdInt = 0;
    extended areaInt = 0;
};

// The energy, third and area integrals of the two-centre problem for a state.
inline Integrals IntegralsOfState(const State& st, extended mu, extended c, extended sigma) {
    const extended c2 = c * c;
    const extended csig = c * sigma;
    const extended x = st.r[0], y = st.r[1], zs = st.r[2] - csig;
    const extended vx = st.v[0], vy = st.v[1], vz = st.v[2];
    const extended rsq = (x * x + y * y) + zs * zs;
    const extended vsq = (vx * vx + vy * vy) + vz * vz;
    const extended rv = (x * vx + y * vy) + zs * vz;
    const extended d = rsq - c2;
    const extended rho2 = (std::sqrt(d * d + (c2 * 4) * (zs * zs)) + d) * 0.5L;
    const extended rho = std::sqrt(rho2);
    const extended eta = zs / rho;
    const extended c2eta2 = (c2 * eta) * eta;
    const extended k = (mu * 2) / (rho2 + c2eta2);
    Integrals in;
    in.energyInt = vsq - (rho - csig * eta) * k;
    in.thirdInt = ((rv * rv - rsq * vsq) + (c2 * vz) * vz) - (rho * c2eta2 + (csig * eta) * rho2) * k;
    in.areaInt = x * vy - vx * y;
    return in;
}

struct Built {
    EulerOrbit orbit;
    OrbitWorkArea work;
    Integrals in;
};

// The intermediate orbit through the Keplerian state of the given elements.
inline Built BuildFromKepler(extended c, extended sigma, extended aOverRe, extended e,
                             extended inclDeg, extended node = 0.7L, extended argp = 1.9L,
                             extended meanAnomaly = 2.3L) {
    Built b;
    FillOrbitConstants(b.orbit, earthMu, earthRe, c, sigma);
    const State st = KeplerState(earthMu, aOverRe * earthRe, e, inclDeg * degree, node, argp,
                                 meanAnomaly);
    b.in = IntegralsOfState(st, earthMu, c, sigma);
    BuildIntermediateOrbit(b.orbit, b.in.energyInt, b.in.thirdInt, b.in.areaInt, b.work);
    return b;
}

struct CatalogueOrbit {
    extended aOverRe;
    extended e;
    extended inclDeg;
};

inline constexpr CatalogueOrbit catalogue[6] = {
    {1.1L, 0.001L, 51.2L}, {1.5L, 0.005L, 98.1L}, {1.6L, 0.02L, 47.7L},
    {1.8L, 0.1L, 73.4L},   {2.0L, 0.2L, 109.0L},  {4.0L, 0.7L, 64.3L},
};

} // namespace orbit_test

} // namespace pramutik
