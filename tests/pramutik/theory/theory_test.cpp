// The theory's one door: its fit returns the start that made the positions
// (with every correction), the comparison and the fit are one recipe, the
// propagator gives the positions the fit compared bit for bit, and its
// ephemeris reads back as the states it wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <tuple>
#include <vector>

#include "pramutik/base/error.hpp"
#include "pramutik/integration/force_field.hpp"
#include "pramutik/integration/propagation.hpp"
#include "pramutik/theory/ephemeris.hpp"
#include "pramutik/theory/theory.hpp"
#include "pramutik/trajectory/results_file.hpp"
#include "pramutik/trajectory/trajectory.hpp"
#include "tests/pramutik/orbit/orbit_fixtures.hpp"
#include "tests/support/extended_compare.hpp"
#include "tests/support/temporary_folder.hpp"

namespace pramutik {

namespace {

// A low orbit (7000 km, e 0.01, i 50 deg) at t0 = 0.
StartState LowOrbit() {
    StartState s;
    reference::KeplerState({7000.0L, 0.01L, 0.87266462599716478846L, 0.5L, 1.0L, 0.3L}, earth::ShippedModel().mu,
                           s.r, s.v);
    return s;
}

// Degree 8 keeps the tesseral set-up short; one thread, so that the figures
// are those of every run.
TheorySettings Settings(Corrections c) {
    TheorySettings s;
    s.corrections = c;
    s.degree = 8;
    s.greenwichDeg = 30;
    s.threads = 1;
    return s;
}

// The positions and velocities of the theory's own orbit every 60 s over 6 hours.
struct Records {
    std::vector<extended> t;
    std::vector<Vector3> r, v;
};
Records RecordsOf(const CorrectedOrbit& orbit) {
    Records k;
    for (int i = 0; i <= 360; ++i) {
        const StateVector x = StateAt(orbit, 60.0L * i);
        k.t.push_back(60.0L * i);
        k.r.push_back(x.position);
        k.v.push_back(x.velocity);
    }
    return k;
}

extended Distance(const Vector3& a, const Vector3& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

const Corrections AllCorrections[] = {Corrections::none, Corrections::zonal, Corrections::zonalTesseral};

// The inverse: positions made by the theory from a start, fitted from a start
// 50 m and 5 cm/s away, give that start back. The tolerance: the fit stops
// when its Gauss-Newton change is below 1e-11 km + 1e-6 rms, and the start's
// position is fixed by the records to some ten times that.
TEST(TheoryFit, ReturnsTheStartThatMadeThePositions) {
    const GravityModel& model = earth::ShippedFullModel();
    const StartState truth = LowOrbit();
    for (Corrections c : AllCorrections) {
        SCOPED_TRACE(CorrectionsName(c));
        const TheorySettings s = Settings(c);
        const auto kept = FirstTesseralCorrection(model, s, truth);
        EXPECT_EQ(kept != nullptr, c == Corrections::zonalTesseral);
        const Records k = RecordsOf(TheoryOrbit(model, s, truth, kept));
        StartState first = truth;
        first.r[0] += 0.05L;
        first.v[2] -= 5e-5L;
        const FitResult fit = FitTheoryStart(model, s, k.t, k.r, first, kept);
        ASSERT_TRUE(fit.converged()) << fit.failure;
        EXPECT_LT(Distance(fit.start.r, truth.r), 1e-9L);
        EXPECT_LT(Distance(fit.start.v, truth.v), 1e-12L);
        EXPECT_LT(fit.rms, 1e-9L);
        EXPECT_GT(fit.rmsFirst, 0.01L);
    }
}

// The comparison fits with the same recipe as the fit (the same start to the
// last bit), and the propagator through the fitted start, the fit's tesseral
// correction kept, gives the positions the fit compared, bit for bit.
TEST(TheoryFit, ComparisonAndPropagatorShareTheFitsRecipe) {
    const GravityModel& model = earth::ShippedFullModel();
    StartState truth = LowOrbit();
    for (Corrections c : AllCorrections) {
        SCOPED_TRACE(CorrectionsName(c));
        TheorySettings s = Settings(c);
        s.residualPrecision = s.precision;
        // Positions of another orbit (the plain one 2 km higher), so that the residuals are not zero.
        StartState other = truth;
        other.r[2] += 2;
        const Records k = RecordsOf(TheoryOrbit(model, Settings(Corrections::none), other));
        const StartState first{k.t[0], k.r[0], k.v[0]};
        const auto kept = FirstTesseralCorrection(model, s, first);
        const Comparison cmp = CompareTheory(model, s, k.t, k.r, k.v, 0, kept);
        const FitResult fit = FitTheoryStart(model, s, k.t, k.r, first, kept);
        ASSERT_TRUE(fit.converged()) << fit.failure;
        ASSERT_TRUE(cmp.fit.converged()) << cmp.fit.failure;
        for (int j = 0; j < 3; ++j) {
            EXPECT_EXT_ULPS(cmp.fit.start.r[j], fit.start.r[j], 0);
            EXPECT_EXT_ULPS(cmp.fit.start.v[j], fit.start.v[j], 0);
        }
        const CorrectedOrbit orbit = TheoryOrbit(model, s, fit.start, kept);
        ASSERT_EQ(fit.fittedDifferences.size(), k.t.size());
        for (std::size_t i = 0; i < k.t.size(); i += 37) {
            const Vector3 p = PositionAt(orbit, k.t[i]);
            for (int j = 0; j < 3; ++j) EXPECT_EXT_ULPS(p[j] - k.r[i][j], fit.fittedDifferences[i][j], 0);
        }
    }
}

TEST(TheorySettings, ADegreeOutsideTheFieldIsRefusedBeforeAnyWork) {
    const GravityModel& model = earth::ShippedModel();
    for (int degree : {1, 71}) {
        TheorySettings s = Settings(Corrections::zonal);
        s.degree = degree;
        EXPECT_THROW(CheckTheorySettings(model, s), Error) << degree;
        s.corrections = Corrections::none; // no correction: no degree to check
        EXPECT_NO_THROW(CheckTheorySettings(model, s)) << degree;
    }
}

// A parameter whose force is not among the corrections cannot be estimated.
TEST(TheoryFit, RefusesToEstimateAForceNotSelected) {
    const GravityModel& model = earth::ShippedModel();
    const Records k = RecordsOf(TheoryOrbit(model, Settings(Corrections::none), LowOrbit()));
    for (int which = 0; which < 2; ++which) {
        TheorySettings s = Settings(Corrections::zonal);
        (which == 0 ? s.forces.estimateCrAm : s.forces.estimateCdAm) = true;
        try {
            FitTheoryStart(model, s, k.t, k.r, {k.t[0], k.r[0], k.v[0]});
            ADD_FAILURE() << "a force parameter was fitted";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::InvalidArgument);
        }
    }
}

// With no force selected the force parameters are inert: the fit is the old
// recipe's (the orbit without its tesseral correction moved, that correction
// a fixed term), bit for bit, whatever Cr A/m, Cd A/m and the atmosphere say.
TEST(TheoryFit, WithoutForcesTheFitIsTheGravityFitBitForBit) {
    const GravityModel& model = earth::ShippedFullModel();
    StartState other = LowOrbit();
    other.r[2] += 2;
    const Records k = RecordsOf(TheoryOrbit(model, Settings(Corrections::none), other));
    const StartState first{k.t[0], k.r[0], k.v[0]};
    TheorySettings s = Settings(Corrections::zonalTesseral);
    s.forces.crAm = 3;
    s.forces.cdAm = 4;
    s.forces.atmosphere.densityScale = 7;
    const auto kept = FirstTesseralCorrection(model, s, first);
    const FitResult fit = FitTheoryStart(model, s, k.t, k.r, first, kept);
    FitSettings direct;
    direct.threads = 1;
    CorrectionSettings jacobian = CorrectionSettingsOf(s), moved = CorrectionSettingsOf(s);
    jacobian.corrections = moved.corrections = Corrections::zonal;
    jacobian.precision = Precision::fast;
    direct.jacobianBuild = CorrectedOrbitBuilder(model, jacobian);
    direct.jacobianPrecision = Precision::fast;
    std::vector<Vector3> fixed(k.t.size());
    for (std::size_t i = 0; i < k.t.size(); ++i) TesseralPositionCorrectionAt(*kept, k.t[i], fixed[i]);
    direct.fixedTerm = std::span<const Vector3>(fixed);
    const FitResult old = FitStartState(CorrectedOrbitBuilder(model, moved), k.t, k.r, first, direct);
    ASSERT_TRUE(fit.converged()) << fit.failure;
    EXPECT_TRUE(fit.parameters.empty());
    for (int j = 0; j < 3; ++j) {
        EXPECT_EXT_ULPS(fit.start.r[j], old.start.r[j], 0);
        EXPECT_EXT_ULPS(fit.start.v[j], old.start.v[j], 0);
    }
    EXPECT_EXT_ULPS(fit.rms, old.rms, 0);
}

// Through the front door: a GPS twin integrated with the Moon, the Sun and
// radiation pressure of Cr A/m = 0.026 (2 days, every 15 minutes, from a
// calendar epoch), compared with the theory whose correction assumes 0.020
// and estimates Cr A/m and Cd A/m: Cr A/m comes back, the drag of an orbit
// without air is refused with the reason, and the fitted orbit is at the first
// order's floor. A trajectory without calendar epochs is refused for these
// corrections, naming them.
TEST(TheoryForces, RadiationPressureEstimatedBackFromATwin) {
    const GravityModel& model = earth::ShippedModel();
    const int degree = 6;
    const extended truth = 0.026L, nominal = 0.020L;
    ForceModel forces;
    forces.forces.moon = forces.forces.sun = forces.forces.srp = true;
    forces.srpAreaMass = truth;
    forces.epochMjdTT = 61396; // 2026-12-22 00:00 TT
    forces.ut1MinusTT = -(32.184L + TaiMinusUtcAt(61396, 0));
    const Rotation M = RotationToTrueOfDate(FrameKind::GCRF, forces.epochMjdTT, 0);
    StartState s;
    reference::KeplerState({26560, 0.005L, 0.96L, 0.4L, 0.7L, 0.2L}, model.mu, s.r, s.v);
    const Vector3 r0 = Rotate(Transpose(M), s.r), v0 = Rotate(Transpose(M), s.v);
    IntegrationSettings integration;
    integration.relTol = integration.absTol = 1e-15L;
    OutputRecords twin;
    PropagationFailure failure;
    ASSERT_TRUE(IntegrateOutputSteps(MakeZonalField(model, degree), integration,
                                     {r0[0], r0[1], r0[2], v0[0], v0[1], v0[2]}, 0, 900, 192, twin, failure, &forces))
        << failure.reason;
    Trajectory tr;
    tr.file = "twin";
    tr.format = TrajectoryFormat::Oem;
    tr.frame = "GCRF";
    tr.hasEpoch = true;
    tr.firstEpochTT = {61396, 0};
    tr.t = twin.t;
    for (std::size_t i = 0; i < twin.t.size(); ++i) {
        tr.r.push_back(Rotate(M, twin.r[i]));
        tr.v.push_back(Rotate(M, twin.v[i]));
    }
    TheorySettings settings = Settings(Corrections::zonal);
    settings.degree = degree;
    settings.residualPrecision = Precision::extended;
    settings.forces.forces.moon = settings.forces.forces.sun = settings.forces.forces.srp = true;
    settings.forces.forces.drag = true;
    settings.forces.crAm = nominal;
    settings.forces.estimateCrAm = settings.forces.estimateCdAm = true;
    // No calendar epochs: refused, naming the corrections.
    Trajectory results = tr;
    results.hasEpoch = false;
    results.format = TrajectoryFormat::ResultsFile;
    results.frame = ModelFrameName;
    TheorySettings without = settings;
    try {
        SetForceEpoch(results, without);
        ADD_FAILURE() << "forces without an epoch";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("moon+sun+srp+drag"), std::string::npos) << e.what();
    }
    EXPECT_THROW(CompareTheory(model, without, tr.t, tr.r, tr.v, 0), Error);
    SetForceEpoch(tr, settings);
    const Comparison c = CompareTheory(model, settings, tr.t, tr.r, tr.v, 0);
    ASSERT_TRUE(c.fit.converged()) << c.fit.failure;
    ASSERT_EQ(c.fit.parameters.size(), 2u);
    const EstimatedParameter& srp = c.fit.parameters[0];
    const EstimatedParameter& drag = c.fit.parameters[1];
    EXPECT_TRUE(srp.estimated) << srp.why;
    EXPECT_EXT_REL(nominal + srp.change, truth, 0.01L);
    EXPECT_LT(srp.sigma, 0.05L * nominal);
    EXPECT_EQ(WithFittedParameters(settings, c.fit).forces.crAm, nominal + srp.change);
    EXPECT_FALSE(drag.estimated);
    EXPECT_NE(drag.why.find("do not resolve"), std::string::npos) << drag.why;
    // The residuals of the fitted orbit (its correction remade with the fitted
    // Cr A/m) at the first order's floor; from the first state, with the wrong
    // Cr A/m, well above it (measured: Cr A/m 0.0260375, sigma 5.1e-6 m^2/kg,
    // correlation 0.64 with the start's x; max |dr| 0.98 m fitted, 0.175 km
    // from the first state).
    extended fitted = 0, fromFirst = 0;
    for (const DayMaxima& d : c.daysFitted) fitted = std::max(fitted, d.dr);
    for (const DayMaxima& d : c.daysFromFirst) fromFirst = std::max(fromFirst, d.dr);
    EXPECT_LT(fitted, 0.005L);
    EXPECT_GT(fromFirst, 3 * fitted);
}

// The Earth's orientation: the user's angle first; a trajectory that states
// none is refused for the tesseral correction alone.
TEST(TheorySettings, EarthOrientationOfATrajectory) {
    Trajectory tr;
    tr.file = "in memory";
    tr.t = {120, 180};
    tr.r = {Vector3{7000, 0, 0}, Vector3{7000, 1, 0}};
    tr.v = {Vector3{0, 7.5L, 0}, Vector3{0, 7.5L, 0}};
    TheorySettings zonal = Settings(Corrections::zonal);
    EXPECT_FALSE(OrientToTrajectory(tr, zonal).known);
    TheorySettings tesseral = Settings(Corrections::zonalTesseral);
    EXPECT_THROW(OrientToTrajectory(tr, tesseral), Error);
    tesseral.greenwichDeg = 12.5L;
    tesseral.greenwichGiven = true;
    const EarthOrientation earth = OrientToTrajectory(tr, tesseral);
    EXPECT_TRUE(earth.known);
    EXPECT_EQ(tesseral.greenwichDeg, 12.5L);
    EXPECT_EQ(tesseral.greenwichTime, 120);
}

// The ephemeris read back by the trajectory reader: in the model frame the
// states of StatesAt to their 20 written digits; with an epoch in EME2000 the
// reader turns them back into the true equator and equinox of that epoch,
// the model frame, within the rounding of the two rotations.
TEST(TheoryEphemeris, ReadsBackAsTheStatesWritten) {
    const GravityModel& model = earth::ShippedFullModel();
    const CorrectedOrbit orbit = TheoryOrbit(model, Settings(Corrections::zonalTesseral), LowOrbit());
    TemporaryFolder folder;
    for (bool epoch : {false, true}) {
        SCOPED_TRACE(epoch ? "UTC epoch, EME2000" : "model frame, TT");
        EphemerisRequest q;
        q.grid = {0, 60, 241};
        q.comments = {"a test ephemeris"};
        if (epoch) {
            q.epoch = {true, 60000, 43200};
            q.frame = FrameKind::EME2000;
        }
        q.oemFile = folder / (epoch ? "eme.oem" : "model.oem");
        q.csvFile = folder / (epoch ? "eme.csv" : "model.csv");
        {
            PendingOutputs outputs;
            WriteEphemeris(orbit, q, outputs);
            outputs.Commit();
        }
        const Trajectory tr = ReadTrajectory(q.oemFile);
        ASSERT_EQ(tr.t.size(), 241u);
        EXPECT_EQ(tr.frame, epoch ? std::string("EME2000") : std::string(ModelFrameName));
        // km: 20 digits of 7000 km; the rotations' rounding, 1e-15 of |r|.
        const extended tol = epoch ? 1e-10L : 1e-12L;
        for (std::size_t i = 0; i < tr.t.size(); i += 20) {
            const StateVector x = StateAt(orbit, q.grid.At(static_cast<long long>(i)));
            EXPECT_NEAR(static_cast<double>(tr.t[i] - tr.t[0]), static_cast<double>(60.0L * i), 1e-6);
            for (int j = 0; j < 3; ++j) {
                EXPECT_EXT_NEAR(tr.r[i][j], x.position[j], tol);
                EXPECT_EXT_NEAR(tr.v[i][j], x.velocity[j], tol * 1e-3L);
            }
        }
    }
}

// A celestial frame without the epoch that places it is refused, and nothing is written.
TEST(TheoryEphemeris, RefusesACelestialFrameWithoutEpoch) {
    const CorrectedOrbit orbit = TheoryOrbit(earth::ShippedModel(), Settings(Corrections::none), LowOrbit());
    TemporaryFolder folder;
    EphemerisRequest q;
    q.grid = {0, 60, 10};
    q.frame = FrameKind::GCRF;
    q.oemFile = folder / "gcrf.oem";
    {
        PendingOutputs outputs;
        EXPECT_THROW(WriteEphemeris(orbit, q, outputs), Error);
    }
    EXPECT_FALSE(std::ifstream(q.oemFile).good());
}

} // namespace

} // namespace pramutik

namespace pramutik {

// The epoch of a start given by its calendar moment is the epoch a
// trajectory whose first record is that moment gives (SetForceEpoch); with
// the tesseral correction and no angle, the Greenwich angle is the epoch's
// apparent sidereal time, as a trajectory's first epoch gets it. The
// refusals name the epoch and the scale.
TEST(TheorySettings, EpochOfAStartIsThatOfATrajectoryStartingThere) {
    TheorySettings fromStart = Settings(Corrections::zonalTesseral);
    fromStart.forces.forces.moon = true;
    const EarthOrientation earth = SetStartEpoch("2024-03-01T00:00:00Z", "UTC", 120, fromStart);
    Trajectory tr;
    tr.file = "in memory";
    tr.format = TrajectoryFormat::Oem;
    tr.frame = "GCRF";
    tr.hasEpoch = true;
    tr.firstEpochTT = {60370, 69.184L}; // 2024-03-01 00:00 UTC; TAI - UTC 37 s
    tr.t = {120, 180};
    tr.r = {Vector3{7000, 0, 0}, Vector3{7000, 1, 0}};
    tr.v = {Vector3{0, 7.5L, 0}, Vector3{0, 7.5L, 0}};
    TheorySettings fromTrajectory = Settings(Corrections::zonal);
    fromTrajectory.forces.forces.moon = true;
    SetForceEpoch(tr, fromTrajectory);
    EXPECT_TRUE(fromStart.forces.epochKnown);
    EXPECT_EQ(fromStart.forces.epochTT.mjd, fromTrajectory.forces.epochTT.mjd);
    EXPECT_EXT_NEAR(fromStart.forces.epochTT.second, fromTrajectory.forces.epochTT.second, 1e-9L);
    EXPECT_EQ(fromStart.forces.frameTime, 120);
    extended gast = 0;
    std::string why;
    ASSERT_TRUE(ApparentSiderealTimeDeg("2024-03-01T00:00:00", "UTC", gast, why)) << why;
    ASSERT_TRUE(earth.known);
    EXPECT_EXT_NEAR(fromStart.greenwichDeg, gast, 1e-9L);
    EXPECT_EQ(fromStart.greenwichTime, 120);
    // An angle given stands.
    TheorySettings given = Settings(Corrections::zonalTesseral);
    given.greenwichGiven = true;
    SetStartEpoch("2024-03-01T00:00:00", "TT", 0, given);
    EXPECT_EQ(given.greenwichDeg, 30);
    // One moment in four scales: GPS = TAI - 19 s = TT - 51.184 s, and UTC
    // 37 s behind TAI in 2024.
    const std::tuple<const char*, const char*> sameMoment[] = {{"2024-03-01T00:00:00", "GPS"},
                                                               {"2024-03-01T00:00:19", "TAI"},
                                                               {"2024-03-01T00:00:51.184", "TT"},
                                                               {"2024-02-29T23:59:42", "UTC"}};
    for (const auto& [epoch, scale] : sameMoment) {
        TheorySettings s = Settings(Corrections::zonal);
        SetStartEpoch(epoch, scale, 0, s);
        EXPECT_EQ(s.forces.epochTT.mjd, 60370) << scale;
        EXPECT_EXT_NEAR(s.forces.epochTT.second, 51.184L, 1e-9L);
    }
    for (const auto& [epoch, scale, named] :
         {std::tuple{"2024-02-30T00:00:00", "UTC", "2024-02-30"}, std::tuple{"2024-03-01T00:00:00", "GMT", "GMT"},
          std::tuple{"1950-01-01T00:00:00", "UTC", "1950-01-01"}}) {
        TheorySettings s = Settings(Corrections::zonal);
        try {
            SetStartEpoch(epoch, scale, 0, s);
            ADD_FAILURE() << epoch << " " << scale << " taken";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::InvalidArgument);
            EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << e.what();
        }
        EXPECT_FALSE(s.forces.epochKnown);
    }
    // Without the epoch the forces are refused, naming them.
    TheorySettings none = Settings(Corrections::zonal);
    none.forces.forces.sun = none.forces.forces.srp = true;
    try {
        CheckForceEpoch(none);
        ADD_FAILURE() << "forces without an epoch";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("sun+srp need the real epoch"), std::string::npos) << e.what();
    }
}

} // namespace pramutik
