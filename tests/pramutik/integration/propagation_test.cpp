// The step-by-step integration: return to the start, conserved integrals, the
// effect of the tolerance and of the output step, the fall below the surface.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "tests/support/extended_compare.hpp"
#include "tests/pramutik/integration/test_fields.hpp"
#include "pramutik/integration/force_field.hpp"
#include "pramutik/integration/propagation.hpp"

namespace pramutik {

using namespace test_fields;

namespace {

// Test orbit 1 of the catalogue with node 30, perigee 40, mean anomaly 50
// degrees, as the integration program makes it.
const OrbitState Leo = {-2.2060067270529418038e+03L, 3.7994141625769646446e+03L, 5.4642782971661539322e+03L,
                        -6.5300208157899772747e+00L, -3.7742937358676388025e+00L, -4.5071587952712972988e-03L};

// Integrates `intervals` output steps of `step` seconds from t0 as the program
// does; false when the integration stopped.
bool Integrate(const ForceField& f, const IntegrationSettings& s, extended t0, extended step, long intervals,
         OrbitState& x) {
    Propagator p;
    InitPropagator(p, f, s);
    for (long k = 0; k < intervals; ++k) {
        const extended t = t0 + static_cast<extended>(k) * step;
        const extended tNext = t0 + static_cast<extended>(k + 1) * step;
        PropagationFailure failure;
        if (!AdvanceState(p, t, tNext - t, x, failure)) {
            ADD_FAILURE() << failure.reason << " at t = " << Show(failure.time);
            return false;
        }
    }
    return true;
}

struct Fields {
    GravityModel twoCentreModel = MakeTwoCentreModel();
    GravityModel fullModel = MakeModel(8, 8, 21);
    ForceField twoCentre = MakeTwoCentreField(twoCentreModel);
    ForceField zonal = MakeZonalField(fullModel, 8);
    ForceField full = MakeFullField(fullModel, 8, 8, EarthRotationRate, 0.7L);
};

const Fields& TheFields() {
    static const auto fields = std::make_unique<Fields>();
    return *fields;
}

// Energy v^2/2 - U in a field fixed in space; in the rotating field the Jacobi
// integral v^2/2 - U - omega (x vy - y vx), with U taken at the Earth's angle.
extended JacobiIntegral(const ForceField& f, extended t, const OrbitState& x) {
    const extended v2 = x[3] * x[3] + x[4] * x[4] + x[5] * x[5];
    const extended U = Potential(f, RotationAngleAt(f, t), Vector3{x[0], x[1], x[2]});
    return v2 * 0.5L - U - f.omega * (x[0] * x[4] - x[1] * x[3]);
}

} // namespace

// One day forward in 60-s output steps and the same day back returns to the
// initial position to far below the 1e-9 km the batch program resolves.
TEST(Propagation, ForwardAndBackReturnsToTheStart) {
    struct Case {
        const char* name;
        const ForceField* field;
        extended t0;
        long intervals;
        extended limit; // km
    };
    const Fields& f = TheFields();
    const Case cases[] = {
        {"two-centre field, one day", &f.twoCentre, 0.0L, 1440, 1e-10L},
        {"rotating 8x8 field, a quarter day from t = 5e5 s", &f.full, 5e5L, 360, 1e-10L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrbitState x = Leo;
        IntegrationSettings s;
        ASSERT_TRUE(Integrate(*c.field, s, c.t0, 60.0L, c.intervals, x));
        const extended tEnd = c.t0 + 60.0L * static_cast<extended>(c.intervals);
        ASSERT_TRUE(Integrate(*c.field, s, tEnd, -60.0L, c.intervals, x));
        const extended error = Distance(x, Leo);
        std::printf("  %s: return error %.3Le km\n", c.name, error);
        EXPECT_LT(error, c.limit);
    }
}

// The energy in the fixed fields and the Jacobi integral in the rotating one
// stay constant along the integrated trajectory.
TEST(Propagation, ConservesTheEnergyAndTheJacobiIntegral) {
    const Fields& f = TheFields();
    for (const ForceField* field : {&f.twoCentre, &f.zonal, &f.full}) {
        OrbitState x = Leo;
        const extended t0 = 1000.0L;
        const extended before = JacobiIntegral(*field, t0, x);
        ASSERT_TRUE(Integrate(*field, IntegrationSettings{}, t0, 60.0L, 720, x));
        const extended after = JacobiIntegral(*field, t0 + 720.0L * 60.0L, x);
        std::printf("  field kind %d: relative change %.3Le\n", static_cast<int>(field->kind),
                    std::fabs(after - before) / std::fabs(before));
        EXPECT_EXT_REL(after, before, 1e-15L);
    }
}

// Halving both tolerances moves the position after a day by far less than the
// 1e-9 km the comparison resolves: the default tolerances are converged.
TEST(Propagation, HalvingTheToleranceChangesTheEndPositionByFarLessThanTheResolution) {
    const Fields& f = TheFields();
    for (const ForceField* field : {&f.twoCentre, &f.full}) {
        IntegrationSettings loose;
        IntegrationSettings tight;
        tight.relTol = loose.relTol * 0.5L;
        tight.absTol = loose.absTol * 0.5L;
        OrbitState a = Leo, b = Leo;
        ASSERT_TRUE(Integrate(*field, loose, 0.0L, 60.0L, 1440, a));
        ASSERT_TRUE(Integrate(*field, tight, 0.0L, 60.0L, 1440, b));
        const extended change = Distance(a, b);
        std::printf("  field kind %d: change %.3Le km\n", static_cast<int>(field->kind), change);
        EXPECT_LT(change, 1e-10L);
    }
}

// The output step only decides where the integration stops on its way: ten
// steps of 60 s and one of 600 s end in the same state, in the rotating field,
// late on the running clock.
TEST(Propagation, OutputStepDoesNotChangeTheTrajectory) {
    const Fields& f = TheFields();
    OrbitState a = Leo, b = Leo;
    ASSERT_TRUE(Integrate(f.full, IntegrationSettings{}, 604800.0L, 60.0L, 60, a));
    ASSERT_TRUE(Integrate(f.full, IntegrationSettings{}, 604800.0L, 600.0L, 6, b));
    EXPECT_LT(Distance(a, b), 1e-11L);
}

// Runge-Kutta-Fehlberg and Bulirsch-Stoer, two unrelated methods, agree.
TEST(Propagation, BulirschStoerAgreesWithFehlberg) {
    const Fields& f = TheFields();
    IntegrationSettings rk;
    IntegrationSettings bs;
    bs.method = IntegratorKind::BulirschStoer;
    OrbitState a = Leo, b = Leo;
    ASSERT_TRUE(Integrate(f.full, rk, 0.0L, 60.0L, 360, a));
    ASSERT_TRUE(Integrate(f.full, bs, 0.0L, 60.0L, 360, b));
    std::printf("  difference %.3Le km\n", Distance(a, b));
    EXPECT_LT(Distance(a, b), 1e-10L);
}

// A state whose orbit dips below the reference radius stops the integration
// at the step that crosses it, with the time of that step.
TEST(Propagation, StopsWhenTheSatelliteFallsBelowTheReferenceRadius) {
    const Fields& f = TheFields();
    // 100 km up, 3 % short of the circular speed: the pericentre lies below.
    const extended r0 = Re + 100.0L;
    OrbitState x = {r0, 0.0L, 0.0L, 0.0L, 0.97L * std::sqrt(Mu / r0), 0.0L};
    Propagator p;
    InitPropagator(p, f.twoCentre, IntegrationSettings{});
    PropagationFailure failure;
    bool ok = true;
    extended t = 0;
    for (int k = 0; k < 200 && ok; ++k, t += 60.0L) ok = AdvanceState(p, t, 60.0L, x, failure);
    ASSERT_FALSE(ok);
    EXPECT_TRUE(failure.failed);
    EXPECT_NE(failure.reason.find("below the reference radius"), std::string::npos) << failure.reason;
    EXPECT_GT(failure.time, 0);
    EXPECT_LT(failure.time, 3000.0L); // within half a revolution
    const extended r = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    EXPECT_LT(r, Re);
    // Stopped at the first step under the surface: about 0.3 km/s down for one
    // step of some 15 s.
    EXPECT_GT(r, Re - 10.0L);
}

// The records in memory: the output times t0 + k step exactly, the states of
// the stepping of the program (Integrate above), and a run back over the same
// intervals that returns to the first record; a fall below the surface ends the
// records at the last state reached, before the failure's time.
TEST(Propagation, OutputStepsInMemoryRunThereAndBack) {
    const Fields& f = TheFields();
    const extended t0 = 1000.3L, step = 61.7L; // s, neither a binary fraction
    const long steps = 90;
    OutputRecords there, back;
    PropagationFailure failure;
    ASSERT_TRUE(IntegrateOutputSteps(f.full, IntegrationSettings{}, Leo, t0, step, steps, there, failure));
    EXPECT_FALSE(failure.failed);
    ASSERT_EQ(there.t.size(), static_cast<std::size_t>(steps + 1));
    ASSERT_EQ(there.r.size(), there.t.size());
    ASSERT_EQ(there.v.size(), there.t.size());
    for (long k = 0; k <= steps; ++k) EXPECT_EQ(there.t[k], t0 + static_cast<extended>(k) * step);
    EXPECT_EQ(there.r[0], (Vector3{Leo[0], Leo[1], Leo[2]}));
    OrbitState x = Leo;
    ASSERT_TRUE(Integrate(f.full, IntegrationSettings{}, t0, step, steps, x));
    EXPECT_EQ(there.r.back(), (Vector3{x[0], x[1], x[2]}));
    EXPECT_EQ(there.v.back(), (Vector3{x[3], x[4], x[5]}));

    const OrbitState last = {there.r.back()[0], there.r.back()[1], there.r.back()[2],
                             there.v.back()[0], there.v.back()[1], there.v.back()[2]};
    ASSERT_TRUE(IntegrateOutputSteps(f.full, IntegrationSettings{}, last, there.t.back(), -step, steps, back, failure));
    ASSERT_EQ(back.t.size(), there.t.size());
    EXPECT_NEAR(back.t.back(), t0, 1e-12L);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(back.r.back()[j], Leo[j], 1e-9L);

    const extended r0 = Re + 100.0L;
    const OrbitState falling = {r0, 0.0L, 0.0L, 0.0L, 0.97L * std::sqrt(Mu / r0), 0.0L};
    EXPECT_FALSE(IntegrateOutputSteps(f.twoCentre, IntegrationSettings{}, falling, 0.0L, step, 200, there, failure));
    EXPECT_TRUE(failure.failed);
    ASSERT_FALSE(there.t.empty());
    EXPECT_LT(there.t.size(), 200u);
    EXPECT_LT(there.t.back(), failure.time);
    EXPECT_LE(failure.time - there.t.back(), step);
}

// Tolerances beyond the reach of extended arithmetic make the steps collapse:
// the interval ends with a failure instead of crawling on.
TEST(Propagation, ReportsAStepSizeCollapse) {
    const Fields& f = TheFields();
    IntegrationSettings s;
    s.relTol = 1e-30L;
    s.absTol = 1e-30L;
    Propagator p;
    InitPropagator(p, f.twoCentre, s);
    OrbitState x = Leo;
    PropagationFailure failure;
    EXPECT_FALSE(AdvanceState(p, 0.0L, 60.0L, x, failure));
    EXPECT_TRUE(failure.failed);
    EXPECT_NE(failure.reason.find("step size control failed"), std::string::npos) << failure.reason;
    EXPECT_LT(failure.time, 60.0L);
}

} // namespace pramutik
