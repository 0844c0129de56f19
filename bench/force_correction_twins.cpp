// The force correction against its twins: for a low orbit, GPS, Galileo and
// a GEO, the integrator (integration/force_model.hpp) in the zonal field
// J2..J6 of JGM-3 turned with the Earth, from one GCRS state at
// 2026-12-22 00:00 TT, with the Moon and the Sun (and, in the second table,
// radiation pressure and drag with nominal Cr A/m and Cd A/m), against the
// zonal-corrected orbit from the same state turned into the true equator and
// equinox of the epoch, with and without the first-order force correction.
// Columns (max |dr| over 7 days, km, every 600 s): the forces' effect on the
// twin; the orbit against the twin without the correction and with it; the
// orbit against the twin without the forces (the gravity theory's own
// error); the correction against the twin's displacement (the correction's
// own error); panels, splits, the time to make the correction, and the cost
// of one state with the correction over one without (alternated).
//   force_correction_twins [--days D] [--tolerance KM] [--shortest S] [--only NAME]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/jgm3_model.hpp"
#include "pramutik/base/error.hpp"
#include "pramutik/base/vector3.hpp"
#include "pramutik/integration/force_field.hpp"
#include "pramutik/integration/force_model.hpp"
#include "pramutik/integration/propagation.hpp"
#include "pramutik/perturbations/force_correction.hpp"
#include "tests/pramutik/orbit/orbit_fixtures.hpp"

using namespace pramutik;

namespace {

constexpr extended deg = 3.14159265358979323846264338327950288L / 180;

struct Case {
    const char* name;
    extended a, e, incl, node, argp, M;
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

void Run(const Case& c, const ForceSelection& selection, extended srp, extended drag, extended days) {
    const GravityModel& model = bench::Jgm3();
    const int degree = 6;
    const ForceField field = MakeZonalField(model, degree);
    ForceModel forces;
    forces.forces = selection;
    forces.srpAreaMass = srp;
    forces.dragAreaMass = drag;
    forces.epochMjdTT = 61396; // 2026-12-22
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
        std::fprintf(stderr, "%s: the twin stopped: %s\n", c.name, failure.reason.c_str());
        return;
    }
    CorrectionSettings cs;
    cs.corrections = Corrections::zonal;
    cs.degree = degree;
    const CorrectedOrbit orbit = MakeCorrectedOrbit(model, s, cs);
    const auto t0 = Clock::now();
    const ForceCorrection fc = MakeForceCorrection(model, s, cs, orbit, forces, forces.epochMjdTT,
                                                   forces.epochSecondTT, 0, days * 86400, panels);
    const auto t1 = Clock::now();
    extended effect = 0, plain = 0, corrected = 0, gravity = 0, own = 0;
    for (std::size_t k = 0; k < with.t.size(); ++k) {
        const extended t = with.t[k];
        const Vector3 rw = Rotate(M, with.r[k]), rn = Rotate(M, without.r[k]);
        const StateVector x = StateAt(orbit, t);
        Vector3 dr, dv;
        ForceCorrectionAt(fc, t, dr, dv);
        const Vector3 xc = PerturbedStateAt(orbit, fc, t).position;
        const Vector3 disp = DisplacedState(fc.mu, {rn, Rotate(M, without.v[k])}, dr, dv).position;
        effect = std::fmax(effect, Distance(rw, rn));
        plain = std::fmax(plain, Distance(x.position, rw));
        corrected = std::fmax(corrected, Distance(xc, rw));
        gravity = std::fmax(gravity, Distance(x.position, rn));
        own = std::fmax(own, Distance(disp, rw));
    }
    const StateCost cost = CostOfCorrection(orbit, fc, 2000, days * 43.2L);
    std::printf("| %s | %.4Lf | %.4Lf | %.4Lf | %.4Lf | %.5Lf | %zu / %ld | %.2f s | %.2f |\n", c.name, effect, plain,
                corrected, gravity, own, fc.correction.edges.size() - 1, fc.correction.splits, Seconds(t0, t1),
                cost.both / cost.alone);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) try {
    extended days = 7;
    std::string only;
    for (int k = 1; k + 1 < argc; k += 2)
        if (std::string(argv[k]) == "--days") days = std::stold(argv[k + 1]);
        else if (std::string(argv[k]) == "--tolerance") panels.tolerance = std::stold(argv[k + 1]);
        else if (std::string(argv[k]) == "--only") only = argv[k + 1];
        else if (std::string(argv[k]) == "--shortest") panels.shortestPanel = std::stold(argv[k + 1]);
    const std::vector<Case> cases = {
        {"low orbit, 700 km, 98 deg", 7078, 0.001L, 98.2L * deg, 0.5L, 0.3L, 0.1L},
        {"GPS, 55 deg", 26560, 0.005L, 55 * deg, 0.4L, 0.7L, 0.2L},
        {"Galileo, 56 deg", 29600, 0.0002L, 56 * deg, 2.0L, 0.7L, 0.2L},
        {"GEO, 0.05 deg", 42164.2L, 0.0002L, 0.05L * deg, 1.0L, 0.3L, 0.2L},
    };
    const char* header = "| orbit | effect | without | with | gravity alone | correction's own | panels / splits | "
                         "made in | state cost |\n|---|---|---|---|---|---|---|---|---|\n";
    std::printf("Moon and Sun, %.0Lf days, max |dr| km\n\n%s", days, header);
    ForceSelection lunisolar;
    lunisolar.moon = lunisolar.sun = true;
    for (const Case& c : cases)
        if (only.empty() || only == c.name) Run(c, lunisolar, 0, 0, days);
    std::printf("\nMoon, Sun, radiation pressure (Cr A/m 0.026) and drag (Cd A/m 0.044 m^2/kg, mean activity)\n\n%s",
                header);
    ForceSelection all = lunisolar;
    all.srp = all.drag = true;
    for (const Case& c : cases)
        if (only.empty() || only == c.name) Run(c, all, 0.026L, 0.044L, days);
    // The cost against the orbit with the zonal and tesseral corrections
    // (degree 70 of the full model), GPS with every force, alternated.
    if (only.empty()) {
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
