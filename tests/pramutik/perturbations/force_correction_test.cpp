// The force correction in a fit: a twin made by the integrator with a known
// Cr A/m, fitted by the corrected orbit with its force correction made with
// a wrong one, gives the known value back; the drag of a GNSS orbit, which
// the records cannot resolve, is refused and said so, and the radiation
// pressure is estimated all the same.
#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "pramutik/base/error.hpp"
#include "pramutik/base/vector3.hpp"
#include "pramutik/fit/start_fit.hpp"
#include "pramutik/integration/force_field.hpp"
#include "pramutik/integration/force_model.hpp"
#include "pramutik/integration/propagation.hpp"
#include "pramutik/orbit/kepler.hpp"
#include "pramutik/perturbations/force_correction.hpp"
#include "tests/pramutik/orbit/orbit_fixtures.hpp"
#include "tests/support/earth.hpp"
#include "tests/support/extended_compare.hpp"

namespace pramutik {

namespace {

// The fit's Jacobian from the orbit on the fast path (as the theory fits).
FitSettings FastJacobian(FitSettings fit, const GravityModel& model, CorrectionSettings c) {
    c.precision = Precision::fast;
    fit.jacobianBuild = CorrectedOrbitBuilder(model, c);
    return fit;
}

constexpr extended deg = 3.14159265358979323846264338327950288L / 180;

const int degree = 6;

// A twin made by the integrator in the zonal field of the given degree with
// the true forces, from the Kepler start k in the true-of-date frame of the
// forces' epoch: `count` records every `step` s, the positions turned back
// into that frame.
struct Twin {
    StartState s;
    OutputRecords records;
    std::vector<Vector3> r; // km, true of date
};

void MakeTwin(const GravityModel& model, const ForceModel& forces, const reference::Kepler& k, extended step,
              long count, Twin& out) {
    const ForceField field = MakeZonalField(model, degree);
    const Rotation M = RotationToTrueOfDate(FrameKind::GCRF, forces.epochMjdTT, 0);
    reference::KeplerState(k, model.mu, out.s.r, out.s.v);
    const Vector3 r0 = Rotate(Transpose(M), out.s.r), v0 = Rotate(Transpose(M), out.s.v);
    IntegrationSettings integration;
    integration.relTol = integration.absTol = 1e-15L;
    PropagationFailure failure;
    ASSERT_TRUE(IntegrateOutputSteps(field, integration, {r0[0], r0[1], r0[2], v0[0], v0[1], v0[2]}, 0, step, count,
                                     out.records, failure, &forces))
        << failure.reason;
    for (const Vector3& x : out.records.r) out.r.push_back(Rotate(M, x));
}

// The zonal theory of the same degree, on one thread.
CorrectionSettings ZonalSettings() {
    CorrectionSettings cs;
    cs.corrections = Corrections::zonal;
    cs.degree = degree;
    cs.threads = 1;
    return cs;
}

// The fit of the start and of the force parameters whose terms are given.
FitSettings ParameterFit(const GravityModel& model, const CorrectionSettings& cs, const ForceFitTerms& terms) {
    FitSettings settings;
    settings.threads = 1;
    settings = FastJacobian(settings, model, cs);
    settings.fixedTerm = terms.fixed;
    settings.parameterColumns = terms.columns;
    settings.parameterScales = terms.scales;
    return settings;
}

TEST(ForceCorrection, RadiationPressureEstimatedBackDragRefused) {
    const GravityModel& model = earth::ShippedModel();
    const extended truth = 0.026L, nominal = 0.02L; // Cr A/m, m^2/kg
    ForceModel forces;
    forces.forces.moon = forces.forces.sun = forces.forces.srp = forces.forces.drag = true;
    forces.srpAreaMass = truth;
    forces.dragAreaMass = 0.044L;
    forces.epochMjdTT = 61396; // 2026-12-22 00:00 TT
    forces.ut1MinusTT = -69.2L;
    // The twin: 2 days, a record every 15 minutes, in the orbit's frame.
    Twin tw;
    ASSERT_NO_FATAL_FAILURE(MakeTwin(model, forces, {26560, 0.005L, 55 * deg, 0.4L, 0.7L, 0.2L}, 900, 192, tw));
    const StartState& s = tw.s;
    const OutputRecords& twin = tw.records;
    const std::vector<Vector3>& r = tw.r;
    // The theory with the nominal Cr A/m.
    const CorrectionSettings cs = ZonalSettings();
    const CorrectedOrbit orbit = MakeCorrectedOrbit(model, s, cs);
    ForceModel assumed = forces;
    assumed.srpAreaMass = nominal;
    const ForceCorrection fc = MakeForceCorrection(model, s, cs, orbit, assumed, forces.epochMjdTT, 0, 0,
                                                   twin.t.back());
    ASSERT_EQ(fc.parameters.size(), 2u);
    const ForceParameter both[] = {ForceParameter::srpAreaMass, ForceParameter::dragAreaMass};
    const ForceFitTerms terms = FitTermsOf(orbit, fc, twin.t, both);
    const FitSettings settings = ParameterFit(model, cs, terms);
    const FitResult fit = FitStartState(CorrectedOrbitBuilder(model, cs), twin.t, r, s, settings);
    ASSERT_TRUE(fit.converged()) << fit.failure;
    ASSERT_EQ(fit.parameters.size(), 2u);
    const EstimatedParameter& srp = fit.parameters[0];
    const EstimatedParameter& drag = fit.parameters[1];
    // Radiation pressure: within 1 % of the truth (measured 0.14 %; the
    // first-order floor of the Moon and the Sun, 0.4 m rms over 2 days, is
    // what is left to it), its sigma small against its scale (measured 5e-6
    // m^2/kg, correlation 0.64 with the start's x).
    EXPECT_TRUE(srp.estimated) << srp.why;
    EXPECT_EXT_REL(nominal + srp.change, truth, 0.01L);
    EXPECT_LT(srp.sigma, 0.05L * nominal);
    EXPECT_GT(srp.independence, 0.01L);
    // A parameter whose force is not selected is refused by name.
    ForceModel lunisolar = assumed;
    lunisolar.forces.srp = lunisolar.forces.drag = false;
    const ForceCorrection third = MakeForceCorrection(model, s, cs, orbit, lunisolar, forces.epochMjdTT, 0, 0, 86400);
    EXPECT_THROW(FitTermsOf(orbit, third, std::span(twin.t).first(10), both), Error);
    // No air at 20,000 km: drag is refused, with the reason (a formal sigma
    // of 1e51 m^2/kg), and the fit is made again without it.
    EXPECT_FALSE(drag.estimated);
    EXPECT_NE(drag.why.find("do not resolve"), std::string::npos) << drag.why;
    EXPECT_EQ(drag.change, 0);
    // The fit with the estimated radiation pressure reaches the first-order floor.
    EXPECT_LT(fit.rms, 0.01L);
    // The refit without the refused drag is the fit asked for radiation
    // pressure alone, bit for bit.
    FitSettings one = settings;
    one.parameterColumns = {terms.columns[0]};
    one.parameterScales = {terms.scales[0]};
    const FitResult alone = FitStartState(CorrectedOrbitBuilder(model, cs), twin.t, r, s, one);
    ASSERT_TRUE(alone.converged());
    EXPECT_EQ(alone.parameters[0].change, srp.change);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(alone.start.r[k], fit.start.r[k]);
        EXPECT_EQ(alone.start.v[k], fit.start.v[k]);
    }
}

// A low orbit's drag, estimated back: 6 hours of a twin at 700 km with
// Cd A/m = 0.044 (drag alone beside the field), the correction made with
// 0.030; the along-track decay is quadratic in time and no start change can
// take it up.
TEST(ForceCorrection, LowOrbitDragEstimatedBack) {
    const GravityModel& model = earth::ShippedModel();
    const extended truth = 0.044L, nominal = 0.030L;
    ForceModel forces;
    forces.forces.drag = true;
    forces.dragAreaMass = truth;
    forces.epochMjdTT = 61396;
    forces.ut1MinusTT = -69.2L;
    Twin tw;
    ASSERT_NO_FATAL_FAILURE(MakeTwin(model, forces, {7078, 0.001L, 98.2L * deg, 0.5L, 0.3L, 0.1L}, 60, 360, tw));
    const CorrectionSettings cs = ZonalSettings();
    const CorrectedOrbit orbit = MakeCorrectedOrbit(model, tw.s, cs);
    ForceModel assumed = forces;
    assumed.dragAreaMass = nominal;
    const ForceCorrection fc = MakeForceCorrection(model, tw.s, cs, orbit, assumed, forces.epochMjdTT, 0, 0,
                                                   tw.records.t.back());
    const ForceParameter drag[] = {ForceParameter::dragAreaMass};
    const ForceFitTerms terms = FitTermsOf(orbit, fc, tw.records.t, drag);
    const FitResult fit = FitStartState(CorrectedOrbitBuilder(model, cs), tw.records.t, tw.r, tw.s,
                                        ParameterFit(model, cs, terms));
    ASSERT_TRUE(fit.converged()) << fit.failure;
    const EstimatedParameter& e = fit.parameters[0];
    EXPECT_TRUE(e.estimated) << e.why;
    // Within 2 % (measured 0.24 %, sigma 1.2e-4 m^2/kg, correlation 0.73 with
    // the start's z, rms 0.7 m): the zonal theory's own error over the 6 hours
    // is what is left.
    EXPECT_EXT_REL(nominal + e.change, truth, 0.02L);
    EXPECT_LT(e.sigma, 0.02L * nominal);
}

// A displacement along the track, the first-order change dx = tau xdot of a
// shift of time tau on a Keplerian orbit, applied by DisplacedState, lands
// on the orbit: the state tau later, to far below the tangent's miss of
// |a| tau^2/2 (0.43 km for 78 km along a 700 km orbit). Across the track and
// in the radius the displacement is added to first order: its difference
// quotient is the identity.
TEST(DisplacedState, AlongTrackShiftStaysOnTheOrbit) {
    const extended mu = 398600.4415L;
    struct Case {
        const char* name;
        extended a, e, i, M; // km, -, deg, deg
        extended shift;      // km along the track
    } cases[] = {
        {"700 km circular", 7078, 0.001L, 98, 30, 78},
        {"GPS", 26560, 0.01L, 55, 200, 30},
        {"GEO", 42164, 0.0002L, 0.05L, 90, 50},
        {"Molniya at perigee", 26560, 0.72L, 63.4L, 0.5L, 20},
        {"Molniya at apogee", 26560, 0.72L, 63.4L, 180, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StateVector x, later;
        KeplerToState(mu, {c.a, c.e, c.i}, {40, 270, c.M}, x.position, x.velocity);
        const extended tau = c.shift / Norm(x.velocity);
        const extended n = std::sqrt(mu / (c.a * c.a * c.a));
        KeplerToState(mu, {c.a, c.e, c.i}, {40, 270, c.M + tau * n / rad}, later.position, later.velocity);
        const Vector3 acc = Scaled(-mu / std::pow(Norm(x.position), 3), x.position);
        const StateVector y = DisplacedState(mu, x, Scaled(tau, x.velocity), Scaled(tau, acc));
        const extended tangentMiss = Distance(Sum(x.position, Scaled(tau, x.velocity)), later.position);
        EXPECT_GT(tangentMiss, 1e-3L);
        EXPECT_LT(Distance(y.position, later.position), 1e-6L * tangentMiss + 1e-9L);
        EXPECT_LT(Distance(y.velocity, later.velocity), 1e-9L);
        // First order: a small displacement in any direction is added as it is.
        const Vector3 dr{0.3L, -0.2L, 0.1L}, dv{2e-4L, 1e-4L, -3e-4L};
        for (extended eps : {1e-3L, 1e-4L}) {
            const StateVector z = DisplacedState(mu, x, Scaled(eps, dr), Scaled(eps, dv));
            const Vector3 q = Scaled(1 / eps, Difference(z.position, x.position));
            const Vector3 w = Scaled(1 / eps, Difference(z.velocity, x.velocity));
            EXPECT_LT(Distance(q, dr), 10 * eps * Norm(dr) * Norm(dr) / Norm(x.position) + 1e-12L);
            EXPECT_LT(Distance(w, dv), 1e-4L * eps + 1e-12L);
        }
    }
}

} // namespace

} // namespace pramutik
