#pragma once
// Shared fixtures of the orbit tests: the Earth's constants and two centres, the
// test-orbit catalogue, and an intermediate orbit built from the integrals of a
// Keplerian state (both from the independent formulas of reference_motion.hpp).
#include <cmath>
#include <numbers>

#include "pramutik/base/extended.hpp"
#include "pramutik/orbit/construction.hpp"
#include "pramutik/orbit/euler_orbit.hpp"
#include "pramutik/orbit/work_area.hpp"
#include "tests/support/earth.hpp"
#include "tests/support/reference_motion.hpp"

namespace pramutik {

namespace orbit_test {

constexpr extended pi = std::numbers::pi_v<extended>;
constexpr extended degree = pi / 180;
constexpr extended radPerSecToDegPerDay = 86400 * 180 / pi;

// The Earth of the shipped model (tests/support/earth.hpp).
inline const earth::Constants earthModel = earth::JGM3();
inline const extended earthMu = earthModel.mu;
inline const extended earthRe = earthModel.re;
inline const extended earthJ2 = earthModel.J2;

struct TwoCentre {
    extended c = 0;
    extended sigma = 0;
};

// The two centres that reproduce J2 and J3 (c about 209.7 km, sigma about -0.0356).
inline TwoCentre EarthTwoCentre() { return {earthModel.c, earthModel.sigma}; }

struct Built {
    EulerOrbit orbit;
    OrbitWorkArea work;
    reference::Integrals in;
};

// The intermediate orbit through the Keplerian state of the given elements.
inline Built BuildFromKepler(extended c, extended sigma, extended aOverRe, extended e,
                             extended inclDeg, extended node = 0.7L, extended argp = 1.9L,
                             extended meanAnomaly = 2.3L) {
    Built b;
    FillOrbitConstants(b.orbit, earthMu, earthRe, c, sigma);
    Vector3 r, v;
    reference::KeplerState({aOverRe * earthRe, e, inclDeg * degree, node, argp, meanAnomaly},
                           earthMu, r, v);
    b.in = reference::IntegralsOf(r, v, earthMu, c, sigma);
    BuildIntermediateOrbit(b.orbit, b.in.energy, b.in.third, b.in.area, b.work);
    return b;
}

using CatalogueOrbit = earth::TestOrbit;
inline constexpr const auto& catalogue = earth::testOrbits;

// The intermediate orbit of a catalogue orbit (index 0 to 5 for variants 1 to 6).
inline Built BuildFromCatalogue(extended c, extended sigma, int index) {
    const CatalogueOrbit& k = catalogue[index];
    return BuildFromKepler(c, sigma, k.aOverRe, k.e, k.inclDeg);
}

} // namespace orbit_test

} // namespace pramutik
