// The real world against the integrator: the precise orbits of data/real-orbits
// (SP3 files of the IGS, ILRS and IDS services) integrated from their first
// published state in the 70 x 70 field of JGM-3 with each force alone and with
// all of them, and compared with the published orbit at every record: the
// largest |dr| (km) over the first day and over the first 7 days (or the span).
//   real_orbits [--days D] [--only NAME]   (writes a Markdown table to standard output,
//                                          and real_orbits_<name>.csv of |dr| against time)
// The satellites' parameters are nominal (the cannonball Cr A/m, Cd A/m that
// the table prints), not fitted; where they come from is in docs/real-orbits.md.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pramutik/base/error.hpp"
#include "pramutik/base/vector3.hpp"
#include "pramutik/earth/eop_table.hpp"
#include "pramutik/earth/time_frames.hpp"
#include "pramutik/integration/force_field.hpp"
#include "pramutik/integration/force_model.hpp"
#include "pramutik/integration/propagation.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/trajectory/sp3.hpp"

using namespace pramutik;

namespace {

const std::string Source = PRAMUTIK_SOURCE_DIR;
const std::string Sp3 = Source + "/data/real-orbits/sp3/";

struct Case {
    std::string name, satellite;
    std::vector<std::string> files;
    extended crAreaMass, cdAreaMass; // m^2/kg; cdAreaMass 0: no drag column
    extended densityScale;
    int bulge;
};

std::vector<std::string> Wum() {
    std::vector<std::string> f;
    for (int day = 97; day <= 104; ++day) {
        char name[64];
        std::snprintf(name, sizeof name, "WUM0MGXFIN_2019%03d0000_01D_15M_ORB.SP3", day);
        f.push_back(Sp3 + name);
    }
    return f;
}

struct Result {
    extended day1 = 0, day7 = 0;
    bool ran = false;
};

// Max |dr| of the integration from the first record against the trajectory.
Result Run(const ForceField& field, const Trajectory& tr, const ForceModel& m, extended days, const std::string& csv) {
    const Rotation toTrue = RotationToTrueOfDate(FrameKind::GCRF, tr.firstEpochTT.mjd, tr.firstEpochTT.second);
    const Rotation toGcrs = Transpose(toTrue);
    const Vector3 r0 = Rotate(toGcrs, tr.r[0]), v0 = Rotate(toGcrs, tr.v[0]);
    const extended step = tr.t[1] - tr.t[0];
    const extended span = std::fmin(days * 86400.0L, tr.t.back());
    const long steps = std::lround(span / step);
    IntegrationSettings settings;
    settings.relTol = settings.absTol = 1e-15L;
    OutputRecords out;
    PropagationFailure failure;
    Result res;
    if (!IntegrateOutputSteps(field, settings, {r0[0], r0[1], r0[2], v0[0], v0[1], v0[2]}, 0, step, steps, out, failure,
                              &m)) {
        std::fprintf(stderr, "stopped: %s\n", failure.reason.c_str());
        return res;
    }
    std::FILE* f = csv.empty() ? nullptr : std::fopen(csv.c_str(), "w");
    if (f) std::fprintf(f, "t_days,dr_km\n");
    for (std::size_t k = 0; k < tr.t.size(); ++k) {
        const long i = std::lround(tr.t[k] / step);
        if (i > steps) break;
        if (std::fabs(tr.t[k] - static_cast<extended>(i) * step) > 1e-6L) continue; // off the grid
        const extended dr = Norm(Difference(Rotate(toTrue, out.r[static_cast<std::size_t>(i)]), tr.r[k]));
        if (tr.t[k] <= 86400.0L + 1e-6L) res.day1 = std::fmax(res.day1, dr);
        res.day7 = std::fmax(res.day7, dr);
        if (f) std::fprintf(f, "%.6Lf,%.6Le\n", tr.t[k] / 86400.0L, dr);
    }
    if (f) std::fclose(f);
    res.ran = true;
    return res;
}

} // namespace

int main(int argc, char** argv) try {
    extended days = 7;
    std::string only;
    for (int k = 1; k + 1 < argc; k += 2) {
        if (std::string(argv[k]) == "--days") days = std::stold(argv[k + 1]);
        if (std::string(argv[k]) == "--only") only = argv[k + 1];
    }
    GravityModel model;
    const std::string modelFile = Source + "/data/jgm3.dat";
    ReadModelConstants(modelFile, model);
    ReadZonalHarmonics(modelFile, model);
    ReadTesseralHarmonics(modelFile, model);
    const ForceField field = MakeFullField(model, 70, 70, EarthRotationRate, 0);
    const auto eop = std::make_shared<const EopTable>(ReadEopTable(Source + "/data/real-orbits/eop/eop.txt"));

    // Lageos-2: a 0.60 m sphere of 405 kg, A/m = pi 0.3^2/405 = 6.98e-4 m^2/kg, Cr 1.13.
    // Sentinel-3A and the GNSS: the nominal cannonball of A/m = 0.01 m^2/kg, Cr 1.3, Cd 2.2.
    const std::vector<Case> cases = {
        {"Lageos-2", "L52", {Sp3 + "ilrsa.orb.lageos2.180804.v70.sp3"}, 1.13L * 6.98e-4L, 0, 1, 2},
        {"Sentinel-3A", "L74", {Sp3 + "ssas3a20.b18358.e19003.DG_.sp3"}, 0.013L, 0.022L, 0.3L, 6},
        {"GPS G01", "G01", Wum(), 0.013L, 0, 1, 2},
        {"GLONASS R01", "R01", Wum(), 0.013L, 0, 1, 2},
        {"Galileo E01", "E01", Wum(), 0.013L, 0, 1, 2},
        {"BeiDou C01 (GEO)", "C01", Wum(), 0.013L, 0, 1, 2},
        {"BeiDou C06 (IGSO)", "C06", Wum(), 0.013L, 0, 1, 2},
        {"BeiDou C11 (MEO)", "C11", Wum(), 0.013L, 0, 1, 2},
        {"QZSS J01", "J01", Wum(), 0.013L, 0, 1, 2},
    };
    const char* names[] = {"field", "moon", "sun", "srp", "drag", "tides", "all"};
    std::printf("| orbit | Cr A/m, Cd A/m (m^2/kg) | 70x70 field | + Moon | + Sun | + radiation | + drag | + tides | all |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    for (const Case& c : cases) {
        if (!only.empty() && c.satellite != only) continue;
        const Trajectory tr = ReadSp3Files(c.files, c.satellite, eop.get());
        char parameters[64];
        if (c.cdAreaMass > 0)
            std::snprintf(parameters, sizeof parameters, "%.3Lg, %.3Lg (density x %.2Lg)", c.crAreaMass, c.cdAreaMass,
                          c.densityScale);
        else
            std::snprintf(parameters, sizeof parameters, "%.3Lg", c.crAreaMass);
        std::string row = "| " + c.name + " | " + parameters + " |";
        for (int k = 0; k < 7; ++k) {
            ForceModel m;
            m.epochMjdTT = tr.firstEpochTT.mjd;
            m.epochSecondTT = tr.firstEpochTT.second;
            m.eop = eop;
            m.srpAreaMass = c.crAreaMass;
            m.dragAreaMass = c.cdAreaMass;
            m.atmosphere.densityScale = c.densityScale;
            m.atmosphere.exponent = c.bulge;
            const std::string n = names[k];
            m.forces.moon = n == "moon" || n == "all";
            m.forces.sun = n == "sun" || n == "all";
            m.forces.srp = n == "srp" || n == "all";
            m.forces.drag = (n == "drag" || n == "all") && c.cdAreaMass > 0;
            m.forces.tides = n == "tides" || n == "all";
            if (n == "drag" && c.cdAreaMass == 0) {
                row += " - |";
                continue;
            }
            const Result res = Run(field, tr, m, days, n == "all" ? "real_orbits_" + c.satellite + ".csv" : "");
            char cell[64];
            std::snprintf(cell, sizeof cell, " %.3Lg / %.3Lg |", res.day1, res.day7);
            row += res.ran ? cell : " stopped |";
            std::fflush(stdout);
        }
        std::printf("%s\n", row.c_str());
        std::fflush(stdout);
    }
    return 0;
} catch (const Error& error) {
    std::fprintf(stderr, "real_orbits: %s\n", error.what());
    return 1;
}
