// The intermediate orbit against the numerical integration of the exact
// two-centre field it solves. The orbit built from the first integrated state
// and moved along with its frequencies must follow the integrated trajectory to
// the accuracy of the integration, in position and in velocity, over ten days
// (about 140 revolutions of the low test orbit 1). A wrong sign or a dropped
// term anywhere in the construction or the conversions shows here as a drift
// of metres to kilometres per day.
#include <gtest/gtest.h>

#include <cmath>

#include "pramutik/convert/conversion.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/model/two_centre.hpp"
#include "pramutik/orbit/euler_orbit.hpp"
#include "tests/support/extended_compare.hpp"
#include "tests/tools/integrate/results_reading.hpp"
#include "tools/integrate/integrate_tool.hpp"

namespace pramutik {

namespace {

const std::string ModelFile = std::string(PRAMUTIK_SOURCE_DIR) + "/data/jgm3.dat";

struct Deviation {
    extended position = 0; // km, largest |r_orbit - r_integrated|
    extended velocity = 0; // km/s
};

Deviation LargestDeviation(const std::string& orbitNumber, const char* angles[3], const char* days) {
    TempFolder folder("two_centre_" + orbitNumber);
    const std::string rgp = folder / "pramutik.rgp";
    EXPECT_EQ(RunIntegrateTool({"--model", ModelFile, "--output", rgp, "--field", "two-centre",
                                "--orbit", orbitNumber, "--angles", angles[0], angles[1], angles[2],
                                "--days", days}),
              0);
    int preamble = 0;
    const std::vector<Record> records = ReadWithTheSystemReader(rgp, preamble);
    EXPECT_GT(records.size(), 1u);

    GravityModel model;
    ReadModelConstants(ModelFile, model);
    ReadZonalHarmonics(ModelFile, model);
    ComputeTwoCentreParameters(model);
    EulerOrbit orbit;
    FillOrbitConstants(orbit, model);
    EulerAngles start;
    StateToElements(records[0].r, records[0].v, orbit, start.l, start.g, start.h);

    Deviation worst;
    for (const Record& rec : records) {
        const EulerAngles now = AdvanceAngles(orbit, start, rec.t - records[0].t);
        Vector3 r, v;
        ElementsToState(orbit, now.l, now.g, now.h, r, v);
        for (int k = 0; k < 3; ++k) {
            worst.position = std::fmax(worst.position, std::fabs(r[k] - rec.r[k]));
            worst.velocity = std::fmax(worst.velocity, std::fabs(v[k] - rec.v[k]));
        }
    }
    return worst;
}

TEST(TwoCentreOrbit, FollowsTheIntegratedTrajectoryForTenDays) {
    // Test orbits 1 (low, near-circular), 5 (retrograde, e = 0.2) and 6
    // (e = 0.7, high apocentre). The integration itself is good to about 1e-11
    // km over a day; 1e-9 km over ten days leaves it room to accumulate but
    // is orders of magnitude below any fault of the theory.
    struct Case {
        const char* orbit;
        const char* angles[3];
    } cases[] = {{"1", {"30", "40", "50"}}, {"5", {"200", "300", "10"}}, {"6", {"75", "120", "181"}}};
    for (const Case& c : cases) {
        const char* angles[3] = {c.angles[0], c.angles[1], c.angles[2]};
        const Deviation worst = LargestDeviation(c.orbit, angles, "10");
        EXPECT_LT(worst.position, 1e-9L) << "test orbit " << c.orbit << ": " << Show(worst.position) << " km";
        EXPECT_LT(worst.velocity, 1e-12L) << "test orbit " << c.orbit << ": " << Show(worst.velocity) << " km/s";
        std::printf("test orbit %s: largest |dr| %.3Le km, |dv| %.3Le km/s over 10 days\n", c.orbit,
                    worst.position, worst.velocity);
    }
}

} // namespace

} // namespace pramutik
