// The theory's one door: its fit returns the start that made the positions
// (with every correction), the comparison and the fit are one recipe, the
// propagator gives the positions the fit compared bit for bit, and its
// ephemeris reads back as the states it wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <vector>

#include "pramutik/base/error.hpp"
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

TEST(TheoryFit, RefusesToEstimateForcesItDoesNotModel) {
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
