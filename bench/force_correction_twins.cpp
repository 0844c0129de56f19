// The force correction against its twins: for a low orbit, GPS, Galileo, a
// GEO, a Molniya orbit and a geostationary transfer orbit, the integrator
// (integration/force_model.hpp) in the zonal field J2..J6 of JGM-3 turned
// with the Earth, from one GCRS state at 00:00 TT of each of several epochs
// (default four: 2026-12-22, 2027-01-01 a quarter of a lunar month later,
// 2027-03-20 and 2027-06-21), with the Moon and the Sun (and, in the second
// table, radiation pressure and drag with nominal Cr A/m and Cd A/m),
// against the zonal-corrected orbit from the same state turned into the true
// equator and equinox of the epoch, with and without the first-order force
// correction. Columns (max |dr| over the days, km, every 600 s): the forces'
// effect on the twin; the orbit against the twin without the correction and
// with it; the orbit against the twin without the forces (the gravity
// theory's own error); the correction against the twin's displacement (the
// correction's own error); panels, splits, the time to make the correction,
// and the cost of one state with the correction over one without
// (alternated). Each row is the epoch where "with" is largest (named), with
// "with" at every epoch in the last column.
//   force_correction_twins [--days D] [--epochs YYYY-MM-DD,...]
//                          [--orbits low,gps,galileo,geo,molniya,gto]
//                          [--tolerance KM] [--shortest S] [--only NAME]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "bench/jgm3_model.hpp"
#include "pramutik/base/error.hpp"
#include "pramutik/base/vector3.hpp"
#include "pramutik/earth/time_frames.hpp"
#include "pramutik/integration/force_field.hpp"
#include "pramutik/integration/force_model.hpp"
#include "pramutik/integration/propagation.hpp"
#include "pramutik/perturbations/force_correction.hpp"
#include "tests/pramutik/orbit/orbit_fixtures.hpp"

using namespace pramutik;

namespace {

constexpr extended deg = 3.14159265358979323846264338327950288L / 180;

struct Case {
    const char* key; // --orbits
    const char* name;
    extended a, e, incl, node, argp, M;
};

struct Epoch {
    std::string date; // YYYY-MM-DD, 00:00 TT
    long long mjd;
};

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Cost of a state: StateAt alone against StateAt plus the correction,
// alternated over 20 rounds of `count` states `spacing` s apart.
struct StateCost {
    double alone = 0, both = 0; // s
};

StateCost CostOfCorrection(const CorrectedOrbit& orbit, const ForceCorrection& fc, int count, extended spacing) {
    StateCost cost;
    volatile extended sink = 0;
    for (int round = 0; round < 20; ++round) {
        const auto a = Clock::now();
        for (int k = 0; k < count; ++k) sink = sink + StateAt(orbit, k * spacing).position[0];
        const auto b = Clock::now();
        for (int k = 0; k < count; ++k) sink = sink + PerturbedStateAt(orbit, fc, k * spacing).position[0];
        const auto e = Clock::now();
        cost.alone += Seconds(a, b);
        cost.both += Seconds(b, e);
    }
    return cost;
}

PerturbationSettings panels;

// The figures of one orbit at one epoch.
struct Figures {
    extended effect = 0, plain = 0, corrected = 0, gravity = 0, own = 0;
    std::size_t panels = 0;
    long splits = 0;
    double made = 0, cost = 0;
    bool done = false;
};

Figures Run(const Case& c, const ForceSelection& selection, extended srp, extended drag, extended days,
            const Epoch& epoch) {
    Figures out;
    const GravityModel& model = bench::Jgm3();
    const int degree = 6;
    const ForceField field = MakeZonalField(model, degree);
    ForceModel forces;
    forces.forces = selection;
    forces.srpAreaMass = srp;
    forces.dragAreaMass = drag;
    forces.epochMjdTT = epoch.mjd;
    forces.epochSecondTT = 0;
    forces.ut1MinusTT = -69.2L;
    ForceModel none = forces;
    none.forces = ForceSelection{};
    const Rotation M = RotationToTrueOfDate(FrameKind::GCRF, forces.epochMjdTT, forces.epochSecondTT);
    const Rotation Mt = Transpose(M);
    StartState s;
    reference::KeplerState({c.a, c.e, c.incl, c.node, c.argp, c.M}, model.mu, s.r, s.v);
    const Vector3 r0 = Rotate(Mt, s.r), v0 = Rotate(Mt, s.v);
    IntegrationSettings settings;
    settings.relTol = settings.absTol = 1e-15L;
    const extended step = 600;
    const long steps = std::lround(days * 86400 / step);
    OutputRecords with, without;
    PropagationFailure failure;
    const OrbitState x0{r0[0], r0[1], r0[2], v0[0], v0[1], v0[2]};
    if (!IntegrateOutputSteps(field, settings, x0, 0, step, steps, with, failure, &forces) ||
        !IntegrateOutputSteps(field, settings, x0, 0, step, steps, without, failure, &none)) {
        std::fprintf(stderr, "%s at %s: the twin stopped: %s\n", c.name, epoch.date.c_str(), failure.reason.c_str());
        return out;
    }
    CorrectionSettings cs;
    cs.corrections = Corrections::zonal;
    cs.degree = degree;
    const CorrectedOrbit orbit = MakeCorrectedOrbit(model, s, cs);
    const auto t0 = Clock::now();
    const ForceCorrection fc = MakeForceCorrection(model, s, cs, orbit, forces, forces.epochMjdTT,
                                                   forces.epochSecondTT, 0, days * 86400, panels);
    const auto t1 = Clock::now();
    for (std::size_t k = 0; k < with.t.size(); ++k) {
        const extended t = with.t[k];
        const Vector3 rw = Rotate(M, with.r[k]), rn = Rotate(M, without.r[k]);
        const StateVector x = StateAt(orbit, t);
        Vector3 dr, dv;
        ForceCorrectionAt(fc, t, dr, dv);
        const Vector3 xc = PerturbedStateAt(orbit, fc, t).position;
        const Vector3 disp = DisplacedState(fc.mu, {rn, Rotate(M, without.v[k])}, dr, dv).position;
        out.effect = std::fmax(out.effect, Distance(rw, rn));
        out.plain = std::fmax(out.plain, Distance(x.position, rw));
        out.corrected = std::fmax(out.corrected, Distance(xc, rw));
        out.gravity = std::fmax(out.gravity, Distance(x.position, rn));
        out.own = std::fmax(out.own, Distance(disp, rw));
    }
    const StateCost cost = CostOfCorrection(orbit, fc, 2000, days * 43.2L);
    out.panels = fc.correction.edges.size() - 1;
    out.splits = fc.correction.splits;
    out.made = Seconds(t0, t1);
    out.cost = cost.both / cost.alone;
    out.done = true;
    return out;
}

// One row: the orbit at each epoch, the figures of the epoch where the
// corrected orbit is worst, and "with" at every epoch.
void Row(const Case& c, const ForceSelection& selection, extended srp, extended drag, extended days,
         const std::vector<Epoch>& epochs) {
    Figures worst;
    std::string at = "-", each;
    for (const Epoch& e : epochs) {
        const Figures f = Run(c, selection, srp, drag, days, e);
        char text[32];
        std::snprintf(text, sizeof text, "%s%.4Lf", each.empty() ? "" : " / ", f.corrected);
        each += f.done ? text : (each.empty() ? "stopped" : " / stopped");
        if (f.done && (!worst.done || f.corrected > worst.corrected)) {
            worst = f;
            at = e.date;
        }
    }
    std::printf("| %s | %.4Lf | %.4Lf | %.4Lf | %.4Lf | %.5Lf | %zu / %ld | %.2f s | %.2f | %s | %s |\n", c.name,
                worst.effect, worst.plain, worst.corrected, worst.gravity, worst.own, worst.panels, worst.splits,
                worst.made, worst.cost, at.c_str(), each.c_str());
    std::fflush(stdout);
}

// The items of a comma-separated list.
std::vector<std::string> Items(const std::string& list) {
    std::vector<std::string> items;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) items.push_back(item);
    return items;
}

} // namespace

int main(int argc, char** argv) try {
    extended days = 7;
    std::string only, orbits, dates = "2026-12-22,2027-01-01,2027-03-20,2027-06-21";
    for (int k = 1; k + 1 < argc; k += 2)
        if (std::string(argv[k]) == "--days") days = std::stold(argv[k + 1]);
        else if (std::string(argv[k]) == "--tolerance") panels.tolerance = std::stold(argv[k + 1]);
        else if (std::string(argv[k]) == "--only") only = argv[k + 1];
        else if (std::string(argv[k]) == "--orbits") orbits = argv[k + 1];
        else if (std::string(argv[k]) == "--epochs") dates = argv[k + 1];
        else if (std::string(argv[k]) == "--shortest") panels.shortestPanel = std::stold(argv[k + 1]);
    std::vector<Epoch> epochs;
    for (const std::string& d : Items(dates)) {
        CalendarTime time;
        std::string why;
        if (!ParseCalendarTime(d + "T00:00:00", time, why))
            throw Error(ErrorCode::InvalidArgument, "--epochs: " + d + " is not a date YYYY-MM-DD (" + why + ")");
        epochs.push_back({d, time.mjd});
    }
    // GTO: perigee 250 km, apogee 35,786 km above the equatorial radius.
    const extended rp = 6378.137L + 250, ra = 6378.137L + 35786;
    const std::vector<Case> cases = {
        {"low", "low orbit, 700 km, 98 deg", 7078, 0.001L, 98.2L * deg, 0.5L, 0.3L, 0.1L},
        {"gps", "GPS, 55 deg", 26560, 0.005L, 55 * deg, 0.4L, 0.7L, 0.2L},
        {"galileo", "Galileo, 56 deg", 29600, 0.0002L, 56 * deg, 2.0L, 0.7L, 0.2L},
        {"geo", "GEO, 0.05 deg", 42164.2L, 0.0002L, 0.05L * deg, 1.0L, 0.3L, 0.2L},
        {"molniya", "Molniya, e 0.72, 63.4 deg", 26560, 0.72L, 63.4L * deg, 0.5L, 270 * deg, 0.2L},
        {"gto", "GTO, 250 x 35,786 km, 7 deg", (rp + ra) / 2, (ra - rp) / (ra + rp), 7 * deg, 1.0L, 178 * deg, 0.2L},
    };
    const std::vector<std::string> keys = Items(orbits);
    for (const std::string& key : keys) {
        bool known = false;
        for (const Case& c : cases) known = known || key == c.key;
        if (!known) throw Error(ErrorCode::InvalidArgument, "--orbits: no orbit " + key);
    }
    auto chosen = [&](const Case& c) {
        if (!only.empty()) return only == c.name;
        if (keys.empty()) return true;
        for (const std::string& key : keys)
            if (key == c.key) return true;
        return false;
    };
    const char* header = "| orbit | effect | without | with | gravity alone | correction's own | panels / splits | "
                         "made in | state cost | worst epoch | with, per epoch |\n"
                         "|---|---|---|---|---|---|---|---|---|---|---|\n";
    std::printf("Moon and Sun, %.0Lf days, max |dr| km, epochs %s\n\n%s", days, dates.c_str(), header);
    ForceSelection lunisolar;
    lunisolar.moon = lunisolar.sun = true;
    for (const Case& c : cases)
        if (chosen(c)) Row(c, lunisolar, 0, 0, days, epochs);
    std::printf("\nMoon, Sun, radiation pressure (Cr A/m 0.026) and drag (Cd A/m 0.044 m^2/kg, mean activity)\n\n%s",
                header);
    ForceSelection all = lunisolar;
    all.srp = all.drag = true;
    for (const Case& c : cases)
        if (chosen(c)) Row(c, all, 0.026L, 0.044L, days, epochs);
    // The cost against the orbit with the zonal and tesseral corrections
    // (degree 70 of the full model), GPS with every force, alternated.
    if (only.empty() && keys.empty()) {
        const GravityModel& model = bench::Jgm3();
        StartState s;
        reference::KeplerState({26560, 0.005L, 55 * deg, 0.4L, 0.7L, 0.2L}, model.mu, s.r, s.v);
        CorrectionSettings cs;
        cs.corrections = Corrections::zonalTesseral;
        cs.degree = 70;
        const CorrectedOrbit orbit = MakeCorrectedOrbit(model, s, cs);
        ForceModel forces;
        forces.forces = all;
        forces.srpAreaMass = 0.026L;
        forces.dragAreaMass = 0.044L;
        forces.epochMjdTT = 61396;
        forces.ut1MinusTT = -69.2L;
        const ForceCorrection fc = MakeForceCorrection(model, s, cs, orbit, forces, 61396, 0, 0, days * 86400, panels);
        const StateCost cost = CostOfCorrection(orbit, fc, 500, days * 172.8L);
        std::printf("\nGPS, zonal + tesseral corrections of degree 70: %.2f us a state, %.2f with every force "
                    "(%.3f times)\n", 1e6 * cost.alone / 10000, 1e6 * cost.both / 10000, cost.both / cost.alone);
    }
    return 0;
} catch (const Error& e) {
    std::fprintf(stderr, "force_correction_twins: %s\n", e.what());
    return 1;
}
