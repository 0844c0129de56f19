// The accuracy catalogue: the reader, one orbit's trajectories and
// comparisons, the report and its figure.
//
// Each orbit goes the way a user's does: integrate's field, initial state and
// propagator write the trajectory into memory record by record (as the
// results file would hold it, at full precision), and compare's library
// builds the orbits (CorrectedOrbitBuilder, pramutik/corrections/corrected_orbit.hpp,
// with its set-up threads set) and compares them
// (CompareWithOrbit: from the first state, then the fit of the start's six
// parameters to every record of the span). The Greenwich angle at the first
// record is the one compare reads from integrate's "force model:" line:
// 0 at t = 0 plus the Earth's rate times t0.
//
// A start at the eccentricity minimum: the osculating e of a near-circular
// LEO is the mean e plus J2's short-period terms (some 1e-3 at 400 km), so it
// passes close to 0 within days. The pre-run's record of least e is refined
// by stepping from the record before it to the one after at 0.05 s; the
// eccentricity vector turns at about n e_sp (1e-6 /s), so the refined minimum
// lies within 1e-7 of the true one along the pre-run's curve.
#include "bench/accuracy/accuracy_catalogue.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <sstream>

#include "pramutik/base/error.hpp"
#include "pramutik/base/number_text.hpp"
#include "pramutik/corrections/corrected_orbit.hpp"
#include "pramutik/fit/orbit_constants.hpp"
#include "pramutik/model/two_centre_model.hpp"
#include "pramutik/corrections/corrected_orbit.hpp"
#include "pramutik/report/report.hpp"
#include "pramutik/fit/residuals.hpp"
#include "pramutik/integration/force_field.hpp"
#include "pramutik/integration/integration_options.hpp"
#include "pramutik/integration/propagation.hpp"
#include "pramutik/orbit/kepler.hpp"

namespace pramutik {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

bool NameCharacters(const std::string& s) {
    if (s.empty()) return false;
    for (char ch : s)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '.' || ch == '_' || ch == '+' || ch == '-'))
            return false;
    return true;
}

// A trajectory in memory, record k at t0 + k step.
using Track = OutputRecords;

// Integrates from (r, v) at t0 over `steps` output steps of `step` seconds, as
// integrate's main loop does; false with the reason when the propagator stops.
bool Integrate(const ForceField& field, const Vector3& r, const Vector3& v, extended t0, extended step, long steps,
               Track& out, std::string& why) {
    PropagationFailure failure;
    if (IntegrateOutputSteps(field, IntegrationSettings{}, {r[0], r[1], r[2], v[0], v[1], v[2]}, t0, step, steps, out,
                             failure))
        return true;
    why = "the integration stopped at t = " + ShowReal(failure.time) + " s: " + failure.reason;
    return false;
}

// The eccentricity vector ((v^2 - mu/r) r - (r.v) v) / mu of a state.
Vector3 EccentricityVector(extended mu, const Vector3& r, const Vector3& v) {
    const extended rr = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    const extended v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const extended rv = r[0] * v[0] + r[1] * v[1] + r[2] * v[2];
    Vector3 e;
    for (int j = 0; j < 3; ++j) e[j] = ((v2 - mu / rr) * r[j] - rv * v[j]) / mu;
    return e;
}

// The state of least osculating e of a pre-run of `days` from (r, v) at t = 0,
// in place of (r, v), t.
bool EccentricityMinimum(const ForceField& field, extended mu, extended days, Vector3& r, Vector3& v, extended& t,
                         const CatalogueSettings& s, std::string& why) {
    Track pre;
    const long steps = std::lround(days * 86400.0L / s.preRunStep);
    if (!Integrate(field, r, v, 0, s.preRunStep, steps, pre, why)) return false;
    std::size_t best = 0;
    extended least = OsculatingEccentricity(mu, pre.r[0], pre.v[0]);
    for (std::size_t k = 1; k < pre.t.size(); ++k) {
        const extended e = OsculatingEccentricity(mu, pre.r[k], pre.v[k]);
        if (e < least) least = e, best = k;
    }
    // Between the neighbours of that record, every 0.05 s.
    const std::size_t from = best > 0 ? best - 1 : 0;
    const extended fine = 0.05L;
    const long fineSteps = std::lround((pre.t[std::min(best + 1, pre.t.size() - 1)] - pre.t[from]) / fine);
    Track near;
    if (!Integrate(field, pre.r[from], pre.v[from], pre.t[from], fine, fineSteps, near, why)) return false;
    std::size_t k0 = 0;
    least = OsculatingEccentricity(mu, near.r[0], near.v[0]);
    for (std::size_t k = 1; k < near.t.size(); ++k) {
        const extended e = OsculatingEccentricity(mu, near.r[k], near.v[k]);
        if (e < least) least = e, k0 = k;
    }
    r = near.r[k0];
    v = near.v[k0];
    t = near.t[k0];
    return true;
}

// An 'emin:E' start: the Keplerian start's eccentricity vector moved until the
// least osculating e of the first hours is E; (r, v), t that state.
bool TunedEccentricityMinimum(const ForceField& field, const GravityModel& model, const CatalogueOrbit& o,
                              Vector3& r, Vector3& v, extended& t, const CatalogueSettings& s, std::string& why) {
    const extended rad = std::numbers::pi_v<extended> / 180;
    const extended node = o.angles[0] * rad, inc = o.iDeg * rad;
    // The start's (k, h) = e (cos w, sin w) from the node line, and the mean argument of latitude w + M.
    extended k = o.e * std::cos(o.angles[1] * rad), h = o.e * std::sin(o.angles[1] * rad);
    const extended latitude = (o.angles[1] + o.angles[2]) * rad;
    const Vector3 nodeLine = {std::cos(node), std::sin(node), 0};
    const Vector3 across = {-std::cos(inc) * std::sin(node), std::cos(inc) * std::cos(node), std::sin(inc)};
    for (int trial = 0; trial < 8; ++trial) {
        const extended e = std::hypot(k, h), w = std::atan2(h, k);
        KeplerToState(model.mu, {o.a, e, o.iDeg}, {o.angles[0], w / rad, (latitude - w) / rad}, r, v);
        if (!EccentricityMinimum(field, model.mu, s.tuningHours / 24, r, v, t, s, why)) return false;
        const Vector3 least = EccentricityVector(model.mu, r, v);
        const extended size = std::sqrt(least[0] * least[0] + least[1] * least[1] + least[2] * least[2]);
        if (size <= 1.5L * o.eccentricityTarget && size >= o.eccentricityTarget / 1.5L) return true;
        const extended scale = 1 - o.eccentricityTarget / size;
        k -= scale * (least[0] * nodeLine[0] + least[1] * nodeLine[1] + least[2] * nodeLine[2]);
        h -= scale * (least[0] * across[0] + least[1] * across[1] + least[2] * across[2]);
    }
    why = "the least osculating e does not come within a factor 1.5 of " + ShowReal(o.eccentricityTarget) +
          " in 8 trials";
    return false;
}

extended MaxDr(const std::vector<RtnResidual>& residuals) {
    extended m = 0;
    for (const RtnResidual& x : residuals) m = std::max(m, x.dr);
    return m;
}

RunFigures CompareRun(const OrbitBuilder& build, const Track& tr, const CatalogueSettings& s) {
    RunFigures f;
    try {
        if (s.fit) {
            ComparisonSettings cs;
            cs.fit.threads = s.fitThreads;
            const Comparison c = CompareWithOrbit(build, tr.t, tr.r, tr.v, cs);
            f.first = MaxDr(c.fromFirst);
            f.converged = c.fit.converged();
            f.failure = c.fit.failure;
            f.iterations = c.fit.iterations;
            f.rms = c.fit.converged() ? c.fit.rms : (c.fit.history.empty() ? 0 : c.fit.history.back().rms);
            if (f.converged) f.fitted = MaxDr(c.fitted);
        } else {
            f.first = MaxDr(ResidualsAlong(build({tr.t[0], tr.r[0], tr.v[0]}), tr.t, tr.r, tr.v, s.fitThreads));
        }
        f.done = true;
    } catch (const Error& e) {
        f.error = std::string(ErrorCodeName(e.code())) + ": " + e.message();
    }
    return f;
}

} // namespace

extended OsculatingEccentricity(extended mu, const Vector3& r, const Vector3& v) {
    const Vector3 e = EccentricityVector(mu, r, v);
    return std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
}

std::vector<CatalogueOrbit> ParseCatalogue(const std::string& text, const std::string& file) {
    std::vector<CatalogueOrbit> orbits;
    std::istringstream in(text);
    std::string lineText;
    int line = 0;
    while (std::getline(in, lineText)) {
        ++line;
        if (const std::size_t hash = lineText.find('#'); hash != std::string::npos) lineText.erase(hash);
        std::istringstream words(lineText);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        auto bad = [&](const std::string& why) { return Error(ErrorCode::MalformedFile, why, file, line); };
        if (w.size() != 10)
            throw bad("an orbit needs 10 fields (name class a e i node peri mean step start), not " +
                      std::to_string(w.size()));
        CatalogueOrbit o;
        o.line = line;
        o.name = w[0];
        o.orbitClass = w[1];
        if (!NameCharacters(o.name) || !NameCharacters(o.orbitClass))
            throw bad("a name or class of the characters A-Z a-z 0-9 . _ + - only: '" + w[0] + "' '" + w[1] + "'");
        for (const CatalogueOrbit& other : orbits)
            if (other.name == o.name) throw bad("the name " + o.name + " is given twice (line " + std::to_string(other.line) + ")");
        if (w[2].size() == 2 && w[2][0] == 'T') {
            o.testOrbit = w[2][1] - '0';
            if (o.testOrbit < 1 || o.testOrbit > 6) throw bad("no test orbit " + w[2] + " (T1..T6)");
            if (w[3] != "-" || w[4] != "-") throw bad("a test orbit takes its e and i from the catalogue: give '-'");
        } else {
            if (!ReadNumber(w[2], o.a) || !(o.a > 0)) throw bad("a semi-major axis in km, not '" + w[2] + "'");
            if (!ReadNumber(w[3], o.e) || !(o.e >= 0 && o.e < 0.94L)) throw bad("an eccentricity from 0 to 0.94, not '" + w[3] + "'");
            if (!ReadNumber(w[4], o.iDeg) || !(o.iDeg >= 0 && o.iDeg <= 180)) throw bad("an inclination from 0 to 180 deg, not '" + w[4] + "'");
        }
        for (int k = 0; k < 3; ++k)
            if (!ReadNumber(w[5 + k], o.angles[k])) throw bad("an angle in degrees, not '" + w[5 + k] + "'");
        if (!ReadNumber(w[8], o.step) || !(o.step >= 1 && o.step <= 3600)) throw bad("an output step from 1 to 3600 s, not '" + w[8] + "'");
        if (w[9] == "emin") {
            o.eccentricityMinimum = true;
        } else if (w[9].rfind("emin:", 0) == 0) {
            o.eccentricityMinimum = true;
            if (!ReadNumber(w[9].substr(5), o.eccentricityTarget) || !(o.eccentricityTarget >= 1e-8L && o.eccentricityTarget <= 1e-3L))
                throw bad("the least eccentricity of 'emin:E' from 1e-8 to 1e-3, not '" + w[9] + "'");
            if (o.testOrbit > 0) throw bad("a test orbit keeps its own eccentricity: 'emin:E' needs given elements");
        } else if (w[9] != "first") {
            throw bad("the start is 'first', 'emin' or 'emin:E', not '" + w[9] + "'");
        }
        orbits.push_back(o);
    }
    if (orbits.empty()) throw Error(ErrorCode::MalformedFile, "the catalogue holds no orbit", file);
    return orbits;
}

std::vector<CatalogueOrbit> ReadCatalogue(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Error(ErrorCode::FileNotOpened, "cannot open the catalogue", file, 0, errno);
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw Error(ErrorCode::FileNotRead, "cannot read the catalogue", file, 0, errno);
    return ParseCatalogue(text.str(), file);
}

OrbitFigures RunCatalogueOrbit(const GravityModel& model, const CatalogueOrbit& orbit, const CatalogueSettings& s) {
    const auto started = Clock::now();
    OrbitFigures f;
    f.orbit = orbit;
    try {
        IntegrationOptions o;
        if (orbit.testOrbit > 0) {
            o.initial = InitialStateKind::TestOrbit;
            o.testOrbit = orbit.testOrbit;
            for (int k = 0; k < 3; ++k) o.angles[k] = orbit.angles[k];
        } else {
            o.initial = InitialStateKind::Kepler;
            o.kepler[0] = orbit.a;
            o.kepler[1] = orbit.e;
            o.kepler[2] = orbit.iDeg;
            for (int k = 0; k < 3; ++k) o.kepler[3 + k] = orbit.angles[k];
        }
        Vector3 r, v;
        std::string description, why;
        if (!MakeInitialState(o, model, r, v, description, why)) {
            f.error = "initial state refused: " + why;
            return f;
        }
        const auto full = std::make_unique<ForceField>(MakeFullField(model, MaxDegree, MaxDegree, EarthRotationRate, 0));
        extended t0 = 0;
        const auto integrating = Clock::now();
        if (orbit.eccentricityTarget > 0 ? !TunedEccentricityMinimum(*full, model, orbit, r, v, t0, s, why)
            : orbit.eccentricityMinimum      ? !EccentricityMinimum(*full, model.mu, s.preRunDays, r, v, t0, s, why)
                                             : false) {
            f.error = "pre-run: " + why;
            return f;
        }
        const long steps = std::lround(s.days * 86400.0L / orbit.step);
        Track tr, zonalTr;
        if (!Integrate(*full, r, v, t0, orbit.step, steps, tr, why)) {
            f.error = "full field: " + why;
            return f;
        }
        if (s.zonalField) {
            const auto zonalField = std::make_unique<ForceField>(MakeZonalField(model, MaxDegree));
            if (!Integrate(*zonalField, r, v, t0, orbit.step, steps, zonalTr, why)) {
                f.error = "zonal field: " + why;
                return f;
            }
        }
        f.integrationSeconds = SecondsSince(integrating);
        f.records = tr.t.size();
        f.startTime = t0;
        f.r0 = r;
        f.v0 = v;

        // Osculating elements of the start.
        const extended rr = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        const extended v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        f.a = 1 / (2 / rr - v2 / model.mu);
        f.e = OsculatingEccentricity(model.mu, r, v);
        const extended hz = r[0] * v[1] - r[1] * v[0];
        const extended hx = r[1] * v[2] - r[2] * v[1], hy = r[2] * v[0] - r[0] * v[2];
        f.iDeg = std::atan2(std::hypot(hx, hy), hz) * 180 / std::numbers::pi_v<extended>;
        f.pericentreHeight = f.a * (1 - f.e) - model.re;
        f.periodHours = 2 * std::numbers::pi_v<extended> * std::sqrt(f.a * f.a * f.a / model.mu) / 3600;

        // The builders as compare selects them.
        CorrectionSettings plainChoice, zonalChoice, tesseralChoice;
        zonalChoice.corrections = Corrections::zonal;
        tesseralChoice.corrections = Corrections::zonalTesseral;
        const extended deg = 180 / std::numbers::pi_v<extended>;
        tesseralChoice.greenwichDeg = std::fmod(EarthRotationRate * t0 * deg, 360.0L);
        tesseralChoice.greenwichTime = t0;
        tesseralChoice.threads = static_cast<int>(s.fitThreads);
        const OrbitBuilder plain = CorrectedOrbitBuilder(model, plainChoice);
        const OrbitBuilder zonal = CorrectedOrbitBuilder(model, zonalChoice);
        const OrbitBuilder tesseral = CorrectedOrbitBuilder(model, tesseralChoice);

        // Set-up and cost per state of the corrected orbits at the first state.
        const StartState first{t0, r, v};
        try {
            auto at = Clock::now();
            (void)zonal(first);
            f.zonalSetupSeconds = SecondsSince(at);
            at = Clock::now();
            const PositionFunction corrected = tesseral(first);
            f.setupSeconds = SecondsSince(at);
            at = Clock::now();
            Vector3 sum{};
            for (extended t : tr.t) {
                const Vector3 p = corrected(t);
                for (int j = 0; j < 3; ++j) sum[j] += p[j];
            }
            f.microsecondsPerState = SecondsSince(at) * 1e6 / static_cast<double>(tr.t.size());
            volatile extended kept = sum[0] + sum[1] + sum[2]; // the positions are used
            (void)kept;
        } catch (const Error&) {
            // The comparisons below name the error.
        }

        f.plain = CompareRun(plain, tr, s);
        f.zonal = CompareRun(zonal, tr, s);
        f.tesseral = CompareRun(tesseral, tr, s);
        if (s.zonalField) {
            CatalogueSettings noFit = s;
            noFit.fit = false;
            f.zonalFieldPlain = CompareRun(plain, zonalTr, noFit);
            f.zonalFieldZonal = CompareRun(zonal, zonalTr, s);
        }
    } catch (const std::exception& e) {
        f.error = e.what();
    }
    f.seconds = SecondsSince(started);
    return f;
}

} // namespace pramutik
