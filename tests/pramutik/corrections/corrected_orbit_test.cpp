// The corrected orbit: the plain one is the two-centre orbit bit for bit, the
// velocity is the derivative of the position with every correction, the many-
// times call is the one-time call, a kept tesseral correction is the one made,
// and bad inputs are refused by name.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "pramutik/base/error.hpp"
#include "pramutik/convert/orbit_state.hpp"
#include "pramutik/corrections/corrected_orbit.hpp"
#include "pramutik/model/two_centre_model.hpp"
#include "tests/pramutik/orbit/orbit_fixtures.hpp"
#include "tests/support/extended_compare.hpp"

namespace pramutik {

namespace {

// Test orbit 1 of the catalogue's kind: 7000 km, e 0.01, i 50 deg, at t0 = 3600 s.
StartState LowOrbit() {
    StartState s;
    s.t0 = 3600;
    reference::KeplerState({7000.0L, 0.01L, 0.87266462599716478846L, 0.5L, 1.0L, 0.3L},
                                       earth::ShippedModel().mu, s.r, s.v);
    return s;
}

CorrectionSettings With(Corrections c, Precision p = Precision::extended) {
    CorrectionSettings s;
    s.corrections = c;
    s.precision = p;
    s.greenwichDeg = 30;
    s.threads = 1;
    return s;
}

TEST(CorrectedOrbit, PlainOrbitIsTheTwoCentreOrbitBitForBit) {
    const StartState s = LowOrbit();
    const CorrectedOrbit o = MakeCorrectedOrbit(earth::ShippedModel(), s, With(Corrections::none));
    EulerAngles a0;
    const EulerOrbit plain = OrbitOfState(earth::ShippedModel(), {s.r, s.v}, a0);
    for (extended dt : {0.0L, 3000.5L, -86400.0L, 604800.0L}) {
        const StateVector want = StateAfter(plain, a0, dt);
        const StateVector got = StateAt(o, s.t0 + dt);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EXT_ULPS(got.position[k], want.position[k], 0);
            EXPECT_EXT_ULPS(got.velocity[k], want.velocity[k], 0);
        }
    }
}

// The velocity against the central difference of the position (h = 0.125 s:
// truncation n^3 r h^2/6 ~ 2e-8 km/s, rounding 1e-12 km/h ~ 1e-11 km/s), on
// both sides of the start. The plain orbit's velocity is the derivative; so
// is the zonal correction's, with the rate that its corrected frequencies give
// the position (the zonal rates of node and pericentre times r, 1.7e-6 km/s on
// this orbit, once left out); the tesseral correction's own part, the
// difference to the zonal orbit, is the derivative of its displacement (a
// tesseral rate left out would miss some 1e-3 km/s here, test below).
TEST(CorrectedOrbit, VelocityIsTheDerivativeOfThePosition) {
    const StartState s = LowOrbit();
    const GravityModel& m = earth::ShippedFullModel();
    const CorrectedOrbit plain = MakeCorrectedOrbit(m, s, With(Corrections::none));
    const CorrectedOrbit zonal = MakeCorrectedOrbit(m, s, With(Corrections::zonal));
    const CorrectedOrbit both = MakeCorrectedOrbit(m, s, With(Corrections::zonalTesseral));
    const extended h = 0.125L;
    auto derivative = [h](const CorrectedOrbit& o, extended t, int k) {
        return (PositionAt(o, t + h)[k] - PositionAt(o, t - h)[k]) / (2 * h);
    };
    for (extended dt : {600.0L, -43200.0L, 2.5L * 86400}) {
        const extended t = s.t0 + dt;
        const StateVector p = StateAt(plain, t), z = StateAt(zonal, t), zt = StateAt(both, t);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EXT_NEAR(p.velocity[k], derivative(plain, t, k), 5e-8L);
            EXPECT_EXT_NEAR(z.velocity[k], derivative(zonal, t, k), 5e-8L);
            EXPECT_EXT_NEAR(zt.velocity[k] - z.velocity[k], derivative(both, t, k) - derivative(zonal, t, k), 5e-8L);
        }
    }
}

TEST(CorrectedOrbit, TesseralCorrectionMovesStateAndRate) {
    const StartState s = LowOrbit();
    const CorrectedOrbit z = MakeCorrectedOrbit(earth::ShippedFullModel(), s, With(Corrections::zonal));
    const CorrectedOrbit zt = MakeCorrectedOrbit(earth::ShippedFullModel(), s, With(Corrections::zonalTesseral));
    ASSERT_TRUE(zt.tesseral);
    EXPECT_FALSE(z.tesseral);
    extended dr = 0, dv = 0;
    for (extended dt = 0; dt <= 86400; dt += 3600) {
        const StateVector a = StateAt(z, s.t0 + dt), b = StateAt(zt, s.t0 + dt);
        for (int k = 0; k < 3; ++k) {
            dr = std::max(dr, std::fabs(a.position[k] - b.position[k]));
            dv = std::max(dv, std::fabs(a.velocity[k] - b.velocity[k]));
        }
    }
    // Kilometres in a day for a low orbit in the 70 x 70 field (the resonant
    // terms of low order), with the rate of order n dr.
    EXPECT_GT(dr, 0.1L);
    EXPECT_LT(dr, 20.0L);
    EXPECT_GT(dv, 1e-4L);
}

TEST(CorrectedOrbit, ManyTimesAreOneTimeEach) {
    const StartState s = LowOrbit();
    for (Precision p : {Precision::extended, Precision::fast}) {
        const CorrectedOrbit o = MakeCorrectedOrbit(earth::ShippedFullModel(), s, With(Corrections::zonalTesseral, p));
        const std::vector<extended> t = {s.t0, s.t0 + 60, s.t0 - 7200.25L, s.t0 + 500000};
        std::vector<StateVector> x(t.size());
        StatesAt(o, t, x);
        for (std::size_t k = 0; k < t.size(); ++k) {
            const StateVector one = StateAt(o, t[k]);
            for (int j = 0; j < 3; ++j) {
                EXPECT_EXT_ULPS(x[k].position[j], one.position[j], 0);
                EXPECT_EXT_ULPS(x[k].velocity[j], one.velocity[j], 0);
                EXPECT_EXT_ULPS(PositionAt(o, t[k])[j], one.position[j], 0);
            }
        }
        std::vector<StateVector> shorter(2);
        EXPECT_THROW(StatesAt(o, t, shorter), Error);
        const std::vector<extended> bad = {s.t0, std::numeric_limits<extended>::quiet_NaN()};
        EXPECT_THROW(StatesAt(o, bad, shorter), Error);
    }
}

// The builder's orbits are those of MakeCorrectedOrbit, all under the
// tesseral correction of the first start (or of the kept one).
TEST(CorrectedOrbit, BuilderKeepsTheFirstTesseralCorrection) {
    const GravityModel& m = earth::ShippedFullModel();
    const StartState s = LowOrbit();
    const CorrectionSettings k = With(Corrections::zonalTesseral);
    const CorrectedOrbit first = MakeCorrectedOrbit(m, s, k);
    StartState moved = s;
    moved.r[0] += 0.1L;
    const CorrectedOrbit second = MakeCorrectedOrbit(m, moved, k, first.tesseral);
    EXPECT_EQ(second.tesseral, first.tesseral);
    const CorrectedOrbit own = MakeCorrectedOrbit(m, moved, k);
    EXPECT_NE(own.tesseral->startTime + own.tesseral->start.a, 0);

    for (const auto& build : {CorrectedOrbitBuilder(m, k), CorrectedOrbitBuilder(m, k, first.tesseral)}) {
        (void)build(s);
        const PositionFunction f = build(moved);
        for (extended t : {s.t0, s.t0 + 40000}) {
            const Vector3 want = PositionAt(second, t), got = f(t);
            for (int j = 0; j < 3; ++j) EXPECT_EXT_ULPS(got[j], want[j], 0);
        }
    }
}

TEST(CorrectedOrbit, RefusesBadInput) {
    const GravityModel& m = earth::ShippedFullModel();
    StartState s = LowOrbit();
    struct Case {
        const char* what;
        StartState start;
        CorrectionSettings settings;
        ErrorCode code;
    };
    StartState equatorial = s;
    equatorial.r = {7000, 0, 0};
    equatorial.v = {0, 7.5L, 0};
    StartState hyperbolic = s;
    hyperbolic.v = {0, 0, 12};
    StartState noTime = s;
    noTime.t0 = std::numeric_limits<extended>::infinity();
    CorrectionSettings degreeOne = With(Corrections::zonal);
    degreeOne.degree = 1;
    const Case cases[] = {
        {"equatorial start, zonal", equatorial, With(Corrections::zonal), ErrorCode::Equatorial},
        {"hyperbolic start", hyperbolic, With(Corrections::zonalTesseral), ErrorCode::NotBound},
        {"infinite start time", noTime, With(Corrections::none), ErrorCode::InvalidArgument},
        {"degree 1", s, degreeOne, ErrorCode::InvalidArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            (void)MakeCorrectedOrbit(m, c.start, c.settings);
            ADD_FAILURE() << "not refused";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), c.code) << e.what();
        }
    }
    EXPECT_THROW(CorrectedOrbitBuilder(m, degreeOne), Error);

    // The tesseral correction of a model read without its tesseral table
    // (ReadTwoCentreModel) would be none at all, 24 km over 7 days of a low
    // orbit; that of a Greenwich angle or time that is not finite, NaN states.
    // Both are refused by the orbit and at once by the builder; with a kept
    // correction the table is not needed.
    const GravityModel twoCentre = ReadTwoCentreModel(std::string(PRAMUTIK_SOURCE_DIR) + "/data/jgm3.dat");
    CorrectionSettings nanAngle = With(Corrections::zonalTesseral), infiniteTime = nanAngle;
    nanAngle.greenwichDeg = std::numeric_limits<extended>::quiet_NaN();
    infiniteTime.greenwichTime = std::numeric_limits<extended>::infinity();
    struct SetUpCase {
        const char* what;
        const GravityModel& model;
        CorrectionSettings settings;
        const char* message;
    };
    const SetUpCase setUps[] = {
        {"no tesseral table", twoCentre, With(Corrections::zonalTesseral), "needs the model's tesseral table"},
        {"NaN Greenwich angle", m, nanAngle, "is not finite"},
        {"infinite Greenwich time", m, infiniteTime, "is not finite"},
    };
    for (const SetUpCase& c : setUps) {
        SCOPED_TRACE(c.what);
        for (int builder = 0; builder < 2; ++builder) {
            try {
                if (builder)
                    (void)CorrectedOrbitBuilder(c.model, c.settings);
                else
                    (void)MakeCorrectedOrbit(c.model, s, c.settings);
                ADD_FAILURE() << "not refused";
            } catch (const Error& e) {
                EXPECT_EQ(e.code(), ErrorCode::InvalidArgument) << e.what();
                EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            }
        }
    }
    const CorrectedOrbit first = MakeCorrectedOrbit(m, s, With(Corrections::zonalTesseral));
    const CorrectedOrbit kept = MakeCorrectedOrbit(twoCentre, s, With(Corrections::zonalTesseral), first.tesseral);
    EXPECT_EQ(PositionAt(kept, s.t0 + 3600), PositionAt(first, s.t0 + 3600));
    EXPECT_NO_THROW((void)CorrectedOrbitBuilder(twoCentre, With(Corrections::zonalTesseral), first.tesseral));
    EXPECT_NO_THROW((void)MakeCorrectedOrbit(twoCentre, s, With(Corrections::zonal)));
}

TEST(CorrectedOrbit, NamesOfTheCorrections) {
    for (Corrections c : {Corrections::none, Corrections::zonal, Corrections::zonalTesseral}) {
        Corrections back = c == Corrections::none ? Corrections::zonal : Corrections::none;
        EXPECT_TRUE(ParseCorrections(CorrectionsName(c), back));
        EXPECT_EQ(back, c);
    }
    Corrections c = Corrections::zonal;
    for (const char* bad : {"", "Zonal", "zonal+", "tesseral", "zonal tesseral", "none "})
        EXPECT_FALSE(ParseCorrections(bad, c)) << bad;
    EXPECT_EQ(c, Corrections::zonal);
    EXPECT_EQ(CorrectionsName(Corrections::zonalTesseral), std::string("zonal+tesseral"));
}

} // namespace

} // namespace pramutik
