// The integration's settings from a command line, and the checks of the initial orbit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/extended_compare.hpp"
#include "tests/pramutik/integration/test_fields.hpp"
#include "pramutik/integration/integration_options.hpp"

namespace pramutik {

using Args = std::vector<std::string>;

// Without options: the main job's run, test orbit 1 with fixed angles in the
// full 70 x 70 field of jgm3.dat, seven days of 60-s steps into pramutik.rgp.
TEST(IntegrationOptions, DefaultsAreTheMainRun) {
    IntegrationOptions o;
    std::string message;
    // An empty argument list has to pass the parser's own consistency checks, so the defaults must
    // form a complete, valid run by themselves. The assertion ends the test on refusal, since the
    // fields below would then mean nothing.
    ASSERT_TRUE(ParseIntegrationOptions({}, o, message)) << message;
    EXPECT_EQ(o.modelFile, "jgm3.dat");
    EXPECT_EQ(o.outputFile, "pramutik.rgp");
    EXPECT_TRUE(o.oemFile.empty());
    EXPECT_EQ(o.field, FieldKind::Full);
    EXPECT_EQ(o.degree, 70);
    EXPECT_EQ(o.order, 70);
    EXPECT_EQ(o.initial, InitialStateKind::TestOrbit);
    EXPECT_EQ(o.testOrbit, 1);
    EXPECT_EQ(o.angles[0], 30.0L);
    EXPECT_EQ(o.angles[1], 40.0L);
    EXPECT_EQ(o.angles[2], 50.0L);
    EXPECT_EQ(o.startTime, 0.0L);
    EXPECT_EQ(o.step, 60.0L);
    EXPECT_EQ(o.days, 7.0L);
    // 7 days of 86400 s in steps of 60 s: 604800 / 60 = 10080.
    EXPECT_EQ(OutputSteps(o), 10080);
    EXPECT_EQ(o.integration.method, IntegratorKind::Fehlberg78);
    // The comparison is exact in extended precision. 7.292115e-5 has no finite binary form, so a
    // default written as a double literal, without the L, would differ from this one and fail.
    EXPECT_EQ(o.omega, 7.292115e-5L);
}

TEST(IntegrationOptions, ReadsEveryKindOfValue) {
    IntegrationOptions o;
    std::string message;
    // The values -30 and 0 probe the parser: a leading minus must be read as a number and not as
    // the next option, and a zero absolute tolerance is allowed because the relative one is not
    // zero. --order is left out, since the zonal field refuses it.
    ASSERT_TRUE(ParseIntegrationOptions({"--field", "zonal", "--degree", "8", "--kepler", "7000", "0.01", "98.1", "1", "2", "3",
                              "--start", "43200", "--step", "-30", "--days", "0.5", "--rel-tol", "1e-16",
                              "--abs-tol", "0", "--integrator", "bulirsch-stoer", "--output", "x.rgp"},
                             o, message))
        << message;
    EXPECT_EQ(o.field, FieldKind::Zonal);
    EXPECT_EQ(o.degree, 8);
    EXPECT_EQ(o.initial, InitialStateKind::Kepler);
    EXPECT_EQ(o.kepler[0], 7000.0L);
    // Checking the first, third and last of the six elements shows that they were stored in the
    // order given, without a shift.
    EXPECT_EQ(o.kepler[2], 98.1L);
    EXPECT_EQ(o.kepler[5], 3.0L);
    EXPECT_EQ(o.startTime, 43200.0L);
    EXPECT_EQ(o.step, -30.0L);
    // The count is positive although the step is negative: 0.5 day is 43200 s, and 43200 / 30 =
    // 1440. The sign of the step carries only the direction of the integration.
    EXPECT_EQ(OutputSteps(o), 1440);
    // Like 98.1 above, 1e-16 is not exact in binary, so equality with the extended literal holds
    // only if the text is converted in extended precision and does not pass through double.
    EXPECT_EQ(o.integration.relTol, 1e-16L);
    EXPECT_EQ(o.integration.absTol, 0.0L);
    EXPECT_EQ(o.integration.method, IntegratorKind::BulirschStoer);
    EXPECT_EQ(o.outputFile, "x.rgp");

    // The same options object is parsed into again, so each call must start from the defaults. If
    // the zonal field, the Kepler elements or the step of -30 s survived from the call above, then
    // --order, --greenwich, --orbit and --oem would each be refused here.
    ASSERT_TRUE(ParseIntegrationOptions({"--degree", "20", "--order", "5", "--greenwich", "100.5", "--orbit", "6", "--angles",
                              "0", "359", "-10", "--oem", "a.oem"},
                             o, message))
        << message;
    EXPECT_EQ(o.order, 5);
    EXPECT_EQ(o.testOrbit, 6);
    EXPECT_EQ(o.angles[2], -10.0L);
    EXPECT_EQ(o.greenwichDeg, 100.5L);

    // Asking for help counts as success, so a true return does not by itself mean that a run was
    // requested; a caller has to look at the help flag as well.
    ASSERT_TRUE(ParseIntegrationOptions({"--help"}, o, message));
    EXPECT_TRUE(o.help);

    // A real epoch and the forces.
    ASSERT_TRUE(ParseIntegrationOptions({"--epoch", "2024-02-29T23:59:59.5", "--time-scale", "GPS", "--forces",
                                         "sun,drag,moon", "--drag-area-mass", "0.022", "--density-scale", "0.3",
                                         "--bulge-exponent", "6"},
                                        o, message))
        << message;
    EXPECT_TRUE(o.realEpoch);
    // The list was given as sun,drag,moon: the order of the names does not matter, and forces that
    // are not named stay off.
    EXPECT_TRUE(o.forces.moon && o.forces.sun && o.forces.drag && !o.forces.srp && !o.forces.tides);
    EXPECT_EQ(o.dragAreaMass, 0.022L);
    EXPECT_EQ(o.atmosphere.densityScale, 0.3L);
    EXPECT_EQ(o.atmosphere.exponent, 6);
    // "all" includes radiation pressure and drag, and each of these is refused without its own
    // area-to-mass ratio, so both ratios must be given.
    ASSERT_TRUE(ParseIntegrationOptions({"--epoch", "2027-01-03T00:00:00", "--forces", "all", "--srp-area-mass", "0.01",
                                         "--drag-area-mass", "0.02"},
                                        o, message))
        << message;
    EXPECT_TRUE(o.forces.moon && o.forces.sun && o.forces.drag && o.forces.srp && o.forces.tides);
}

// The epoch in TT from each time scale: GPS is TAI - 19 s, TAI is TT - 32.184 s,
// UTC 37 s behind TAI in 2027; TDB within 2 ms of TT. UT1 is taken equal to
// UTC at the epoch (TT - UT1 = TT - UTC).
TEST(IntegrationOptions, EpochInTTFromEachTimeScale) {
    struct Case {
        const char* scale;
        // Seconds to add to the given reading to reach TT. From the relations above, GPS needs
        // 32.184 + 19 = 51.184 and UTC needs 32.184 + 37 = 69.184.
        extended ttMinusGiven;
        extended tolerance;
    };
    // Near 32 to 69 s neighbouring doubles are at least 7e-15 apart, so a tolerance of 1e-15
    // demands the same double after the cast. TT must come through unchanged, while TDB gets only
    // a bound because its difference from TT varies with time.
    for (const Case& c : {Case{"TT", 0, 0}, Case{"TAI", 32.184L, 1e-15L}, Case{"GPS", 51.184L, 1e-15L},
                          Case{"UTC", 69.184L, 1e-15L}, Case{"TDB", 0, 2e-3L}}) {
        IntegrationOptions o;
        std::string message;
        ASSERT_TRUE(ParseIntegrationOptions({"--epoch", "2027-01-03T00:00:00", "--time-scale", c.scale}, o, message))
            << message;
        CalendarTime tt;
        extended ttMinusUtc = 0;
        ASSERT_TRUE(EpochInTT(o, tt, ttMinusUtc, message)) << message;
        // The given reading is midnight, so the seconds of the TT day are the offset itself and
        // the day number stays that of the given date.
        EXPECT_EQ(tt.mjd, 61408) << c.scale;
        EXPECT_NEAR(static_cast<double>(tt.second), static_cast<double>(c.ttMinusGiven), static_cast<double>(c.tolerance))
            << c.scale;
        // TT - UTC does not depend on the scale in which the epoch was given: the five readings
        // are instants about a minute apart, with the same 37 s between TAI and UTC.
        EXPECT_NEAR(static_cast<double>(ttMinusUtc), 69.184, 1e-12) << c.scale;
    }
}

// Every faulty command line is refused with a message that names the fault.
TEST(IntegrationOptions, RefusesFaultyCommandLines) {
    struct Case {
        Args args;
        // A fragment that the message must contain, not its full text, so the wording around it
        // can change freely.
        const char* says;
    };
    // Each row should reach the check it names, so other requirements are met first: the density
    // scale of 0 comes with drag and its area ratio. Options left out keep their defaults, which
    // some rows rely on: --output jgm3.dat meets the default model file, --oem pramutik.rgp the
    // default output, and 0.0001 day is 8.64 s, shorter than the 60-s step. A step of 7 s does not
    // divide 86400 s. The epoch 2100-12-30 is itself in range, but three days later the run ends
    // in 2101.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--degree"}, "--degree needs a value"},
        {{"--degree", "71"}, "outside 0 to 70"},
        {{"--degree", "-1"}, "outside 0 to 70"},
        {{"--degree", "7.5"}, "not an integer"},
        {{"--degree", "10", "--order", "11"}, "outside 0 to the degree"},
        {{"--field", "lunar"}, "none of full, zonal, two-centre"},
        {{"--field", "two-centre", "--degree", "4"}, "do not apply to the two-centre field"},
        {{"--field", "zonal", "--order", "2"}, "full field only"},
        {{"--field", "zonal", "--greenwich", "10"}, "full field only"},
        {{"--orbit", "0"}, "outside 1 to 6"},
        {{"--orbit", "7"}, "outside 1 to 6"},
        {{"--orbit", "2", "--kepler", "7000", "0", "1", "2", "3", "4"}, "only one of"},
        {{"--kepler", "7000", "0", "1", "2", "3", "4", "--angles", "1", "2", "3"}, "--angles belongs"},
        {{"--kepler", "7000", "0.1", "50"}, "needs 6 numbers"},
        {{"--kepler", "7000", "1.0", "50", "0", "0", "0"}, "no bound orbit"},
        {{"--kepler", "7000", "-0.1", "50", "0", "0", "0"}, "must not be negative"},
        {{"--kepler", "-7000", "0.1", "50", "0", "0", "0"}, "semi-major axis must be positive"},
        {{"--state", "7000", "0", "0", "0", "7.5", "nan"}, "not a finite number"},
        {{"--step", "0"}, "at least 0.001 s"},
        {{"--step", "abc"}, "not a finite number"},
        {{"--step", "7", "--days", "1"}, "not a whole number of output steps"},
        {{"--days", "0"}, "above 0"},
        {{"--days", "1e6"}, "at most 24000 days"},
        {{"--days", "0.0001"}, "longer than the duration"},
        {{"--start", "1e12"}, "within +-1e9 s"},
        {{"--rel-tol", "-1e-15"}, "option --rel-tol: must be 0 or lie in 1e-20 to 1e-3"},
        {{"--rel-tol", "1e-25"}, "option --rel-tol: must be 0 or lie in 1e-20 to 1e-3"},
        {{"--abs-tol", "0.01"}, "option --abs-tol: must be 0 or lie in 1e-20 to 1e-3"},
        {{"--rel-tol", "0", "--abs-tol", "0"}, "must not both be 0"},
        {{"--integrator", "euler"}, "neither rkf78 nor bulirsch-stoer"},
        {{"--output", "jgm3.dat"}, "overwrite the model file"},
        {{"--oem", "pramutik.rgp"}, "file of its own"},
        {{"--oem", "a.oem", "--step", "-60"}, "increasing time"},
        {{"--oem", "a.oem", "--epoch", "2023-02-29T00:00:00"}, "--epoch"},
        {{"--epoch", "2016-12-30T23:59:60"}, "--epoch"},
        {{"--epoch", "1959-12-31T00:00:00"}, "1960"},
        {{"--epoch", "1899-12-31T00:00:00", "--time-scale", "TT"}, "no UTC before 1960"},
        {{"--epoch", "2100-12-30T00:00:00", "--time-scale", "TT", "--days", "3"}, "years 1960 to 2100"},
        {{"--epoch", "2027-01-03T00:00:00", "--time-scale", "UT1"}, "none of UTC, TAI, TT, GPS, TDB"},
        {{"--time-scale", "TT"}, "belongs to --epoch"},
        {{"--epoch", "2027-01-03T00:00:00", "--greenwich", "10"}, "follows from the epoch"},
        {{"--forces", "moon"}, "--forces needs --epoch"},
        {{"--epoch", "2027-01-03T00:00:00", "--forces", "moon,jupiter"}, "'jupiter' is none of"},
        {{"--epoch", "2027-01-03T00:00:00", "--forces", "moon,"}, "'' is none of"},
        {{"--epoch", "2027-01-03T00:00:00", "--forces", "srp"}, "needs --srp-area-mass"},
        {{"--epoch", "2027-01-03T00:00:00", "--forces", "drag"}, "needs --drag-area-mass"},
        {{"--epoch", "2027-01-03T00:00:00", "--srp-area-mass", "0.01"}, "belongs to the radiation pressure"},
        {{"--epoch", "2027-01-03T00:00:00", "--forces", "moon", "--drag-area-mass", "0.01"}, "belongs to the drag"},
        {{"--epoch", "2027-01-03T00:00:00", "--forces", "srp", "--srp-area-mass", "-1"}, "0 to 100"},
        {{"--epoch", "2027-01-03T00:00:00", "--forces", "drag", "--drag-area-mass", "0.01", "--density-scale", "0"},
         "--density-scale"},
        {{"--epoch", "2027-01-03T00:00:00", "--forces", "drag", "--drag-area-mass", "0.01", "--bulge-exponent", "7"},
         "2 to 6"},
        {{"--epoch", "2027-01-03T00:00:00", "--density-scale", "2"}, "belong to the drag"},
        {{"--oem", "a.oem", "--oem-frame", "EME2000"}, "--oem-frame belongs"},
        {{"--epoch", "2027-01-03T00:00:00", "--oem", "a.oem", "--oem-frame", "TEME"}, "neither GCRF nor EME2000"},
        {{"--from", "a.oem", "--kepler", "7000", "0", "1", "2", "3", "4"}, "--from takes the initial state"},
        {{"--from", "a.oem", "--epoch", "2027-01-03T00:00:00"}, "--from takes the initial state"},
        {{"--satellite", "G01"}, "--satellite belongs to --from"},
        {{"--eop", "eop.txt"}, "--eop belongs"},
        {{"--days", "1", "--days", "2"}, "given twice"},
    };
    for (const Case& c : cases) {
        // Options and message are new for each row, so a text left by an earlier refusal cannot
        // satisfy the search below.
        IntegrationOptions o;
        std::string message;
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        EXPECT_FALSE(ParseIntegrationOptions(c.args, o, message)) << joined;
        EXPECT_NE(message.find(c.says), std::string::npos) << joined << "-> " << message;
    }
}

// The osculating orbit of the initial state: bound, pericentre above the surface.
TEST(IntegrationOptions, InitialOrbitMustBeBoundAndClearTheSurface) {
    using namespace test_fields;
    const extended vCircular = std::sqrt(Mu / 7000.0L);
    // At this speed the orbital energy v^2/2 - mu/r is zero, the limit between bound and unbound;
    // it is sqrt(2) times the circular speed.
    const extended vEscape = std::sqrt(2.0L * Mu / 7000.0L);
    struct Case {
        const char* name;
        Vector3 r, v;
        bool accepted;
        const char* says;
    };
    // The rows separate the reasons for refusal. The radial fall is bound but has no angular
    // momentum, so its pericentre is at the centre. At 0.95 of the circular speed the start is the
    // apocentre, and the pericentre is 7000 * 0.9025 / 1.0975 = 5756 km. In the last row 8.2 km/s
    // slightly exceeds the circular speed at 6000 km, so the orbit is bound and the start is its
    // lowest point; the message must name the start itself.
    const Case cases[] = {
        {"circular at 7000 km", {7000, 0, 0}, {0, vCircular, 0}, true, ""},
        {"escape speed", {7000, 0, 0}, {0, 0, vEscape}, false, "no bound orbit"},
        {"hyperbolic", {7000, 0, 0}, {0, 1.2L * vEscape, 0}, false, "no bound orbit"},
        {"falling straight down", {7000, 0, 0}, {-0.1L, 0, 0}, false, "pericentre"},
        {"pericentre 6100 km", {7000, 0, 0}, {0, 0.95L * vCircular, 0}, false, "pericentre"},
        {"start below the surface", {6000, 0, 0}, {0, 8.2L, 0}, false, "not above the reference radius"},
    };
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(CheckInitialOrbit(Mu, Re, c.r, c.v, message), c.accepted) << c.name;
        // The text is compared only for refused orbits; the accepted row makes no demand on the
        // message.
        if (!c.accepted) {
            EXPECT_NE(message.find(c.says), std::string::npos) << c.name << ": " << message;
        }
    }
}

} // namespace pramutik
