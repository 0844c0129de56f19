#pragma once
// One orbit of a study: the integration in the force field, in this process
// (the library's integration and its settings), and the comparison of the
// intermediate orbit with it from the first state and fitted (the library's
// fit), reduced to per-day maxima.
//
// Every orbit runs on one thread from start to end (the fit's own threads set
// to 1), so its figures do not depend on how many orbits run at once.
#include <memory>
#include <string>
#include <vector>

#include "pramutik/corrections/corrected_orbit.hpp"
#include "pramutik/fit/orbit_constants.hpp"
#include "pramutik/model/two_centre_model.hpp"
#include "pramutik/fit/residuals.hpp"
#include "pramutik/integration/integration_options.hpp"
#include "pramutik/theory/theory.hpp"
#include "tools/study/study_orbits.hpp"

namespace pramutik {

// What every orbit of a study shares, read-only once made.
struct StudyContext {
    IntegrationOptions integration;      // field, degree, order, days, step, tolerances, model file
    ForceField field;
    extended mu = 0, re = 0;  // km^3/s^2, km
    // The model and the theory's settings (one thread each: the orbits run
    // side by side); every orbit builds its own tesseral set-up from them.
    std::shared_ptr<const GravityModel> model;
    TheorySettings theory;
    extended fitDays = 0;     // 0: the whole trajectory
    long steps = 0;           // output steps of each trajectory
    // The settings that decide an orbit's figures, as one CSV cell (no commas):
    // field, degree x order, days, step, tolerances, fit span, correction
    // (with a real epoch: the epoch and the forces).
    std::string setup;
    // With a real epoch (integrate's --epoch): the forces of the integration
    // at that epoch, its states in the GCRS, turned for the theory into the
    // true equator and equinox of the first record's epoch (toTrueOfDate),
    // the frame of the theory's force correction and Earth orientation.
    bool realEpoch = false;
    ForceModel forces;
    Rotation toTrueOfDate{};
};

// Given: the integration options (as integrate parses them; their initial state
// is not used), the fit span, the corrections and the forces' parameters (their
// selection the integration's; used with a real epoch). Returned: the context,
// with mu and re from the model for the Keplerian start states and the domain
// test; with a real epoch the forces' model, the theory's epoch at the first
// record (SetStartEpoch) and the rotation of the records.
// Notes: throws pramutik::Error for a model or Earth-orientation table that
// cannot be read, and InvalidArgument for corrections outside their domain (a
// degree outside 2..70) and an epoch the forces cannot take.
StudyContext MakeStudyContext(const IntegrationOptions& integration, extended fitDays, const CorrectionSettings& corrections,
                              Precision precision, const ForceParameters& forces = {});

// Status of an orbit in the results.
constexpr const char* StatusDone = "ok";
constexpr const char* StatusFitFailed = "fit-failed";         // first-state figures only
constexpr const char* StatusIntegrationFailed = "integration-failed";
constexpr const char* StatusFailed = "failed";                 // any other fault of the orbit's work

// The figures of one orbit.
struct OrbitOutcome {
    StudyOrbit orbit;
    std::string status;   // one of the statuses above, or a domain status
    std::string reason;   // empty for StatusDone
    int fitIterations = 0;
    extended fitRms = 0;  // km, rms of |dr| over the fitted records at the fitted start
    std::vector<DayMaxima> first;  // per day, from the first state (empty outside the domain)
    std::vector<DayMaxima> fitted; // per day, fitted (empty unless StatusDone)
};

// Domain statuses: "not-bound", "below-surface" (CheckStudyDomain), and for an
// orbit the two-centre theory does not cover, the library's error code in
// lower case with hyphens ("equatorial", "radial", "circular", ...).
std::string DomainStatusOf(const char* errorCodeName);

// Integrates the orbit and compares. Never throws for the orbit's own faults:
// they become its status and reason.
OrbitOutcome RunStudyOrbit(const StudyContext& context, const StudyOrbit& orbit);

} // namespace pramutik
