// The checked calls between a state and the intermediate orbit: the domain of
// the theory as one table of states with the error each one must give, and the
// results of the checked calls bit for bit equal to the unchecked ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "pramutik/convert/conversion.hpp"
#include "pramutik/convert/orbit_state.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/orbit/construction.hpp"
#include "pramutik/orbit/parameter_iteration.hpp"
#include "tests/support/earth.hpp"
#include "tests/support/extended_compare.hpp"

namespace pramutik {

namespace {

// The shipped model's Earth (tests/support/earth.hpp).
const GravityModel& Earth() { return earth::ShippedModel(); }

// A state at distance r (km) on the x axis, lifted by z (km), moving at `speed`
// times the circular speed, inclined by `incl` degrees, climbing at `climb`
// times that speed (away from an apsis, where the anomaly's sine is the square
// root of a difference and keeps only half the digits).
StateVector Launch(extended r, extended z, extended speed, extended incl, extended climb = 0.02L) {
    const extended v = std::sqrt(Earth().mu / r) * speed;
    const extended i = incl * 0.017453292519943295L;
    return {{r, 0, z}, {v * climb, v * std::cos(i), v * std::sin(i)}};
}

// The plane of the centres, z = c sigma (about 7.46 km south of the equator).
extended CentrePlane() { return Earth().c * Earth().sigma; }

struct DomainCase {
    const char* what;
    StateVector state;
    bool valid;
    ErrorCode code; // when not valid
};

class OrbitDomain : public ::testing::TestWithParam<DomainCase> {};

TEST_P(OrbitDomain, StateGivesItsError) {
    const DomainCase& k = GetParam();
    EulerAngles angles;
    try {
        const EulerOrbit orbit = OrbitOfState(Earth(), k.state, angles);
        EXPECT_TRUE(k.valid) << k.what << ": no error, wanted " << ErrorCodeName(k.code);
        // A valid state returns from its own angles to the rounding level of
        // the extended arithmetic.
        const StateVector back = StateOfOrbit(orbit, angles);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EXT_NEAR(back.position[j], k.state.position[j], 1e-9L) << k.what;
            EXPECT_EXT_NEAR(back.velocity[j], k.state.velocity[j], 1e-12L) << k.what;
        }
    } catch (const Error& error) {
        EXPECT_FALSE(k.valid) << k.what << ": " << error.what();
        EXPECT_EQ(error.code(), k.code) << k.what << ": " << ErrorCodeName(error.code()) << ", " << error.what();
        EXPECT_FALSE(std::string(error.what()).empty());
    }
}

const extended nan = std::numeric_limits<extended>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    PublicInterface, OrbitDomain,
    ::testing::Values(
        DomainCase{"low near-circular orbit, 51.6 degrees", Launch(6778, 0, 1.0L, 51.6L), true, {}},
        DomainCase{"eccentric orbit at its apocentre, retrograde", Launch(20000, 300, 0.8L, 98.0L), true, {}},
        DomainCase{"inclined 0.01 degree: still an orbit", Launch(7000, 0, 1.01L, 0.01L), true, {}},
        DomainCase{"polar orbit", Launch(8000, 0, 1.05L, 90.0L), true, {}},
        DomainCase{"hyperbolic: 1.5 times the circular speed", Launch(7000, 0, 1.5L, 30.0L), false,
                   ErrorCode::NotBound},
        DomainCase{"just above the escape speed", Launch(7000, 0, 1.415L, 30.0L, 0), false, ErrorCode::NotBound},
        DomainCase{"radial in the equator", {{7000, 0, 0}, {3, 0, 0}}, false, ErrorCode::Radial},
        DomainCase{"radial along the polar axis", {{0, 0, 7000}, {0, 0, 3}}, false, ErrorCode::Radial},
        DomainCase{"in the equator z = 0: the eta-motion still has an amplitude", Launch(7000, 0, 1.01L, 0),
                   true, {}},
        DomainCase{"equatorial: in the plane of the centres, no vertical motion",
                   Launch(7000, CentrePlane(), 1.01L, 0, 0), false, ErrorCode::Equatorial},
        DomainCase{"pericentre inside the Earth", Launch(7000, 0, 0.7L, 40.0L), false, ErrorCode::Collision},
        DomainCase{"state below the surface", Launch(6000, 0, 1.0L, 40.0L), false, ErrorCode::Collision},
        DomainCase{"nearly radial: the transverse speed too small for the third integral",
                   {{7000, 0, 0}, {3, 1e-9L, 1e-9L}}, false, ErrorCode::Radial},
        DomainCase{"a component is not a number", {{7000, 0, nan}, {0, 7.5L, 1}}, false,
                   ErrorCode::InvalidArgument}));

// The checked calls run the unchecked computation: same orbit, same angles,
// same state, to the last bit.
TEST(OrbitOfState, GivesTheResultsOfTheUncheckedCalls) {
    for (const StateVector& state : {Launch(6778, 0, 1.0L, 51.6L), Launch(26600, 1000, 0.7L, 63.4L)}) {
        EulerAngles angles;
        const EulerOrbit checked = OrbitOfState(Earth(), state, angles);
        EulerOrbit unchecked;
        FillOrbitConstants(unchecked, Earth());
        extended l, g, h;
        StateToElements(state.position, state.velocity, unchecked, l, g, h);
        // Real by real, the 80 bits of each and not the padding after them.
        const auto* a = reinterpret_cast<const extended*>(&checked);
        const auto* b = reinterpret_cast<const extended*>(&unchecked);
        static_assert(sizeof(EulerOrbit) % sizeof(extended) == 0);
        for (std::size_t j = 0; j < sizeof checked / sizeof(extended); ++j)
            EXPECT_EQ(std::memcmp(&a[j], &b[j], 10), 0) << "real " << j;
        EXPECT_EQ(angles.l, l);
        EXPECT_EQ(angles.g, g);
        EXPECT_EQ(angles.h, h);

        const StateVector day = StateAfter(checked, angles, 86400);
        Vector3 r, v;
        const EulerAngles moved = AdvanceAngles(unchecked, {l, g, h}, 86400);
        ElementsToState(unchecked, moved.l, moved.g, moved.h, r, v);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(day.position[j], r[j]);
            EXPECT_EQ(day.velocity[j], v[j]);
        }
    }
}

// Far along the orbit the anomaly E exceeds 2^14 rad (a low orbit after about
// 160 days), where one unit in its last place is 1.8e-15 rad: the iteration ends
// with a change of one or two units, which is convergence, not a failure.
TEST(StateAfter, ConvergesFarAlongTheOrbit) {
    // Test orbit 4 (a = 1.8 re, e = 0.1, i = 73.4 degrees; node 120, pericentre
    // 140, mean anomaly 230 degrees), whose iteration ends one unit short at
    // days 445 and 480, and a low orbit.
    const StateVector orbit4 = {{-6.237405391660922298946e+03L, 1.057049609314332173504e+04L, 3.908031410745198839796e+02L},
                                {-1.063472671859345457571e+00L, -1.280630165752358108752e+00L, 5.237308361203943201517e+00L}};
    for (const StateVector& state : {orbit4, Launch(6778, 0, 1.0L, 51.6L)}) {
        EulerAngles angles;
        const EulerOrbit orbit = OrbitOfState(Earth(), state, angles);
        for (int day = 0; day <= 500; day += 5) {
            const extended dt = day * 86400.0L;
            StateVector later;
            ASSERT_NO_THROW(later = StateAfter(orbit, angles, dt)) << "day " << day;
            const EulerAngles moved = AdvanceAngles(orbit, angles, dt);
            Vector3 r, v;
            ElementsToState(orbit, moved.l, moved.g, moved.h, r, v);
            for (int j = 0; j < 3; ++j) ASSERT_EQ(later.position[j], r[j]) << "day " << day;
        }
    }
}

// Without the centres' offset (c = 0) the plane of the orbit is a plane of
// symmetry, and an orbit in the equator has s = sin i = 0.
TEST(OrbitOfState, KeplerOrbitInTheEquatorIsEquatorial) {
    EulerOrbit kepler;
    FillOrbitConstants(kepler, Earth().mu, Earth().re, 0, 0);
    EulerAngles angles;
    try {
        OrbitOfState(kepler, Launch(7000, 0, 1.01L, 0), angles);
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.code(), ErrorCode::Equatorial) << error.what();
    }
}

// Rounding-level ends of the two iterations are no failures. The parameter
// iteration of this state (pericentre 1.2 Earth radii, e = 0.2) cycles between
// values of eta2 one unit in the last place apart and uses all its passes; the
// Kepler-like equation 500 days on (l about 4000 rad) cannot change E by less
// than 1e-15 rad, a few units in the last place of E.
TEST(OrbitOfState, IterationsEndingAtTheRoundingLevelAreAccepted) {
    const StateVector cycling{{-6203.6717668920563975L, -4225.23033178888076433L, 3110.13781063967099039L},
                              {-1.2206247535454923356L, 7.8321580178793674008L, 1.96808660344400225149L}};
    EulerOrbit orbit;
    FillOrbitConstants(orbit, Earth());
    const StateIntegrals st = IntegralsOfState(cycling.position, cycling.velocity, orbit.mu, orbit.c, orbit.sigma);
    OrbitWorkArea work;
    BuildIntermediateOrbit(orbit, st.energyInt, st.thirdInt, st.areaInt, work);
    EXPECT_EQ(work.passes, MaxParameterPasses) << "the state no longer shows the cycle";

    EulerAngles angles;
    orbit = OrbitOfState(Earth(), cycling, angles);
    const StateVector back = StateOfOrbit(orbit, angles);
    for (int j = 0; j < 3; ++j) EXPECT_EXT_NEAR(back.position[j], cycling.position[j], 1e-12L);

    for (extended days : {100.0L, 500.0L, -500.0L}) {
        const StateVector later = StateAfter(orbit, angles, days * 86400);
        EXPECT_TRUE(std::isfinite(later.position[0])) << days;
    }
}

TEST(StateOfOrbit, RefusesAnIncompleteRecordAndAnglesThatAreNotFinite) {
    EulerOrbit constants;
    FillOrbitConstants(constants, Earth());
    for (const EulerAngles& angles : {EulerAngles{0, 0, 0}, EulerAngles{nan, 0, 0}}) {
        try {
            StateOfOrbit(constants, angles);
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_EQ(error.code(), ErrorCode::InvalidArgument) << error.what();
        }
    }
}

} // namespace

} // namespace pramutik
