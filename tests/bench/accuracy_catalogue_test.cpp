// The accuracy catalogue: its reader, and one short orbit through the whole
// chain (integration, eccentricity minimum, the builders of compare).
#include <gtest/gtest.h>

#include <set>

#include "bench/accuracy/accuracy_catalogue.hpp"
#include "pramutik/base/error.hpp"
#include "pramutik/orbit/kepler.hpp"
#include "tests/support/extended_compare.hpp"
#include "pramutik/corrections/corrected_orbit.hpp"
#include "pramutik/fit/orbit_constants.hpp"
#include "pramutik/model/two_centre_model.hpp"

namespace pramutik {
namespace {

const std::string Source = PRAMUTIK_SOURCE_DIR;

// The shipped catalogue covers the classes the report's targets are judged on.
TEST(AccuracyCatalogue, ShippedCatalogueCoversTheClasses) {
    const std::vector<CatalogueOrbit> orbits = ReadCatalogue(Source + "/bench/accuracy_catalogue.txt");
    std::set<std::string> classes;
    int minima = 0, tests = 0;
    for (const CatalogueOrbit& o : orbits) {
        classes.insert(o.orbitClass);
        minima += o.eccentricityMinimum;
        tests += o.testOrbit > 0;
    }
    EXPECT_GE(orbits.size(), 36u);
    for (const char* c : {"LEO", "LEO-low-i", "SSO", "ISS", "critical", "eccentric-low-p", "eccentric", "GTO",
                          "Molniya", "MEO", "GSO", "GEO", "near-circular", "test-orbit"})
        EXPECT_EQ(classes.count(c), 1u) << c;
    EXPECT_GE(minima, 3);
    EXPECT_EQ(tests, 6);
}

// Each fault of a line is refused with its line, never read as some orbit.
TEST(AccuracyCatalogue, MalformedLinesAreRefusedWithTheirLine) {
    const std::string good = "a LEO 7000 1e-3 51 10 20 30 60 first\n";
    struct Case {
        const char* what;
        std::string line;
    } cases[] = {
        {"nine fields", "b LEO 7000 1e-3 51 10 20 30 60"},
        {"eleven fields", "b LEO 7000 1e-3 51 10 20 30 60 first x"},
        {"malformed a", "b LEO 7000km 1e-3 51 10 20 30 60 first"},
        {"negative a", "b LEO -7000 1e-3 51 10 20 30 60 first"},
        {"hyperbolic", "b LEO 7000 1.2 51 10 20 30 60 first"},
        {"inclination beyond 180", "b LEO 7000 1e-3 181 10 20 30 60 first"},
        {"angle not a number", "b LEO 7000 1e-3 51 nan 20 30 60 first"},
        {"step of 0", "b LEO 7000 1e-3 51 10 20 30 0 first"},
        {"unknown start", "b LEO 7000 1e-3 51 10 20 30 60 last"},
        {"no test orbit 7", "b test T7 - - 10 20 30 60 first"},
        {"test orbit with its own e", "b test T1 0.1 - 10 20 30 60 first"},
        {"quote in a name", "b\" LEO 7000 1e-3 51 10 20 30 60 first"},
        {"name twice", "a LEO 7000 1e-3 51 10 20 30 60 first"},
    };
    for (const Case& c : cases) {
        try {
            ParseCatalogue("# comment\n" + good + c.line + "\n", "cat.txt");
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::MalformedFile) << c.what;
            EXPECT_EQ(e.line(), 3) << c.what;
            EXPECT_EQ(e.file(), "cat.txt") << c.what;
        }
    }
    EXPECT_THROW(ParseCatalogue("# nothing\n\n", "cat.txt"), Error);
    const auto orbits = ParseCatalogue(good + "t1 test T1 - - 30 40 50 60 emin  # trailing comment\n", "cat.txt");
    ASSERT_EQ(orbits.size(), 2u);
    EXPECT_EQ(orbits[1].testOrbit, 1);
    EXPECT_TRUE(orbits[1].eccentricityMinimum);
    EXPECT_FALSE(orbits[0].eccentricityMinimum);
}

TEST(AccuracyCatalogue, OsculatingEccentricityOfAKeplerState) {
    const extended mu = 398600.4415L;
    for (extended e : {1e-6L, 1e-3L, 0.3L, 0.72L}) {
        Vector3 r, v;
        KeplerToState(mu, {12000, e, 40}, {10, 20, 250}, r, v);
        EXPECT_PRED_FORMAT3(ExtendedNear, OsculatingEccentricity(mu, r, v), e, 1e-15L);
    }
}

// Test orbit 1 for 0.05 days from its least osculating e of a 0.1-day pre-run:
// the start lies at the minimum (below the Keplerian start's 1e-3 by the J2
// short-period amplitude), and the corrections do their work: with both, far
// closer than the plain orbit in the full field, the zonal one closer in the
// zonal field (over 72 min the plain orbit is off by some 0.1 km, the
// corrected ones by a few m).
TEST(AccuracyCatalogue, OneShortOrbitFromItsEccentricityMinimum) {
    GravityModel model = ReadTwoCentreModel(Source + "/data/jgm3.dat");
    ReadTesseralHarmonics(Source + "/data/jgm3.dat", model);
    CatalogueOrbit o = ParseCatalogue("t1 test T1 - - 30 40 50 60 emin\n", "inline").front();
    CatalogueSettings s;
    s.days = 0.05L;
    s.preRunDays = 0.1L;
    const OrbitFigures f = RunCatalogueOrbit(model, o, s);
    ASSERT_TRUE(f.error.empty()) << f.error;
    EXPECT_GT(f.startTime, 0);
    EXPECT_LT(f.e, 9e-4L); // a dip below the Keplerian start's 1e-3
    EXPECT_EQ(f.records, 73u);
    for (const RunFigures* r : {&f.plain, &f.zonal, &f.tesseral, &f.zonalFieldPlain, &f.zonalFieldZonal})
        ASSERT_TRUE(r->done) << r->error;
    EXPECT_TRUE(f.tesseral.converged) << f.tesseral.failure;
    EXPECT_LT(f.tesseral.first, f.plain.first / 10);
    EXPECT_LT(f.zonalFieldZonal.first, f.zonalFieldPlain.first);
    EXPECT_GT(f.setupSeconds, 0);
    EXPECT_GT(f.microsecondsPerState, 0);
}

// The targets are judged on the right sets: a LEO over 1 km fails "every orbit"
// and names it, the LEO median comes from LEO alone, a fit that did not
// converge fails "every fit converges" and has no fitted figure, a GEO over 4 m
// fails its own target.
TEST(AccuracyReport, TargetsAreJudgedOnTheirClasses) {
    auto orbit = [](const char* name, const char* orbitClass, extended pericentre, extended first, extended fitted,
                    bool converged) {
        OrbitFigures f;
        f.orbit.name = name;
        f.orbit.orbitClass = orbitClass;
        f.pericentreHeight = pericentre;
        for (RunFigures* r : {&f.plain, &f.zonal, &f.tesseral, &f.zonalFieldPlain, &f.zonalFieldZonal}) {
            r->done = true;
            r->first = first;
            r->converged = converged;
            r->fitted = fitted;
        }
        f.plain.first = 10;
        return f;
    };
    const std::vector<OrbitFigures> figures = {
        orbit("a", "LEO", 400, 0.1L, 0.02L, true), orbit("b", "LEO", 500, 1.2L, 0.04L, true),
        orbit("c", "LEO", 600, 0.12L, 0, false), orbit("g", "GEO", 35786, 0.005L, 0.001L, true)};
    const std::string md = AccuracyReport(figures, "heading");
    auto has = [&](const std::string& line) { return md.find(line) != std::string::npos; };
    EXPECT_TRUE(has("| first state: every orbit at most 1 km | max 1.2 km over 4 orbits; over: b | **not met** |"))
        << md;
    EXPECT_TRUE(has("| first state: LEO median at most 0.15 km | median 0.12 km over 3 orbits | met |")) << md;
    EXPECT_TRUE(has("| fitted: LEO median at most 0.05 km | median 0.03 km over 2 orbits (1 without a figure) | met |"))
        << md;
    EXPECT_TRUE(has("| fitted: every fit converges | not converged: c | **not met** |")) << md;
    EXPECT_TRUE(has("| MEO, GSO, GEO from the first state at most 4 m | max 0.005 km over 1 orbits; over: g | **not met** |"))
        << md;
    EXPECT_TRUE(has("| first state: no orbit worse than the plain orbit | none worse | met |")) << md;
    EXPECT_TRUE(has("| LEO | 3 | 10 / 10 / 10 | 0.02 / 0.03 / 0.04 | 0.1 / 0.12 / 1.2 |")) << md;
}

} // namespace
} // namespace pramutik
