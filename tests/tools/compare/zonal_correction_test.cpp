// compare with the zonal correction: the corrected starts against the plain
// ones on a zonal trajectory, the table beside the plain program's own, the
// CSV and the plot that say so, and a field of two centres where the
// correction vanishes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "pramutik/convert/conversion.hpp"
#include "pramutik/corrections/zonal_corrected_orbit.hpp"
#include "pramutik/model/two_centre.hpp"
#include "tests/support/earth.hpp"
#include "tests/support/extended_compare.hpp"
#include "tests/tools/compare/compare_fixtures.hpp"
#include "pramutik/report/report.hpp"

using namespace compare_test;

namespace {

std::string FirstLine(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

TEST(CompareZonalCorrection, BothStartsCorrectedWithThePlainOrbitBeside) {
    // Test orbit 1 in the field J2..J4 for two days: the plain orbit drifts by
    // 0.8 km, the corrected one stays near 0.01 km from the first state.
    // The plain columns beside the corrected ones must be what compare prints
    // without the correction, and the CSV holds the corrected residuals.
    TempFolder folder;
    const std::string rgp =
        Integrate(folder, "z.rgp", {"--field", "zonal", "--degree", "4", "--days", "2", "--step", "600"});
    const std::string csv = folder / "residuals.csv", png = folder / "residuals.png";
    const ToolRun run =
        RunCompare({"--model", ModelFile, "--zonal-correction", "--degree", "4", "--csv", csv, "--plot", png, rgp});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("zonal correction on: J2..J4 of the model"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("fit of the plain orbit: converged"), std::string::npos) << run.out;
    const ToolRun plainRun = RunCompare({"--model", ModelFile, "--corrections", "none", rgp});
    ASSERT_EQ(plainRun.status, 0) << plainRun.out;

    const auto corrected = PrintedTableRows(run.out);
    const auto plain = PrintedTableRows(plainRun.out);
    ASSERT_EQ(corrected.size(), 3u) << run.out; // days 1, 2 and all
    for (const auto& [day, values] : corrected) {
        ASSERT_EQ(values.size(), 10u) << run.out;
        const std::vector<extended>& p = plain.at(day);
        ASSERT_EQ(p.size(), 8u);
        EXPECT_EXT_REL(values[4], p[0], 1e-12L) << "plain |dr| from the first state, day " << day;
        EXPECT_EXT_REL(values[9], p[4], 1e-3L) << "plain |dr| of the fitted start, day " << day;
    }
    const std::vector<extended>& all = corrected.at(0);
    EXPECT_LT(all[0], 0.02L);           // corrected, from the first state (measured 0.0074 km)
    EXPECT_GT(all[4], 40 * all[0]);     // plain, from the first state (0.81 km)
    EXPECT_LT(all[5], all[9]);          // the fitted starts: corrected below plain

    EXPECT_EQ(FirstLine(csv), "t_s,osc_zonal_dr_km,osc_zonal_R_km,osc_zonal_T_km,osc_zonal_N_km,fit_zonal_dr_km,"
                              "fit_zonal_R_km,fit_zonal_T_km,fit_zonal_N_km");
    extended largest = 0;
    std::ifstream in(csv);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) largest = std::fmax(largest, std::strtold(line.c_str() + line.find(',') + 1, nullptr));
    EXPECT_EXT_REL(all[0], largest, 5.1e-5L); // the table's 5 digits
    int w = 0, h = 0;
    EXPECT_TRUE(PngSize(png, w, h));
    EXPECT_EQ(w, PlotWidth);
}

TEST(CompareZonalCorrection, CarriesTheLongPeriodDriftAlone) {
    // Two days of test orbit 1 in the zonal field J2..J70 every 300 s. The odd
    // dJ_n push the eccentricity vector, which no frequency can follow: the
    // orbit with the corrected frequencies alone is left with a
    // once-per-revolution error of the size of a |push| T. compare
    // --zonal-correction, with no tesseral correction asked for, carries the
    // drift and removes most of it.
    TempFolder folder;
    const std::string rgp = Integrate(folder, "z.rgp", {"--field", "zonal", "--days", "2", "--step", "300"});
    const ToolRun run = RunCompare({"--model", ModelFile, "--zonal-correction", rgp});
    ASSERT_EQ(run.status, 0) << run.out;
    const extended withDrift = PrintedTableRows(run.out).at(0).at(0);

    const Trajectory tr = ReadTrajectory(rgp);
    const ZonalCorrectedOrbit z = BuildZonalCorrectedOrbit(earth::ShippedModel(), MaxDegree, tr.r[0], tr.v[0]);
    extended frequenciesOnly = 0;
    for (std::size_t k = 0; k < tr.t.size(); ++k) {
        const EulerAngles a = AdvanceAngles(z.orbit, z.angles, tr.t[k] - tr.t[0]);
        Vector3 r, v;
        ElementsToState(z.orbit, a.l, a.g, a.h, r, v);
        extended d2 = 0;
        for (int c = 0; c < 3; ++c) d2 += (r[c] - tr.r[k][c]) * (r[c] - tr.r[k][c]);
        frequenciesOnly = std::fmax(frequenciesOnly, std::sqrt(d2));
    }
    const ZonalRates& rates = z.correction.rates;
    const extended aPushT = z.correction.ellipse.a * std::hypot(rates.push[0], rates.push[1]) * 2 * 86400;
    std::printf("2 days: a |push| T = %.4Lf km; frequencies alone %.4Lf km, compare --zonal-correction %.4Lf km\n",
                aPushT, frequenciesOnly, withDrift);
    EXPECT_GT(frequenciesOnly, aPushT) << "the drift is what the frequencies leave";
    EXPECT_LT(withDrift, 0.25L * frequenciesOnly);
}

// A model file whose zonal harmonics are those of its own two centres, to
// degree 70, written with 20 digits.
void WriteTwoCentreModel(const std::string& file) {
    GravityModel m;
    ReadModelConstants(ModelFile, m);
    ReadZonalHarmonics(ModelFile, m);
    SolveTwoCentreParameters(m);
    extended J[MaxDegree + 1] = {};
    TwoCentreZonals(m.c, m.sigma, m.re, MaxDegree, J);
    std::FILE* f = std::fopen(file.c_str(), "wb");
    std::fprintf(f, "zonal harmonics of two fixed centres\r\nno tesseral terms\r\n");
    std::fprintf(f, "%.19Le   reference radius in m\r\n%.19Le   GM in m**3/s**2\r\n", m.re * 1000, m.mu * 1e9L);
    for (int k = 5; k <= 9; ++k) std::fprintf(f, "header line %d\r\n", k);
    // Fully normalised: Cbar_n0 = -J_n/sqrt(2n + 1), times 1e6 in the file.
    for (int n = 2; n <= MaxDegree; ++n)
        std::fprintf(f, "%d 0 %.19Le 0\r\n", n, -J[n] / std::sqrt(static_cast<extended>(2 * n + 1)) * 1e6L);
    std::fclose(f);
}

TEST(CompareZonalCorrection, VanishesForTheTwoCentresThemselves) {
    // A trajectory in the field of the two centres and a model whose zonals
    // are the centres' own: the correction is rounding, and both corrected
    // starts follow the exact solution to 1e-10 km over a day.
    TempFolder folder;
    const std::string model = folder / "two_centres.dat";
    WriteTwoCentreModel(model);
    const std::string rgp = folder / "tc.rgp";
    ASSERT_EQ(RunIntegrateTool({"--model", model, "--output", rgp, "--field", "two-centre", "--days", "1", "--step",
                                "600"}),
              0);
    const ToolRun run = RunCompare({"--model", model, "--zonal-correction", rgp});
    ASSERT_EQ(run.status, 0) << run.out;
    const auto table = PrintedTableRows(run.out);
    ASSERT_EQ(table.count(0), 1u) << run.out;
    const std::vector<extended>& all = table.at(0);
    ASSERT_EQ(all.size(), 10u) << run.out;
    EXPECT_LT(all[0], 1e-10L) << run.out;
    EXPECT_LT(all[5], 1e-10L) << run.out;
}

} // namespace
