// The sum over the tesseral terms: its phases come from powers of three unit
// numbers, not from a sine and cosine per term. Against the sum formed term by
// term in extended precision with sinl and cosl of each term's own phase, it
// stays within the bound of tesseral_correction.hpp,
//   u sum_k |A_k| (4 (|j_k| + |k_k| + m_k + 2) + N),  u = 2^-53,
// for each element component, at catalogue orbits of few and of many terms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "pramutik/corrections/tesseral_correction.hpp"
#include "tests/pramutik/corrections/orbit_start.hpp"
#include "tests/support/earth.hpp"

namespace pramutik {

namespace {

// The tesseral correction of catalogue orbit `variant` started at the node,
// argument of perigee and mean anomaly given in degrees.
TesseralCorrection CatalogueCorrection(const GravityModel& model, int variant, extended nodeDeg, extended argpDeg,
                                       extended meanDeg, const TesseralSettings& set) {
    const OrbitStart s = CatalogueStart(model, variant, nodeDeg, argpDeg, meanDeg);
    return MakeTesseralCorrection(model, s.orbit, s.angles, s.r, s.v, set);
}

TEST(TesseralSum, PowersOfThePhasesMatchTheTermByTermSumToTheBound) {
    const GravityModel& model = earth::ShippedFullModel();
    for (const int variant : {1, 5, 6}) { // 1204, some 200, some 2800 terms
        SCOPED_TRACE("catalogue orbit " + std::to_string(variant));
        const TesseralCorrection tc = CatalogueCorrection(model, variant, 123, 45, 67, {});
        ASSERT_GT(tc.terms.size(), 100u);

        long double amplitude[6] = {};
        int jm = 0;
        for (const TesseralSeriesTerm& term : tc.terms) {
            for (int q = 0; q < 6; ++q)
                amplitude[q] += std::hypot(static_cast<long double>(term.re[q]), static_cast<long double>(term.im[q]));
            jm = std::max(jm, std::abs(term.j) + std::abs(term.k) + term.m);
        }
        const long double n = static_cast<long double>(tc.terms.size());
        for (int i = 0; i < 40; ++i) {
            const extended t = tc.startTime + i * 15121.7L; // over 7 days
            double dE[6], dEdot[6];
            TesseralElementCorrections(tc, t, dE, dEdot);
            const extended tau = t - tc.startTime;
            const double td = static_cast<double>(tau);
            const long double L = tc.start.L + tc.rateL * tau, lambda = tc.lambda0 + tc.rateLambda * tau;
            const long double w = tc.w0 + tc.ratePeri * tau;
            for (int q = 0; q < 6; ++q) {
                long double sum = tc.constant[q] + (tc.secular[q] + tc.quadratic[q] * td) * td;
                if (q == 1 || q == 2) { // the constant part of ex, ey turns at the pericentre rate
                    const long double turn = tc.ratePeri * tau;
                    const long double cx = tc.constant[1], cy = tc.constant[2];
                    sum += (q == 1 ? cx * std::cos(turn) - cy * std::sin(turn) : cx * std::sin(turn) + cy * std::cos(turn)) -
                           (q == 1 ? cx : cy) + tc.steady[q - 1];
                }
                for (const TesseralSeriesTerm& term : tc.terms) {
                    const long double phase = term.j * L + term.k * w - term.m * lambda;
                    sum += term.re[q] * std::cos(phase) - term.im[q] * std::sin(phase);
                }
                // The polynomial part and the rounding of L to double (|j| u
                // per term, inside the bound) come along.
                const long double bound = 0x1p-53L * (amplitude[q] * (4 * (jm + 2) + n) + std::fabs(sum));
                EXPECT_LE(std::fabs(dE[q] - sum), bound) << "component " << q << " at t = " << static_cast<double>(t);
            }
        }
    }
}

// The sum in wider registers does the scalar sum's operations lane by lane:
// the same bits in every width the processor has, with the rates and for the
// positions alone, with the pericentre's powers (pericentres > 1) and without.
TEST(TesseralSum, EveryRegisterWidthGivesTheSameBits) {
    const GravityModel& model = earth::ShippedFullModel();
    struct Case {
        int variant;
        int degree, pericentres;
    };
    for (const Case& c : {Case{1, 70, 1}, Case{6, 70, 1}, Case{1, 8, 8}}) {
        SCOPED_TRACE("catalogue orbit " + std::to_string(c.variant) + ", pericentres " + std::to_string(c.pericentres));
        TesseralSettings set;
        set.degree = set.order = c.degree;
        set.pericentres = c.pericentres;
        const TesseralCorrection tc = CatalogueCorrection(model, c.variant, 30, 40, 50, set);
        ASSERT_GT(tc.terms.size(), 100u);
        EXPECT_EQ(tc.maxK > 0, c.pericentres > 1);
        int widths = 0;
        for (const SumLanes lanes : {SumLanes::Widest, SumLanes::Four, SumLanes::Eight}) {
            if (!ProcessorHasLanes(lanes)) continue;
            ++widths;
            for (int i = 0; i < 25; ++i) {
                const extended t = tc.startTime + i * 24181.3L - 86400;
                double dE2[6], dEdot2[6], dE[6], dEdot[6], p2[6], p[6];
                TesseralElementCorrections(tc, t, dE2, dEdot2, SumLanes::Two);
                TesseralElementCorrections(tc, t, dE, dEdot, lanes);
                TesseralElementCorrections(tc, t, p2, nullptr, SumLanes::Two);
                TesseralElementCorrections(tc, t, p, nullptr, lanes);
                EXPECT_EQ(std::memcmp(dE, dE2, sizeof dE), 0) << "lanes " << int(lanes) << " at " << double(t);
                EXPECT_EQ(std::memcmp(dEdot, dEdot2, sizeof dEdot), 0) << "lanes " << int(lanes) << " at " << double(t);
                EXPECT_EQ(std::memcmp(p, p2, sizeof p), 0) << "lanes " << int(lanes) << " at " << double(t);
                EXPECT_EQ(std::memcmp(p, dE, sizeof p), 0) << "positions alone, lanes " << int(lanes);
            }
        }
        EXPECT_GE(widths, 1);
    }
    // A width the processor lacks is refused, not run.
    for (const SumLanes lanes : {SumLanes::Four, SumLanes::Eight})
        if (!ProcessorHasLanes(lanes)) {
            double dE[6];
            EXPECT_THROW(TesseralElementCorrections(TesseralCorrection{}, 0, dE, nullptr, lanes), Error);
        }
}

} // namespace

} // namespace pramutik
