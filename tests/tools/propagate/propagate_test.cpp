// The propagator against compare: the same states (compare's residuals
// recomputed from propagate's CSV to their printed digits) for every choice
// of corrections, from the first state and fitted; its OEM read back in every
// frame; and the command lines it refuses, with their exit codes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "tests/support/extended_compare.hpp"
#include "tests/support/temporary_folder.hpp"
#include "tests/tools/propagate/propagate_support.hpp"
#include "pramutik/trajectory/trajectory.hpp"

namespace propagate_test {

namespace {

// Half a day of test orbit 1 in the 70 x 70 field every 5 minutes (0.1 s to integrate).
const std::string& HalfDay() {
    static TemporaryFolder folder("propagate");
    static const std::string file = [] {
        const std::string rgp = folder / "half.rgp";
        EXPECT_EQ(RunIntegrateTool({"--model", ModelFile, "--output", rgp, "--days", "0.5", "--step", "300"}), 0);
        return rgp;
    }();
    return file;
}

extended Distance(const Vector3& a, const std::vector<extended>& row, std::size_t from) {
    extended s = 0;
    for (int k = 0; k < 3; ++k) s += (row[from + k] - a[k]) * (row[from + k] - a[k]);
    return std::sqrt(s);
}

struct Choice {
    const char* corrections;  // propagate --corrections
    const char* compareFlag;  // the same for compare
    const char* column;       // compare's CSV column of |dr|, without "osc_"/"fit_"
};
const Choice Choices[] = {
    {"none", nullptr, "dr_km"},
    {"zonal", "--zonal-correction", "zonal_dr_km"},
    {"zonal+tesseral", "--tesseral-correction", "zonal_tesseral_dr_km"},
};

// compare's |dr| from the first state and from the fitted start, against
// |propagated - trajectory| from propagate's printed states: equal within the
// rounding of the 17 printed digits of a position (7000 km: 5e-13 km), where
// a different start, time, Greenwich angle or tesseral set-up would move them
// by metres. The fitted start is printed by both to 20 digits.
TEST(Propagate, StatesAreThoseCompareUses) {
    TemporaryFolder folder("propagate");
    const Trajectory tr = ReadTrajectory(HalfDay());
    for (const Choice& c : Choices) {
        SCOPED_TRACE(c.corrections);
        std::vector<std::string> compareArgs = {"--precision", "extended", "--fit-days", "0.25", "--threads", "2",
                                                "--csv", folder / "compare.csv", HalfDay()};
        if (c.compareFlag) compareArgs.insert(compareArgs.begin(), c.compareFlag);
        const ToolRun compared = Compare(compareArgs);
        ASSERT_EQ(compared.status, 0) << compared.err;
        const Csv reference = ReadCsv(folder / "compare.csv");
        for (const char* start : {"osc_", "fit_"}) {
            const bool fitted = start[0] == 'f';
            std::vector<std::string> args = {"--corrections", c.corrections, "--from", HalfDay(), "--days", "0.5",
                                             "--step", "300", "--threads", "2", "--csv", folder / "p.csv"};
            if (fitted) args.insert(args.end(), {"--fit-days", "0.25"});
            const ToolRun run = Propagate(args);
            ASSERT_EQ(run.status, 0) << run.err;
            if (fitted) {
                EXPECT_EQ(LineFrom(run.out, "fit: start r ="), LineFrom(compared.out, "fit: start r ="));
                EXPECT_EQ(LineFrom(run.out, "fit: start v ="), LineFrom(compared.out, "fit: start v ="));
            }
            const Csv states = ReadCsv(folder / "p.csv");
            ASSERT_EQ(states.header, (std::vector<std::string>{"t_s", "x_km", "y_km", "z_km", "vx_km_s", "vy_km_s",
                                                               "vz_km_s"}));
            ASSERT_EQ(states.numbers.size(), tr.t.size());
            const std::size_t dr = reference.Column(std::string(start) + c.column);
            extended worst = 0;
            for (std::size_t k = 0; k < tr.t.size(); ++k) {
                ASSERT_EQ(states.numbers[k][0], tr.t[k]);
                const extended got = Distance(tr.r[k], states.numbers[k], 1);
                worst = std::fmax(worst, std::fabs(got - reference.numbers[k][dr]));
            }
            EXPECT_LT(worst, 2e-12L) << start;
        }
    }
}

// From an OEM (TT epochs, GCRF): the epoch of its first record is
// the start's, and the CSV's epoch_utc column is compare's, record by record;
// the states are those compare compares, as for a results file.
TEST(Propagate, FromAnOemTheEpochsAreCompares) {
    TemporaryFolder folder("propagate");
    const std::string rgp = folder / "short.rgp";
    ASSERT_EQ(RunIntegrateTool({"--model", ModelFile, "--output", rgp, "--oem", rgp + ".oem", "--days", "0.1",
                                "--step", "120", "--epoch", "2016-12-31T23:00:00", "--time-scale", "TT"}),
              0);
    const ToolRun compared = Compare({"--precision", "extended", "--zonal-correction", "--csv", folder / "c.csv",
                                      rgp + ".oem"});
    ASSERT_EQ(compared.status, 0) << compared.err;
    const ToolRun run = Propagate({"--from", rgp + ".oem", "--corrections", "zonal", "--days", "0.1", "--step", "120",
                                   "--csv", folder / "p.csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Csv c = ReadCsv(folder / "c.csv"), p = ReadCsv(folder / "p.csv");
    const Trajectory tr = ReadTrajectory(rgp + ".oem");
    ASSERT_EQ(p.header.at(1), "epoch_utc");
    ASSERT_EQ(p.cells.size(), c.cells.size());
    const std::size_t dr = c.Column("osc_zonal_dr_km");
    for (std::size_t k = 0; k < p.cells.size(); ++k) {
        EXPECT_EQ(p.cells[k][1], c.cells[k][c.Column("epoch_utc")]) << k;
        EXPECT_LT(std::fabs(Distance(tr.r[k], p.numbers[k], 2) - c.numbers[k][dr]), 2e-12L) << k;
    }
    // The span crosses the leap second at the end of 2016 (TT epochs: UTC 68.184 s
    // behind before it, 69.184 s after).
    EXPECT_EQ(p.cells[0][1], "2016-12-31T22:58:51.816000Z");
    EXPECT_EQ(p.cells.back()[1], "2017-01-01T01:22:50.816000Z");
}

// The OEM through compare's reader: the model frame as written (20 digits),
// EME2000 and GCRF turned back into the true equator and equinox of the first
// epoch (ERFA's matrices in double: 1e-16 of 7000 km), UTC epochs at the step.
TEST(Propagate, OemReadsBackThroughComparesReader) {
    TemporaryFolder folder("propagate");
    struct Case {
        const char* frame;
        const char* start; // empty: TT epochs from 2000-01-01T12:00:00
        extended tolerance;
    };
    const Case cases[] = {{"model", "", 1e-15L}, {"EME2000", "2024-03-01T06:30:00", 5e-12L},
                          {"GCRF", "2016-12-31T23:00:00", 5e-12L}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        std::vector<std::string> args = {"--kepler", "7000", "0.01", "50", "20", "30", "40", "--days", "0.1",
                                         "--step", "120", "--frame", c.frame, "--oem", folder / "p.oem",
                                         "--csv", folder / "p.csv", "--greenwich", "15"};
        if (*c.start) args.insert(args.end(), {"--start", c.start});
        const ToolRun run = Propagate(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const Trajectory tr = ReadTrajectory(folder / "p.oem");
        const Csv csv = ReadCsv(folder / "p.csv");
        ASSERT_EQ(tr.t.size(), csv.numbers.size());
        const std::size_t x = csv.Column("x_km");
        for (std::size_t k = 0; k < tr.t.size(); ++k) {
            EXPECT_EXT_NEAR(tr.t[k] - tr.t[0], csv.numbers[k][0], 1e-9L);
            EXPECT_LT(Distance(tr.r[k], csv.numbers[k], x), c.tolerance * 7000) << k;
        }
        if (*c.start) {
            EXPECT_EQ(csv.header[1], "epoch_utc");
            EXPECT_EQ(csv.cells[0][1], std::string(c.start) + ".000000Z");
        }
    }
    // The leap second at the end of 2016 lies in the GCRF case's span: 23:59:60 is a record.
    std::ifstream in(folder / "p.csv");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("2016-12-31T23:59:60.000000Z"), std::string::npos);
}

// Refused command lines (exit 2) and inputs (exit 1), each named, and no
// output left behind.
TEST(Propagate, RefusesBadInput) {
    TemporaryFolder folder("propagate");
    const std::string csv = folder / "out.csv";
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const std::vector<std::string> state = {"--state", "7000", "0", "0", "0", "5.3", "5.3"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> a = state;
        a.insert(a.end(), more.begin(), more.end());
        a.insert(a.end(), {"--csv", csv});
        return a;
    };
    const Case cases[] = {
        {with({}), 2, "--days D is missing"},
        {{"--days", "1", "--csv", csv}, 2, "no start given"},
        {with({"--days", "1", "--kepler", "7000", "0", "50", "0", "0", "0"}), 2, "only one of"},
        {{"--state", "7000", "0", "x", "0", "5.3", "5.3", "--days", "1"}, 2, "'x' is not a finite number"},
        {{"--state", "7000", "0", "0"}, 2, "needs 6 numbers"},
        {with({"--days", "-1"}), 2, "--days needs a positive number"},
        {with({"--days", "1", "--step", "0"}), 2, "--step needs a positive step"},
        {with({"--days", "1", "--corrections", "tesseral"}), 2, "none, zonal or zonal+tesseral"},
        {with({"--days", "1", "--fit-days", "1"}), 2, "--fit-days fits the start to --from"},
        {with({"--days", "1", "--frame", "EME2000"}), 2, "needs the epoch of the start"},
        {with({"--days", "1", "--corrections", "none", "--degree", "8"}), 2, "it needs --corrections"},
        {with({"--days", "1", "--degree", "71"}), 2, "from 2 to 70"},
        {with({"--days", "1e9", "--step", "1"}), 2, "more than"},
        {{"--kepler", "7000", "0.95", "50", "0", "0", "0", "--days", "1"}, 2, "below 0.94"},
        {with({"--days", "1", "--bogus"}), 2, "unknown option"},
        {{"--kepler", "7000", "0", "50", "0", "0", "0", "--days", "1", "--model"}, 2, "--model needs a value"},
        {with({"--days", "1", "--frame", "TEME", "--start", "2024-01-01T00:00:00"}), 2, "model, EME2000 or GCRF"},
        {with({"--days", "1", "--threads", "1.5"}), 2, "whole number from 1 to 1024"},
        {with({"--days", "1", "--start", "2024-02-30T00:00:00"}), 1, "--start 2024-02-30T00:00:00"},
        // 12 km/s at 7000 km: beyond the escape speed (10.7 km/s).
        {{"--state", "7000", "0", "0", "0", "12", "0", "--days", "1", "--csv", csv}, 1, "(NotBound)"},
        {{"--from", folder / "missing.rgp", "--days", "1", "--csv", csv}, 1, "missing.rgp"},
        {{"--from", HalfDay(), "--days", "1", "--csv", HalfDay()}, 2, "is an input file"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const ToolRun run = Propagate(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(csv));
    }
}

// A published orbit as the start: two daily SP3 files of GPS G01 (positions
// only, IGb08, GPS time) with the Earth-orientation table; the start fitted
// to both days stays within 2 km of the published positions (the Moon and the
// Sun, which the theory leaves out, are some 1 km over two days).
TEST(Propagate, FromSp3FilesOfOneSatellite) {
    const std::string real = std::string(PRAMUTIK_SOURCE_DIR) + "/data/real-orbits/";
    TemporaryFolder folder("propagate");
    const ToolRun run = Propagate({"--from", real + "sp3/WUM0MGXFIN_20190970000_01D_15M_ORB.SP3", "--from",
                                   real + "sp3/WUM0MGXFIN_20190980000_01D_15M_ORB.SP3", "--satellite", "G01", "--eop",
                                   real + "eop/eop.txt", "--fit-days", "2", "--days", "2", "--step", "900", "--csv",
                                   folder / "g01.csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("2 SP3 files joined"), std::string::npos) << run.out;
    for (const char* day : {"  day   1  ", "  day   2  "}) {
        const std::size_t at = run.out.find(day);
        ASSERT_NE(at, std::string::npos) << run.out;
        EXPECT_LT(std::stod(run.out.substr(at + 12)), 2.0) << run.out;
    }
    EXPECT_EQ(ReadCsv(folder / "g01.csv").numbers.size(), 193u);
    // --satellite and --eop belong to --from.
    EXPECT_EQ(Propagate({"--state", "7000", "0", "0", "0", "7.5", "1", "--days", "1", "--satellite", "G01"}).status, 2);
}

TEST(Propagate, AnswersHelpAndVersion) {
    const ToolRun help = Propagate({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("t_s,x_km,y_km,z_km,vx_km_s,vy_km_s,vz_km_s"), std::string::npos);
    const ToolRun version = Propagate({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("propagate ", 0), 0u);
}

} // namespace

} // namespace propagate_test
