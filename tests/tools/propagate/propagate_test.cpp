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
#include "pramutik/trajectory/earth_orientation.hpp"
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
    {"none", "--corrections=none", "dr_km"},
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

// The corrections' displacement interpolated from Chebyshev pieces: the same
// times, the states within the dense output's tolerances (1e-7 km, 1e-9
// km/s) and the 17 printed digits of the direct sum's, where a piece shifted
// in time or a lost correction would move them by metres or kilometres.
TEST(Propagate, DenseTesseralSumGivesTheDirectSumsStates) {
    TemporaryFolder folder("propagate");
    Csv rows[2];
    const char* sums[] = {"direct", "dense"};
    for (int k = 0; k < 2; ++k) {
        const ToolRun run = Propagate({"--kepler", "7000", "0.01", "50", "30", "40", "50", "--days", "1", "--step", "30",
                                       "--precision", "fast", "--tesseral-sum", sums[k], "--csv", folder / "p.csv"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.find("dense output of the corrections:") != std::string::npos, k == 1) << run.out;
        rows[k] = ReadCsv(folder / "p.csv");
    }
    ASSERT_EQ(rows[0].numbers.size(), 2881u);
    ASSERT_EQ(rows[1].numbers.size(), 2881u);
    extended worstR = 0, worstV = 0;
    for (std::size_t i = 0; i < rows[0].numbers.size(); ++i) {
        const std::vector<extended>& a = rows[0].numbers[i];
        const std::vector<extended>& b = rows[1].numbers[i];
        ASSERT_EQ(a[0], b[0]);
        for (int c = 1; c <= 3; ++c) worstR = std::fmax(worstR, std::fabs(a[c] - b[c]));
        for (int c = 4; c <= 6; ++c) worstV = std::fmax(worstV, std::fabs(a[c] - b[c]));
    }
    EXPECT_LT(worstR, 1e-7L);
    EXPECT_LT(worstV, 1e-9L);
    EXPECT_GT(worstR, 0); // interpolated, not the direct sums again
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
// epoch (ERFA's matrices in double: 1e-16 of 7000 km), UTC epochs at the step;
// the CSV of the same run holds the OEM's states, in the frame of --frame
// (to its 17 digits).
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
        auto run = [&](const char* frame, const std::string& csv) {
            std::vector<std::string> args = {"--kepler", "7000", "0.01", "50", "20", "30", "40", "--days", "0.1",
                                             "--step", "120", "--frame", frame, "--oem", folder / "p.oem",
                                             "--csv", csv, "--greenwich", "15"};
            if (*c.start) args.insert(args.end(), {"--start", c.start});
            return Propagate(args);
        };
        ASSERT_EQ(run("model", folder / "model.csv").status, 0);
        const ToolRun framed = run(c.frame, folder / "p.csv");
        ASSERT_EQ(framed.status, 0) << framed.err;
        const Trajectory tr = ReadTrajectory(folder / "p.oem");
        const Csv model = ReadCsv(folder / "model.csv"), csv = ReadCsv(folder / "p.csv");
        ASSERT_EQ(tr.t.size(), csv.numbers.size());
        ASSERT_EQ(tr.t.size(), model.numbers.size());
        const std::size_t x = csv.Column("x_km");
        // The OEM's data lines: epoch, then the six numbers of the state.
        std::ifstream oem(folder / "p.oem");
        std::vector<std::vector<extended>> lines;
        for (std::string line; std::getline(oem, line);) {
            if (line.empty() || line[0] < '0' || line[0] > '9' || line.find('=') != std::string::npos) continue;
            std::stringstream words(line);
            std::string epoch;
            std::vector<extended> state(6);
            words >> epoch;
            for (extended& value : state) ASSERT_TRUE(words >> value) << line;
            lines.push_back(state);
        }
        ASSERT_EQ(lines.size(), csv.numbers.size());
        for (std::size_t k = 0; k < tr.t.size(); ++k) {
            EXPECT_EXT_NEAR(tr.t[k] - tr.t[0], csv.numbers[k][0], 1e-9L);
            EXPECT_LT(Distance(tr.r[k], model.numbers[k], x), c.tolerance * 7000) << k;
            for (std::size_t j = 0; j < 6; ++j)
                EXPECT_EXT_NEAR(csv.numbers[k][x + j], lines[k][j], 1e-15L * 7000) << k << " " << j;
        }
        if (*c.start) {
            EXPECT_EQ(csv.header[1], "epoch_utc");
            EXPECT_EQ(csv.cells[0][1], std::string(c.start) + ".000000Z");
        }
        if (std::string(c.frame) != "model") {
            EXPECT_GT(Distance(tr.r[0], csv.numbers[0], x), 1.0L) << "the frame moves the states by kilometres";
        }
    }
    // The leap second at the end of 2016 lies in the GCRF case's span: 23:59:60 is a record.
    std::ifstream in(folder / "p.csv");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("2016-12-31T23:59:60.000000Z"), std::string::npos);
}

// Refused command lines (exit 2) and inputs (exit 1), each named, and no
// output left behind.
// The tesseral correction of a state at a real epoch takes the Earth's
// orientation of that epoch: with --start and no --greenwich the angle is the
// apparent sidereal time of --start (the states those of --greenwich at that
// angle, to the bit), and they follow an integration with the Earth at that
// angle over half a day (0.007 km measured), where the angle 0 at the same
// epoch (what propagate took before) is off by 8.5 km.
TEST(Propagate, TesseralCorrectionTakesTheAngleOfTheStartEpoch) {
    TemporaryFolder folder("propagate");
    const std::string epoch = "2024-03-01T00:00:00";
    extended g = 0;
    std::string why;
    ASSERT_TRUE(ApparentSiderealTimeDeg(epoch, "UTC", g, why)) << why;
    char angle[64];
    std::snprintf(angle, sizeof angle, "%.21Lg", g);
    const std::vector<std::string> state = {"--state", "-2206.0", "3799.4", "5464.3", "-6.53", "-3.774", "0.0"};
    const std::string rgp = folder / "earth.rgp";
    std::vector<std::string> integrate = {"--model", ModelFile, "--output", rgp, "--days", "0.5", "--step", "600",
                                          "--greenwich", angle};
    integrate.insert(integrate.end(), state.begin(), state.end());
    ASSERT_EQ(RunIntegrateTool(integrate), 0);
    const Trajectory tr = ReadTrajectory(rgp);
    auto run = [&](std::vector<std::string> extra, const std::string& csv) {
        std::vector<std::string> args = state;
        args.insert(args.end(), {"--days", "0.5", "--step", "600", "--csv", folder / csv});
        args.insert(args.end(), extra.begin(), extra.end());
        const ToolRun r = Propagate(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return std::make_pair(r, ReadCsv(folder / csv));
    };
    const auto [atEpoch, a] = run({"--start", epoch}, "epoch.csv");
    const auto [given, b] = run({"--greenwich", angle}, "given.csv");
    const auto [zero, c] = run({"--start", epoch, "--greenwich", "0"}, "zero.csv");
    EXPECT_NE(atEpoch.out.find("the apparent sidereal time of --start " + epoch), std::string::npos) << atEpoch.out;
    ASSERT_EQ(a.numbers.size(), tr.t.size());
    ASSERT_EQ(b.numbers.size(), tr.t.size());
    ASSERT_EQ(c.numbers.size(), tr.t.size());
    const std::size_t x = a.Column("x_km"), xb = b.Column("x_km"), xc = c.Column("x_km");
    extended largest = 0, largestZero = 0;
    for (std::size_t i = 0; i < tr.t.size(); ++i) {
        for (int k = 0; k < 3; ++k) EXPECT_EQ(a.numbers[i][x + k], b.numbers[i][xb + k]) << i;
        largest = std::fmax(largest, Distance(tr.r[i], a.numbers[i], x));
        largestZero = std::fmax(largestZero, Distance(tr.r[i], c.numbers[i], xc));
    }
    EXPECT_LT(largest, 0.05L);
    EXPECT_GT(largestZero, 20 * largest);
}

TEST(Propagate, RefusesBadInput) {
    TemporaryFolder folder("propagate");
    const std::string csv = folder / "out.csv";
    // A results file whose time is beyond what an OEM epoch can hold (past
    // 9.2e12 s the microseconds' integer overflowed: every epoch the same).
    const std::string far = folder / "far.rgp";
    std::ofstream(far) << "step by step numeric\n9.3e12\n7000 0 1000\n0 7 3\n";
    const std::string huge = folder / "huge.rgp";
    std::ofstream(huge) << "step by step numeric\n1e300\n7000 0 1000\n0 7 3\n";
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
        {{"--state", "7000", "0", "0"}, 2, "option --state needs 6 values"},
        {with({"--days", "-1"}), 2, "--days needs a positive number"},
        {with({"--days", "1", "--step", "0"}), 2, "--step needs a positive step"},
        {with({"--days", "1", "--corrections", "zonal+sun"}), 2, "the corrections for forces need the real epoch"},
        {with({"--days", "1", "--eop", "eop.txt"}), 2, "--eop also gives the Earth orientation of the corrections"},
        {with({"--days", "1", "--corrections", "zonal+sun", "--eop", folder / "missing.txt", "--start",
               "2024-01-01T00:00:00"}),
         1, "missing.txt"},
        {with({"--days", "1", "--corrections", "zonal+mars"}), 2, "'mars' is no correction"},
        {with({"--days", "1", "--corrections", "zonal+zonal"}), 2, "'zonal' given twice"},
        {with({"--days=1", "--dasy", "1"}), 2, "unknown option --dasy; did you mean --days?"},
        {with({"--days", "1", "--fit-days", "1"}), 2, "--fit-days fits the start to --from"},
        {with({"--days", "1", "--frame", "EME2000"}), 2, "needs the epoch of the start"},
        {with({"--days", "1", "--corrections", "none", "--degree", "8"}), 2, "it needs --corrections"},
        {with({"--days", "1", "--degree", "71"}), 2, "from 2 to 70"},
        {with({"--days", "1e9", "--step", "1"}), 2, "more than"},
        {{"--kepler", "7000", "0.95", "50", "0", "0", "0", "--days", "1"}, 2, "below 0.94"},
        {with({"--days", "1", "--bogus"}), 2, "unknown option"},
        {{"--kepler", "7000", "0", "50", "0", "0", "0", "--days", "1", "--model"}, 2, "--model needs a value"},
        {with({"--days", "1", "--frame", "TEME", "--start", "2024-01-01T00:00:00"}), 2, "model, EME2000 or GCRF"},
        {with({"--days", "1", "--threads", "1.5"}), 2, "whole number from 0 (the available cores) to 1024"},
        {with({"--days", "1", "--tesseral-sum", "fast"}), 2, "'direct' or 'dense'"},
        {with({"--days", "1", "--start", "2024-02-30T00:00:00"}), 1, "--start 2024-02-30T00:00:00"},
        // 12 km/s at 7000 km: beyond the escape speed (10.7 km/s).
        {{"--state", "7000", "0", "0", "0", "12", "0", "--days", "1", "--csv", csv}, 1, "(NotBound)"},
        {{"--from", folder / "missing.rgp", "--days", "1", "--csv", csv}, 1, "missing.rgp"},
        {{"--from", HalfDay(), "--days", "1", "--csv", HalfDay()}, 2, "is an input file"},
        // Spans beyond the orbit's tested 500 days, and epochs an OEM cannot hold.
        {with({"--days", "501", "--step", "86400"}), 1, "--days 501: a time 501 days from the start is beyond the 500"},
        {with({"--days", "400", "--step", "86400", "--start", "9999-06-01T00:00:00"}), 1,
         "leaves the years 0001 to 9999"},
        {{"--from", far, "--days", "1", "--oem", csv}, 1, "leave the years 0001 to 9999 that an OEM time holds"},
        {{"--from", huge, "--days", "1", "--csv", csv}, 1, "do not resolve the step of 60 s"},
        {{"--kepler", "7000", "0", "50", "0", "0", "0", "--days", "1e-6", "--step", "1e-7", "--oem", csv}, 1,
         "below a microsecond"},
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

// The --from file's name goes into an OEM COMMENT on one line (a line end in
// it injected a data line that compare read as the first record), and a file
// that says it is incomplete is read with a warning, as compare reads it; a
// fit window past the file's end is reported as the span fitted.
TEST(Propagate, FromNamesItsFileOnOneLineAndWarnsOfAnIncompleteOne) {
    TemporaryFolder folder("propagate");
    const std::string injected = folder / "x\n2000-01-01T12:00:00.000000 1 2 3 4 5 6\nCOMMENT y.rgp";
    std::filesystem::copy_file(HalfDay(), injected);
    const ToolRun run = Propagate({"--from", injected, "--corrections", "none", "--days", "0.01", "--step", "300",
                                   "--oem", folder / "p.oem"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Trajectory tr = ReadTrajectory(folder / "p.oem");
    const Trajectory from = ReadTrajectory(HalfDay());
    ASSERT_EQ(tr.t.size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(static_cast<double>(tr.r[0][k] - from.r[0][k]), 0, 1e-9) << k;
    std::ifstream in(folder / "p.oem");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\nCOMMENT start: the first state of " + std::string(folder / "x?2000-01-01T12:00:00.000000 "
                                                                                        "1 2 3 4 5 6?COMMENT y.rgp\n")),
              std::string::npos)
        << text;

    const std::string interrupted = folder / "interrupted.rgp";
    ASSERT_EQ(RunIntegrateTool({"--model", ModelFile, "--output", interrupted, "--days", "0.05", "--step", "432"}), 0);
    std::ofstream(interrupted, std::ios::app)
        << "the integration was interrupted by SIGINT; this file is incomplete, its last state is at t = 4320 s\r\n";
    const ToolRun warned = Propagate({"--from", interrupted, "--corrections", "none", "--fit-days", "5", "--days",
                                      "0.1", "--csv", folder / "w.csv"});
    ASSERT_EQ(warned.status, 0) << warned.err;
    EXPECT_NE(warned.err.find("warning: " + interrupted + ":44: the trajectory is incomplete (the integration was "
                              "interrupted by SIGINT;"),
              std::string::npos)
        << warned.err;
    EXPECT_NE(warned.out.find("from the start fitted to all 0.05 days of " + interrupted +
                              " (--fit-days 5 reaches past its end)"),
              std::string::npos)
        << warned.out;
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

// The forces to first order from a fit of one day with Cr A/m estimated: the
// second day predicted within metres of the published orbit (measured 1.5 m;
// the gravity corrections alone 1.7 km), the CSV's states the ones reported
// (each with its force displacement), and the states of compare's fit: the
// same residuals per day. Forces without a trajectory's epoch, and --estimate
// without a fit, are faulty command lines.
TEST(Propagate, ForcesWithTheRadiationPressureFitted) {
    const std::string real = std::string(PRAMUTIK_SOURCE_DIR) + "/data/real-orbits/";
    const std::string day1 = real + "sp3/WUM0MGXFIN_20190970000_01D_15M_ORB.SP3";
    const std::string day2 = real + "sp3/WUM0MGXFIN_20190980000_01D_15M_ORB.SP3";
    TemporaryFolder folder("propagate");
    const ToolRun run = Propagate({"--from", day1, "--from", day2, "--satellite", "G01", "--eop", real + "eop/eop.txt",
                                   "--fit-days", "1", "--days", "2", "--step", "900", "--corrections", "all",
                                   "--estimate", "srp", "--csv", folder / "g01.csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("fit: Cr A/m = "), std::string::npos) << run.out;
    const std::size_t at = run.out.find("  day   2  ");
    ASSERT_NE(at, std::string::npos) << run.out;
    const double predicted = std::stod(run.out.substr(at + 11));
    EXPECT_LT(predicted, 0.01) << run.out;
    const ToolRun cmp = Compare({"--model", ModelFile, "--satellite", "G01", "--eop", real + "eop/eop.txt",
                                 "--fit-days", "1", "--corrections", "all", "--estimate", "srp", day1, day2});
    ASSERT_EQ(cmp.status, 0) << cmp.err;
    const std::size_t day2At = cmp.out.find("\n    2  ");
    ASSERT_NE(day2At, std::string::npos) << cmp.out;
    std::istringstream row(cmp.out.substr(day2At + 1, cmp.out.find('\n', day2At + 1) - day2At - 1));
    std::vector<double> cells;
    for (double x; row >> x;) cells.push_back(x);
    ASSERT_EQ(cells.size(), 11u) << cmp.out;
    EXPECT_NEAR(cells[6], predicted, 1e-4 * predicted); // propagate prints 5 digits
    EXPECT_EQ(ReadCsv(folder / "g01.csv").numbers.size(), 193u);
    EXPECT_EQ(Propagate({"--kepler", "7000", "0.01", "50", "0", "0", "0", "--days", "1", "--corrections", "zonal+moon"})
                  .status,
              2);
    EXPECT_EQ(Propagate({"--from", day1, "--satellite", "G01", "--days", "1", "--corrections", "all", "--estimate",
                         "srp"})
                  .status,
              2);
}

TEST(Propagate, AnswersHelpAndVersion) {
    const ToolRun help = Propagate({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("t_s,x_km,y_km,z_km,vx_km_s,vy_km_s,vz_km_s"), std::string::npos);
    const ToolRun version = Propagate({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("pramutik-propagate ", 0), 0u);
}

} // namespace

} // namespace propagate_test
