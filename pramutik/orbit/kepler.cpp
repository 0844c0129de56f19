// Initial states of the unperturbed two-body problem from classical Keplerian
// elements, in the frame of the gravity model (z along the polar axis, the node
// measured from the x axis), and the catalogue of test orbits: from a low
// near-circular orbit to a highly eccentric one at four equatorial radii, with
// prograde, near-polar and retrograde inclinations.
#include "pramutik/orbit/kepler.hpp"

#include <cmath>
#include <cstdint>

namespace pramutik {

// Newton's method on E - e sin E = M from the start value M + e sin M. The
// tolerance is absolute, on the change of E in radians; M is not reduced, so for
// a large M the change may never fall below it and the count of at most 241
// passes ends the loop with the last iterate.
extended SolveKepler(extended e, extended M) {
    extended E = M + e * std::sin(M);
    extended E1 = E;
    extended d = 1.0L;
    std::uint8_t k = 0;
    while (d > 1e-15L && k <= 240) {
        E1 = E - ((E - e * std::sin(E)) - M) / (1.0L - e * std::cos(E));
        d = std::fabs(E - E1);
        E = E1;
        ++k;
    }
    return E1;
}

// The true anomaly v comes from tan(v - E) with the one-argument arctangent, so v
// lies in the same half-turn as E without any quadrant test; |v - E| stays below
// pi/2 for e up to about 0.943 (about 0.841 rad at e = 0.7). The sine and cosine
// of v enter the velocity as computed from E, not taken again from v.
void KeplerToState(extended mu, KeplerElements elements, KeplerAngles angles, Vector3& position,
                   Vector3& velocity) {
    const extended a = elements[0];
    const extended e = elements[1];
    const extended cos_i = std::cos(rad * elements[2]);
    const extended sin_i = std::sin(rad * elements[2]);

    const extended M = rad * angles[2];
    const extended E = SolveKepler(e, M);
    const extended sE = std::sin(E);
    const extended cE = std::cos(E);

    const extended sin_v = std::sqrt(1.0L - e * e) * sE / (1.0L - e * cE);
    const extended cos_v = (cE - e) / (1.0L - e * cE);
    const extended v = std::atan((sin_v * cE - cos_v * sE) / (cos_v * cE + sin_v * sE)) + E;

    // Argument of latitude and node.
    const extended u = rad * angles[1] + v;
    const extended su = std::sin(u);
    const extended cu = std::cos(u);
    const extended Omega = rad * angles[0];
    const extended sO = std::sin(Omega);
    const extended cO = std::cos(Omega);

    const extended r = (1.0L - e * cE) * a;

    // P towards the satellite, Q along the track in the orbital plane.
    const extended P[3] = {cu * cO - su * sO * cos_i, cu * sO + su * cO * cos_i, su * sin_i};
    const extended Q[3] = {(-su) * cO - cu * sO * cos_i, (-su) * sO + cu * cO * cos_i,
                           cu * sin_i};

    // k = sqrt(mu/p), p the semi-latus rectum: radial speed k e sin v, transverse
    // speed k (1 + e cos v).
    const extended k = std::sqrt(mu / ((1.0L - e * e) * a));
    const extended vr = k * e * sin_v;
    const extended vt = (e * cos_v + 1.0L) * k;

    for (int j = 0; j < 3; ++j) {
        position[j] = r * P[j];
        velocity[j] = vr * P[j] + vt * Q[j];
    }
}

namespace {

// Semi-major axes in equatorial radii, eccentricities, inclinations in degrees.
constexpr extended aFactor[TestOrbitCount + 1] = {0.0L, 1.1L, 1.5L, 1.6L, 1.8L, 2.0L, 4.0L};
constexpr extended eccentricity[TestOrbitCount + 1] = {0.0L, 0.001L, 0.005L, 0.02L, 0.1L, 0.2L, 0.7L};
constexpr extended inclination[TestOrbitCount + 1] = {0.0L, 51.2L, 98.1L, 47.7L, 73.4L, 109.0L, 64.3L};

} // namespace

KeplerElements TestOrbitElements(int v, extended re) {
    return {aFactor[v] * re, eccentricity[v], inclination[v]};
}

} // namespace pramutik
