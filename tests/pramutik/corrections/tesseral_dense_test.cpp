// The dense output of the tesseral correction against the direct sum it
// interpolates: within its tolerances at random times and at the pieces' ends
// over two days of test orbits of few and of many terms (low and high
// eccentricity), the positions alone the same bits as with the rates, the
// span's edges and a correction without terms, the corrected orbit with it,
// and bad settings refused.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "pramutik/convert/conversion.hpp"
#include "pramutik/corrections/corrected_orbit.hpp"
#include "pramutik/corrections/tesseral_correction_dense.hpp"
#include "tests/support/earth.hpp"
#include "tests/pramutik/corrections/orbit_start.hpp"
#include "tests/support/reference_motion.hpp"

namespace pramutik {

namespace {

TEST(TesseralDense, InterpolationStaysWithinItsTolerancesOfTheDirectSum) {
    const GravityModel& model = earth::ShippedFullModel();
    std::mt19937_64 random(31);
    for (const int variant : {1, 5, 6}) {
        SCOPED_TRACE("catalogue orbit " + std::to_string(variant));
        const OrbitStart s = CatalogueStart(model, variant);
        const TesseralCorrection tc = MakeTesseralCorrection(model, s.orbit, s.angles, s.r, s.v, {});
        const TesseralDenseSettings set;
        const extended t1 = tc.startTime - 43200, t2 = tc.startTime + 129600; // two days about the start
        const TesseralDenseOutput d = MakeTesseralDenseOutput(tc, t1, t2, set);
        ASSERT_GT(d.pieces, 10);
        EXPECT_EQ(d.directPieces, 0);
        double worstR = 0, worstV = 0, largest = 0;
        for (int i = 0; i <= 2000; ++i) {
            // random times, the pieces' ends and the span's ends
            const extended t = i % 4 == 0 ? t1 + d.pieceLength * static_cast<extended>(random() % (d.pieces + 1))
                                          : t1 + (t2 - t1) * static_cast<extended>(random() % 1000000) / 1000000;
            Vector3 dr, dv, er, ev, pr;
            ASSERT_TRUE(TesseralDenseAt(d, std::min(t, t2), dr, dv));
            ASSERT_TRUE(TesseralDensePositionAt(d, std::min(t, t2), pr));
            TesseralCorrectionAt(tc, std::min(t, t2), er, ev);
            for (int c = 0; c < 3; ++c) {
                worstR = std::max(worstR, static_cast<double>(std::fabs(dr[c] - er[c])));
                worstV = std::max(worstV, static_cast<double>(std::fabs(dv[c] - ev[c])));
                largest = std::max(largest, static_cast<double>(std::fabs(er[c])));
                EXPECT_EQ(pr[c], dr[c]);
            }
        }
        EXPECT_LE(worstR, set.positionTolerance) << "km";
        EXPECT_LE(worstV, set.velocityTolerance) << "km/s";
        EXPECT_GT(largest, 1e-3); // a displacement to interpolate, not zeros
        // outside the span: the direct sum's turn
        Vector3 dr, dv;
        EXPECT_FALSE(TesseralDenseAt(d, t1 - 1, dr, dv));
        EXPECT_FALSE(TesseralDenseAt(d, t2 + 1, dr, dv));
    }
}

TEST(TesseralDense, TheCorrectedOrbitUsesItInsideItsSpan) {
    const GravityModel& model = earth::ShippedFullModel();
    const OrbitStart s = CatalogueStart(model, 1);
    CorrectionSettings set;
    set.corrections = Corrections::zonalTesseral;
    set.degree = 12;
    set.precision = Precision::fast;
    const StartState start{100, s.r, s.v};
    const CorrectedOrbit direct = MakeCorrectedOrbit(model, start, set);
    set.dense = DenseOutput::tesseral;
    set.denseBegin = 100;
    set.denseEnd = 100 + 86400;
    const CorrectedOrbit dense = MakeCorrectedOrbit(model, start, set, direct.tesseral);
    ASSERT_TRUE(dense.dense);
    EXPECT_GT(dense.dense->pieces, 0);
    for (const extended t : {100.0L, 3000.5L, 50000.0L, 86500.0L, 90000.0L}) {
        const StateVector a = StateAt(direct, t), b = StateAt(dense, t);
        const Vector3 p = PositionAt(dense, t);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(static_cast<double>(a.position[c]), static_cast<double>(b.position[c]), 1e-7) << double(t);
            EXPECT_NEAR(static_cast<double>(a.velocity[c]), static_cast<double>(b.velocity[c]), 1e-9) << double(t);
            EXPECT_EQ(p[c], b.position[c]);
            if (t > 86500) {
                EXPECT_EQ(a.position[c], b.position[c]); // outside the span: the direct sum itself
            }
        }
    }
    // A builder shares one dense output among its orbits.
    const OrbitBuilder build = CorrectedOrbitBuilder(model, set, direct.tesseral);
    const PositionFunction f = build(start);
    const Vector3 p = f(3000.5L), q = PositionAt(dense, 3000.5L);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(p[c], q[c]);
}

// The whole displacement of the corrections (the zonal drift, the start's own,
// with the tesseral part) on the fast path, as an ephemeris uses it.
TEST(TesseralDense, TheCorrectionsWholeStayWithinTheTolerancesOfTheDirectState) {
    const GravityModel& model = earth::ShippedFullModel();
    std::mt19937_64 random(7);
    for (const int variant : {1, 5, 6}) {
        SCOPED_TRACE("catalogue orbit " + std::to_string(variant));
        const OrbitStart s = CatalogueStart(model, variant);
        CorrectionSettings set;
        set.corrections = Corrections::zonalTesseral;
        set.precision = Precision::fast;
        const StartState start{0, s.r, s.v};
        const CorrectedOrbit direct = MakeCorrectedOrbit(model, start, set);
        set.dense = DenseOutput::corrections;
        set.denseBegin = -3600;
        set.denseEnd = 86400;
        const CorrectedOrbit dense = MakeCorrectedOrbit(model, start, set, direct.tesseral);
        ASSERT_EQ(dense.denseKind, DenseOutput::corrections);
        EXPECT_EQ(dense.dense->directPieces, 0);
        ASSERT_TRUE(dense.denseWhole);
        EXPECT_EQ(dense.denseWhole->directPieces, 0);
        double worstR = 0, worstV = 0;
        for (int i = 0; i < 400; ++i) {
            const extended t = -3600 + 90000.0L * static_cast<extended>(random() % 1000000) / 1000000;
            const StateVector a = StateAt(direct, t), b = StateAt(dense, t);
            const Vector3 p = PositionAt(dense, t);
            for (int c = 0; c < 3; ++c) {
                worstR = std::max(worstR, static_cast<double>(std::fabs(a.position[c] - b.position[c])));
                worstV = std::max(worstV, static_cast<double>(std::fabs(a.velocity[c] - b.velocity[c])));
                EXPECT_EQ(p[c], b.position[c]);
            }
        }
        // the tolerances and the rounding of the 1e4 km state in double
        EXPECT_LE(worstR, set.denseSettings.positionTolerance + 1e-11) << "km";
        EXPECT_LE(worstV, set.denseSettings.velocityTolerance + 1e-14) << "km/s";
    }
}

TEST(TesseralDense, EmptySeriesAndBadSettings) {
    TesseralCorrection none;
    none.rateL = 1e-3;
    const TesseralDenseOutput d = MakeTesseralDenseOutput(none, 0, 86400);
    EXPECT_EQ(d.pieces, 0);
    Vector3 dr, dv;
    EXPECT_FALSE(TesseralDenseAt(d, 10, dr, dv));
    TesseralDenseSettings bad;
    bad.piecesPerRevolution = 0;
    EXPECT_THROW(MakeTesseralDenseOutput(none, 0, 1, bad), Error);
    bad = {};
    bad.positionTolerance = 0;
    EXPECT_THROW(MakeTesseralDenseOutput(none, 0, 1, bad), Error);
    EXPECT_THROW(MakeTesseralDenseOutput(none, 1, 0), Error);
    EXPECT_THROW(MakeTesseralDenseOutput(none, 0, INFINITY), Error);
}

} // namespace

} // namespace pramutik
