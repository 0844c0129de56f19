// The zonally corrected intermediate orbit against trajectories integrated in
// the zonal fields, and its left-out potential against the integration's own
// force functions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "pramutik/base/vector3.hpp"
#include "pramutik/convert/conversion.hpp"
#include "pramutik/corrections/tesseral_correction.hpp"
#include "pramutik/corrections/zonal_corrected_orbit.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/model/two_centre.hpp"
#include "pramutik/corrections/zonal_correction.hpp"
#include "tests/support/earth.hpp"
#include "tests/support/extended_compare.hpp"
#include "tests/pramutik/corrections/integrated_records.hpp"
#include "pramutik/integration/force_field.hpp"

namespace pramutik {

namespace {

const std::string ModelFile = std::string(PRAMUTIK_SOURCE_DIR) + "/data/jgm3.dat";

GravityModel Jgm3() { return earth::ShippedModel(); }

// The position of an orbit moved along from its start angles by dt, with the
// long-period drift of a zonal correction added when one is given.
Vector3 PositionAt(const EulerOrbit& orbit, const EulerAngles& start, extended dt, const ZonalCorrection* drift) {
    Vector3 r, v;
    if (drift) {
        ZonalCorrectedState({orbit, start, *drift}, dt, r, v);
        return r;
    }
    const EulerAngles now = AdvanceAngles(orbit, start, dt);
    ElementsToState(orbit, now.l, now.g, now.h, r, v);
    return r;
}

// Largest |dr| (km) of an orbit moved along from its start angles over the records.
extended LargestDistance(const EulerOrbit& orbit, const EulerAngles& start, const std::vector<Record>& records,
                         const ZonalCorrection* drift = nullptr) {
    extended worst = 0;
    for (const Record& rec : records)
        worst = std::fmax(worst, Distance(PositionAt(orbit, start, rec.t - records[0].t, drift), rec.r));
    return worst;
}

// The records of test orbit `orbit` (angles 30/40/50) integrated with the
// integrate options `field` for `days` days, every 300 s (no test orbit: the
// start given in `field`), in memory (integrated_records.hpp).
std::vector<Record> Trajectory(const std::string& orbit, const std::vector<std::string>& field, const char* days) {
    std::vector<std::string> args = {"--model", ModelFile, "--days", days, "--step", "300"};
    if (!orbit.empty()) args.insert(args.end(), {"--orbit", orbit});
    args.insert(args.end(), field.begin(), field.end());
    std::vector<Record> records = IntegratedRecords(args);
    EXPECT_GT(records.size(), 1u);
    return records;
}

struct Residuals {
    extended plain = 0;     // km, the orbit of the first state
    extended corrected = 0; // km, the same with the zonal correction
};

// A trajectory of test orbit `orbit` (angles 30/40/50) in the field given by
// the integrate options, and the two orbits from its first state against it.
Residuals Compare(const GravityModel& model, int degree, const std::string& orbit,
                  const std::vector<std::string>& field, const char* days) {
    const std::vector<Record> records = Trajectory(orbit, field, days);
    EulerOrbit plain;
    FillOrbitConstants(plain, model);
    EulerAngles start;
    StateToElements(records[0].r, records[0].v, plain, start.l, start.g, start.h);
    const ZonalCorrectedOrbit z = BuildZonalCorrectedOrbit(model, degree, records[0].r, records[0].v);
    return {LargestDistance(plain, start, records), LargestDistance(z.orbit, z.angles, records, &z.correction)};
}

// The frequencies nL, nG, nH that fit the records best (linear least squares
// on the position residuals, the derivatives dr/dn = t dr/d(angle) by central
// differences of 1e-7 rad), found in three Gauss-Newton passes from the orbit's.
EulerOrbit FitFrequencies(EulerOrbit orbit, const EulerAngles& start, const std::vector<Record>& records,
                          const ZonalCorrection* drift = nullptr) {
    auto position = [&](EulerAngles a) {
        Vector3 r, v;
        ElementsToState(orbit, a.l, a.g, a.h, r, v);
        return r;
    };
    for (int pass = 0; pass < 3; ++pass) {
        extended N[3][4] = {}; // normal equations, right-hand side in column 3
        for (const Record& rec : records) {
            const extended dt = rec.t - records[0].t;
            const EulerAngles now = AdvanceAngles(orbit, start, dt);
            const Vector3 r = PositionAt(orbit, start, dt, drift);
            Vector3 J[3];
            for (int k = 0; k < 3; ++k) {
                EulerAngles up = now, down = now;
                extended* u[] = {&up.l, &up.g, &up.h};
                extended* d[] = {&down.l, &down.g, &down.h};
                *u[k] += 1e-7L;
                *d[k] -= 1e-7L;
                const Vector3 ru = position(up), rd = position(down);
                for (int j = 0; j < 3; ++j) J[k][j] = (ru[j] - rd[j]) / 2e-7L * dt;
            }
            for (int i = 0; i < 3; ++i) {
                for (int k = 0; k < 3; ++k) N[i][k] += J[i][0] * J[k][0] + J[i][1] * J[k][1] + J[i][2] * J[k][2];
                for (int j = 0; j < 3; ++j) N[i][3] += J[i][j] * (rec.r[j] - r[j]);
            }
        }
        for (int i = 0; i < 3; ++i) // Gauss-Jordan; the matrix is positive definite
            for (int k = 0; k < 3; ++k) {
                if (k == i) continue;
                const extended f = N[k][i] / N[i][i];
                for (int j = 0; j < 4; ++j) N[k][j] -= f * N[i][j];
            }
        orbit.nL += N[0][3] / N[0][0];
        orbit.nG += N[1][3] / N[1][1];
        orbit.nH += N[2][3] / N[2][2];
    }
    return orbit;
}

TEST(ZonalCorrection, LeftOutPotentialIsTheModelMinusTheTwoCentres) {
    // The series of the differences against the difference of the exact
    // two-centre potential and the zonal sum of the model, as the integration
    // computes them. The exact difference of two potentials of size mu/r
    // carries the rounding of mu/r (5e-20 of it per operation) and nothing
    // of dU itself, which is 1e-6 to 1e-9 of mu/r: they agree to a few units
    // of 1e-19 mu/r.
    const GravityModel model = Jgm3();
    const ForceField twoCentre = MakeTwoCentreField(model);
    for (int degree : {4, 20, MaxDegree}) {
        const ForceField zonal = MakeZonalField(model, degree);
        const LeftOutZonals z = MakeLeftOutZonals(model, degree);
        const Vector3 points[] = {{7000, 0, 0}, {4000, -3000, 5000}, {0, 0, 6700}, {-12000, 20000, -9000}};
        for (const Vector3& r : points) {
            const extended exact = ZonalPotential(zonal, r) - TwoCentrePotential(twoCentre, r);
            const extended series = LeftOutPotential(z, r);
            const extended muOverR = model.mu / std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
            EXPECT_EXT_NEAR(series, exact, 5e-19L * muOverR)
                << "degree " << degree << " at " << Show(r[0]) << " " << Show(r[1]) << " " << Show(r[2]);
        }
    }
}

TEST(ZonalCorrection, MeetsItsTargetsInTheZonalFields) {
    // Seven days from the first state, sampled every 300 s. The bounds are the
    // targets of the correction with its drift (0.03 km for the low orbit 1,
    // 0.012 km for the others in the field J2..J70, 0.015 km for orbit 1 in
    // J2..J4); measured 0.012, 0.0034, 0.0018, 0.0017, 0.0010, 0.0037 and
    // 0.0069 km. The plain orbit is 0.1 to 2.8 km off, so the lower bound on
    // the gain (half the measured one) fails when a rate, the energy bias or
    // the drift is lost.
    const GravityModel model = Jgm3();
    struct Case {
        const char* orbit;
        int degree;
        extended target; // km
        extended gain;   // plain / corrected at least
    } cases[] = {{"1", MaxDegree, 0.03L, 60}, {"2", MaxDegree, 0.012L, 200}, {"3", MaxDegree, 0.012L, 150},
                 {"4", MaxDegree, 0.012L, 100}, {"5", MaxDegree, 0.012L, 50},  {"6", MaxDegree, 0.012L, 15},
                 {"1", 4, 0.015L, 200}};
    for (const Case& c : cases) {
        const Residuals res =
            Compare(model, c.degree, c.orbit, {"--field", "zonal", "--degree", std::to_string(c.degree)}, "7");
        std::printf("zonal field J2..J%d, test orbit %s: max |dr| over 7 days %.4Lf km plain, %.4Lf km corrected\n",
                    c.degree, c.orbit, res.plain, res.corrected);
        EXPECT_LE(res.corrected, c.target) << "degree " << c.degree << ", test orbit " << c.orbit;
        EXPECT_GE(res.plain, c.gain * res.corrected) << "degree " << c.degree << ", test orbit " << c.orbit;
    }
}

TEST(ZonalCorrection, WhatItLeavesOutHasItsMeasuredSize) {
    // The parts of the residual that the first-order correction leaves out,
    // 7 days in J2..J70, each against the size its header gives:
    //  - the frequencies that fit the trajectory best differ from the corrected
    //    ones by second-order terms (J2 dJ), measured 0.08 % to 0.63 % of the
    //    first-order rates: at most 5 % allowed;
    //  - the short-period terms, a periodic error of a few metres from the
    //    start: the residual over the first revolution stays below 10 m;
    //  - the long-period drift of the eccentricity vector that the odd dJ_n
    //    drive, which no frequency can follow (ZonalCorrectedState adds it):
    //    for the near-circular orbit 1 the residual of the frequencies alone,
    //    even the best ones, is still 1.5 times a |push| T (0.19 km against
    //    0.125 km), for orbit 3 both are small.
    const GravityModel model = Jgm3();
    for (const char* orbit : {"1", "3"}) {
        SCOPED_TRACE(std::string("test orbit ") + orbit);
        const std::vector<Record> records =
            Trajectory(orbit, {"--field", "zonal", "--degree", std::to_string(MaxDegree)}, "7");
        const ZonalCorrectedOrbit z = BuildZonalCorrectedOrbit(model, MaxDegree, records[0].r, records[0].v);
        const EulerOrbit best = FitFrequencies(z.orbit, z.angles, records);
        const ZonalRates& rates = z.correction.rates;
        const extended alongTrack = (best.nL + best.nG) - (z.orbit.nL + z.orbit.nG);
        EXPECT_LT(std::fabs(alongTrack), 0.05L * std::fabs(rates.meanAnomaly + rates.pericentre));
        EXPECT_LT(std::fabs(best.nH - z.orbit.nH), 0.05L * std::fabs(rates.node));

        const extended period = 2 * std::numbers::pi_v<extended> / z.orbit.nL;
        std::vector<Record> firstRevolution;
        for (const Record& rec : records)
            if (rec.t - records[0].t <= period) firstRevolution.push_back(rec);
        EXPECT_LT(LargestDistance(z.orbit, z.angles, firstRevolution), 0.010L);

        const extended drift = z.correction.ellipse.a * std::hypot(rates.push[0], rates.push[1]) * 7 * 86400;
        const extended left = LargestDistance(best, z.angles, records);
        EXPECT_LT(left, 2.5L * drift + 0.010L);
        std::printf("test orbit %s: best frequencies minus corrected: %.3Le (nL + nG), %.3Le (nH) of the rates; "
                    "a |push| T = %.4Lf km; left after the best frequencies %.4Lf km\n",
                    orbit, alongTrack / (rates.meanAnomaly + rates.pericentre), (best.nH - z.orbit.nH) / rates.node,
                    drift, left);
    }
}

TEST(ZonalCorrection, LongPeriodDriftOfTheEccentricityFollowsTheTrajectory) {
    // Two days of the zonal field J2..J70 every 300 s. The odd dJ_n push the
    // eccentricity vector of the near-circular orbits 1 and 2 at a rate that no
    // frequency can follow: a once-per-revolution along-track term growing from
    // the start. The drift of the zonal correction takes most of the residual
    // that is left after the best-fitting frequencies. Measured: a |push| T
    // 36 and 18 m; from the first state 70 -> 5.6 and 36 -> 3.1 m; after the best
    // frequencies 60 -> 3.6 and 28 -> 3.1 m.
    const GravityModel model = Jgm3();
    for (const char* orbit : {"1", "2"}) {
        SCOPED_TRACE(std::string("test orbit ") + orbit);
        const std::vector<Record> records =
            Trajectory(orbit, {"--field", "zonal", "--degree", std::to_string(MaxDegree)}, "2");
        const ZonalCorrectedOrbit z = BuildZonalCorrectedOrbit(model, MaxDegree, records[0].r, records[0].v);
        const ZonalCorrection& drift = z.correction;
        const extended plainFirst = LargestDistance(z.orbit, z.angles, records);
        const extended driftFirst = LargestDistance(z.orbit, z.angles, records, &drift);
        const extended plainBest = LargestDistance(FitFrequencies(z.orbit, z.angles, records), z.angles, records);
        const extended driftBest =
            LargestDistance(FitFrequencies(z.orbit, z.angles, records, &drift), z.angles, records, &drift);
        const extended aDe = z.correction.ellipse.a * std::hypot(drift.rates.push[0], drift.rates.push[1]) * 2 * 86400;
        std::printf("test orbit %s, 2 days: a |push| T = %.4Lf km; first state %.4Lf -> %.4Lf km, best frequencies "
                    "%.4Lf -> %.4Lf km with the drift\n",
                    orbit, aDe, plainFirst, driftFirst, plainBest, driftBest);
        EXPECT_GT(plainBest, 1.5L * aDe) << "the drift is what the frequencies leave";
        EXPECT_LT(driftBest, 0.5L * aDe);
        EXPECT_LT(driftFirst, 0.15L * plainFirst);
    }
}

TEST(ZonalCorrection, NearCircularAndNearEquatorialStartsAreNoWorseThanPlain) {
    // Starts at the edges of the old domain, two days in the small zonal field
    // J2..J8 every 300 s: an osculating e of 1e-6 (the orbit's own e is the J2
    // forced 7e-4, its pericentre unrelated to the start's), twice, the second
    // at l of about 0 where the start sits at an apsis of rho; and i = 0.5 deg.
    // Error analysis: what first order leaves out is the J2 dJ_n part of the
    // rates (below 3 percent of the correction, which is about the plain
    // orbit's error) and the short-period terms of dU (metres), so the bound is
    // 0.03 of the plain residual + 0.01 km, and never above the plain one.
    const GravityModel model = Jgm3();
    struct Case {
        const char* what;
        std::vector<std::string> kepler; // a (km), e, i, node, pericentre, mean anomaly (deg)
    } cases[] = {
        {"700 km, e 1e-6, 98.2 deg", {"7078.1363", "1e-6", "98.2", "20", "70", "10"}},
        {"700 km, e 1e-6, at the rho apsis", {"7078.1363", "1e-6", "98.2", "30", "40", "50"}},
        {"500 km, e 1e-3, 0.5 deg", {"6878.1363", "1e-3", "0.5", "10", "80", "200"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> options = {"--field", "zonal", "--degree", "8", "--kepler"};
        options.insert(options.end(), c.kepler.begin(), c.kepler.end());
        const std::vector<Record> records = Trajectory("", options, "2");
        EulerOrbit plain;
        FillOrbitConstants(plain, model);
        EulerAngles start;
        StateToElements(records[0].r, records[0].v, plain, start.l, start.g, start.h);
        const ZonalCorrectedOrbit z = BuildZonalCorrectedOrbit(model, 8, records[0].r, records[0].v);
        const extended plainResidual = LargestDistance(plain, start, records);
        const extended corrected = LargestDistance(z.orbit, z.angles, records, &z.correction);
        std::printf("%s: max |dr| over 2 days %.4Lf km plain, %.4Lf km corrected\n", c.what, plainResidual, corrected);
        EXPECT_LE(corrected, plainResidual);
        EXPECT_LE(corrected, 0.03L * plainResidual + 0.010L);
    }
}

TEST(ZonalCorrection, VanishesInTheTwoCentreField) {
    // In the field of the two centres themselves, with a model whose zonals are
    // the two centres' own, the correction is zero and the corrected orbit
    // follows the exact solution as the plain one does: 1e-10 km over a day.
    GravityModel model = Jgm3();
    extended J[MaxDegree + 1] = {};
    TwoCentreZonals(model.c, model.sigma, model.re, MaxDegree, J);
    for (int n = 1; n <= MaxDegree; ++n) model.J[n] = J[n];
    for (const char* orbit : {"1", "6"}) {
        const Residuals res = Compare(model, MaxDegree, orbit, {"--field", "two-centre"}, "1");
        EXPECT_LT(res.corrected, 1e-10L) << "test orbit " << orbit;
        EXPECT_LT(res.plain, 1e-10L) << "test orbit " << orbit;
    }
}

} // namespace

} // namespace pramutik
