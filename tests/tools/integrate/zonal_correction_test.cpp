// The zonally corrected intermediate orbit against trajectories integrated in
// the zonal fields, and its left-out potential against the integration's own
// force functions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "pramutik/convert/conversion.hpp"
#include "pramutik/convert/zonal_corrected_orbit.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/model/two_centre.hpp"
#include "pramutik/orbit/zonal_correction.hpp"
#include "tests/support/earth.hpp"
#include "tests/support/extended_compare.hpp"
#include "tests/tools/integrate/results_reading.hpp"
#include "tools/integrate/force_field.hpp"
#include "tools/integrate/integrate_tool.hpp"

namespace pramutik {

namespace {

const std::string ModelFile = std::string(PRAMUTIK_SOURCE_DIR) + "/data/jgm3.dat";

GravityModel Jgm3() { return earth::ShippedModel(); }

extended Distance(const Vector3& a, const Vector3& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Largest |dr| (km) of an orbit moved along from its start angles over the records.
extended LargestDistance(const EulerOrbit& orbit, const EulerAngles& start, const std::vector<Record>& records) {
    extended worst = 0;
    for (const Record& rec : records) {
        const EulerAngles now = AdvanceAngles(orbit, start, rec.t - records[0].t);
        Vector3 r, v;
        ElementsToState(orbit, now.l, now.g, now.h, r, v);
        worst = std::fmax(worst, Distance(r, rec.r));
    }
    return worst;
}

struct Residuals {
    extended plain = 0;     // km, the orbit of the first state
    extended corrected = 0; // km, the same with the zonal correction
};

// A trajectory of test orbit `orbit` (angles 30/40/50) in the field given by
// the integrate options, and the two orbits from its first state against it.
Residuals Compare(const GravityModel& model, int degree, const std::string& orbit,
                  const std::vector<std::string>& field, const char* days) {
    TempFolder folder("_" + orbit);
    const std::string rgp = folder / "pramutik.rgp";
    std::vector<std::string> args = {"--model", ModelFile, "--output", rgp, "--orbit", orbit,
                                     "--days", days, "--step", "300"};
    args.insert(args.end(), field.begin(), field.end());
    EXPECT_EQ(RunIntegrateTool(args), 0);
    int preamble = 0;
    const std::vector<Record> records = ReadWithTheSystemReader(rgp, preamble);
    EXPECT_GT(records.size(), 1u);

    EulerOrbit plain;
    FillOrbitConstants(plain, model);
    EulerAngles start;
    StateToElements(records[0].r, records[0].v, plain, start.l, start.g, start.h);
    const ZonalCorrectedOrbit z = BuildZonalCorrectedOrbit(model, degree, records[0].r, records[0].v);
    return {LargestDistance(plain, start, records), LargestDistance(z.orbit, z.angles, records)};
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
    // targets of the correction (0.25 km for the low orbit 1, 0.12 km for the
    // others in the field J2..J70, 0.04 km for orbit 1 in J2..J4); measured
    // 0.196, 0.102, 0.012, 0.006, 0.007, 0.008 and 0.021 km. The plain orbit
    // is 1.5 to 2.8 km off for the low orbits, so the lower bound on the gain
    // fails when a rate or the energy bias is lost.
    const GravityModel model = Jgm3();
    struct Case {
        const char* orbit;
        int degree;
        extended target; // km
        extended gain;   // plain / corrected at least
    } cases[] = {{"1", MaxDegree, 0.25L, 5}, {"2", MaxDegree, 0.12L, 10}, {"3", MaxDegree, 0.12L, 20},
                 {"4", MaxDegree, 0.12L, 20}, {"5", MaxDegree, 0.12L, 5},  {"6", MaxDegree, 0.12L, 5},
                 {"1", 4, 0.04L, 50}};
    for (const Case& c : cases) {
        const Residuals res =
            Compare(model, c.degree, c.orbit, {"--field", "zonal", "--degree", std::to_string(c.degree)}, "7");
        std::printf("zonal field J2..J%d, test orbit %s: max |dr| over 7 days %.4Lf km plain, %.4Lf km corrected\n",
                    c.degree, c.orbit, res.plain, res.corrected);
        EXPECT_LE(res.corrected, c.target) << "degree " << c.degree << ", test orbit " << c.orbit;
        EXPECT_GE(res.plain, c.gain * res.corrected) << "degree " << c.degree << ", test orbit " << c.orbit;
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
