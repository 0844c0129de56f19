#pragma once
// The settings of a numerical integration in the model's field as the
// integrate program's command line gives them (and study, which runs the same
// integration in process): the options, their checked reader, the number of
// output steps, the force field and the initial state they choose.
// Thread safety: every call works on its arguments alone.
#include <string>
#include <vector>

#include "pramutik/base/extended.hpp"
#include "pramutik/integration/force_field.hpp"
#include "pramutik/integration/force_model.hpp"
#include "pramutik/integration/propagation.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/trajectory/results_file.hpp"

namespace pramutik {

enum class InitialStateKind { TestOrbit, Kepler, Cartesian };

struct IntegrationOptions {
    bool help = false;
    bool version = false; // --version
    std::string modelFile = "jgm3.dat"; // without --model: DefaultDataFile("jgm3.dat")
    std::string outputFile = "pramutik.rgp";
    std::string oemFile; // empty: no OEM

    FieldKind field = FieldKind::Full;
    int degree = MaxDegree;
    int order = -1; // -1: equal to the degree
    extended greenwichDeg = 0;              // Earth-fixed x from inertial x at t = 0
    extended omega = EarthRotationRate;     // rad/s

    InitialStateKind initial = InitialStateKind::TestOrbit;
    int testOrbit = 1;
    // Node, argument of pericentre, mean anomaly (degrees) of the test orbit.
    extended angles[3] = {30.0L, 40.0L, 50.0L};
    // --kepler a e i node perigee mean: a in km, angles in degrees.
    extended kepler[6] = {};
    // --state x y z vx vy vz in km and km/s.
    extended state[6] = {};

    extended startTime = 0; // s
    extended step = 60;     // s, output step; negative integrates backwards
    extended days = 7;      // duration

    IntegrationSettings integration;

    std::string epoch = "2000-01-01T12:00:00"; // calendar epoch of t = 0 in the OEM
    std::string objectName;                    // empty: made from the initial state
    std::string objectId;

    // A real epoch and the forces beside the field (force_model.hpp). With
    // --epoch, t = 0 is that moment in --time-scale, the Earth-fixed field turns
    // with the ITRS-GCRS rotation and the frame is the GCRS; without it, the
    // OEM's epoch above only labels t = 0 (TT) and the field turns at `omega`.
    bool realEpoch = false;
    std::string timeScale = "UTC"; // UTC, TAI, TT, GPS or TDB
    ForceSelection forces;         // --forces moon,sun,srp,drag,tides | all | none
    extended srpAreaMass = 0;      // --srp-area-mass: Cr A/m (m^2/kg)
    extended dragAreaMass = 0;     // --drag-area-mass: Cd A/m (m^2/kg)
    HarrisPriester atmosphere;     // --density-scale, --bulge-exponent
    std::string eopFile;           // --eop: Earth-orientation table; empty: UT1 = UTC, no polar motion
    std::string oemFrame = "GCRF"; // --oem-frame GCRF | EME2000, with an epoch
    // --from FILE (repeated for SP3 files in time order) and --satellite ID:
    // the initial state and epoch are a trajectory's first (the program reads
    // it and fills `state`, `startTime` and, for a trajectory with epochs in a
    // celestial frame, `epochTT`).
    std::vector<std::string> fromFiles;
    std::string satellite;
    bool hasEpochTT = false; // the epoch given in TT by a trajectory, not by --epoch
    CalendarTime epochTT;
};

// Fills `options` from the arguments (without the program name); false with a
// message naming the faulty option when an option is unknown, lacks its value,
// has a malformed or out-of-range value, or collides with another.
bool ParseIntegrationOptions(const std::vector<std::string>& args, IntegrationOptions& options, std::string& message);

// Number of output steps of the run (duration / |step|).
long OutputSteps(const IntegrationOptions& options);

// Given: mu (km^3/s^2), re (km), a position r (km) and velocity v (km/s).
// Returned: true when the osculating two-body orbit is bound and keeps its
// pericentre above re; false with the reason otherwise.
bool CheckInitialOrbit(extended mu, extended re, const Vector3& r, const Vector3& v,
                       std::string& message);

// Given: the options and the model (mu, re). Returned: the initial position r
// (km) and velocity v (km/s) of the options' initial state (Keplerian states
// and the catalogue in the model's mu and re) and its description; false with
// the reason when the orbit is refused (CheckInitialOrbit).
bool MakeInitialState(const IntegrationOptions& options, const GravityModel& model, Vector3& r, Vector3& v,
                      std::string& description, std::string& message);

// Given: options with a real epoch. Returned: true and the epoch of t = 0 in TT
// (`tt`) and TT - UTC there (s); false with the reason when the epoch cannot be
// read in its time scale or has no UTC (before 1960; UT1 is taken equal to
// UTC at the epoch).
bool EpochInTT(const IntegrationOptions& options, CalendarTime& tt, extended& ttMinusUtc, std::string& message);

// Given: options with a real epoch; the Earth-orientation table read from
// options.eopFile (nullptr without one). Returned: the force model of the
// options at that epoch (without a table UT1 = UTC at the epoch, held over the
// run, and no polar motion); false with the reason as EpochInTT, or when the
// run's span leaves the table's (the message names the moment and the file).
bool MakeForceModel(const IntegrationOptions& options, std::shared_ptr<const EopTable> eop, ForceModel& model,
                    std::string& message);

// Given: options with a real epoch. Returned: the OEM's TIME_SYSTEM and the
// calendar label of t = 0 in it: the scale of --epoch for TT, TAI and GPS, and
// for UTC when no leap second falls inside the run (the states' time tags are
// then the label plus t); TT (the label the epoch in TT) for TDB, whose
// difference from TT is periodic (1.7 ms), and for UTC across a leap second
// or at one. False with the reason as EpochInTT.
bool OemTimeLabel(const IntegrationOptions& options, std::string& timeSystem, CalendarEpoch& label,
                  std::string& message);

// The forces of the options as the results file's preamble names them, and
// the epoch: "epoch ...; forces: ..." (one line).
std::string ForceModelDescription(const IntegrationOptions& options);

// Given: the options and a model that the readers have filled as the field
// needs (the two-centre field c and sigma, the full field the coefficient
// table). Returned: the force field of the options (full, zonal or two-centre).
ForceField MakeField(const IntegrationOptions& options, const GravityModel& model);

} // namespace pramutik
