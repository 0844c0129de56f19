// One orbit of a study: integrate output step by output step as integrate does
// (the same propagator, the same output times k * step), keep the trajectory
// in memory, and compare with the intermediate orbit as compare does.
#include "tools/study/study_orbit_run.hpp"

#include <cctype>
#include <memory>

#include "pramutik/base/error.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/model/two_centre.hpp"
#include "pramutik/corrections/corrected_orbit.hpp"
#include "pramutik/fit/orbit_constants.hpp"
#include "pramutik/model/two_centre_model.hpp"
#include "pramutik/integration/integration_options.hpp"
#include "pramutik/integration/propagation.hpp"
#include "pramutik/earth/eop_table.hpp"
#include "pramutik/earth/time_frames.hpp"

namespace pramutik {

StudyContext MakeStudyContext(const IntegrationOptions& integration, extended fitDays, const CorrectionSettings& corrections,
                              Precision precision, const ForceParameters& forces) {
    StudyContext c;
    c.integration = integration;
    c.fitDays = fitDays;
    c.steps = OutputSteps(integration);
    const std::string& file = integration.modelFile;
    // compare's reader: an empty or foreign model file is refused by its name.
    const std::shared_ptr<GravityModel> model = std::make_shared<GravityModel>(ReadTwoCentreModel(file));
    if (integration.field == FieldKind::Full) ReadTesseralHarmonics(file, *model);
    // The Keplerian states of the study are those of the batch program, in the
    // model's constants.
    c.mu = model->mu;
    c.re = model->re;
    c.field = MakeField(integration, *model);
    char setup[256];
    const char* field = integration.field == FieldKind::Full    ? "full"
                        : integration.field == FieldKind::Zonal ? "zonal"
                                                                : "two-centre";
    std::snprintf(setup, sizeof setup, "%s %dx%d; %.10Lg d; step %.10Lg s; tol %.3Lg/%.3Lg; fit %.10Lg d; %s%s", field,
                  integration.field == FieldKind::TwoCentre ? 0 : integration.degree,
                  integration.field == FieldKind::Full ? integration.order : 0, integration.days, integration.step,
                  integration.integration.relTol, integration.integration.absTol, fitDays,
                  corrections.corrections == Corrections::zonalTesseral ? "zonal and tesseral corrections"
                  : corrections.corrections == Corrections::zonal         ? "zonal correction"
                                                                          : "no correction",
                  integration.greenwichDeg != 0 ? ("; greenwich " + ShowReal(integration.greenwichDeg)).c_str() : "");
    c.setup = setup;
    // Every orbit runs on one thread, its corrections' set-up too.
    c.model = model;
    TheorySettings& s = c.theory;
    s = TheorySettingsOf(corrections);
    s.residualPrecision = precision;
    s.threads = 1;
    s.greenwichDeg = integration.greenwichDeg; // integrate's Earth: this angle at t = 0
    s.greenwichTime = 0;
    if (integration.realEpoch) {
        // integrate's real epoch: its forces, and the theory's epoch and Earth
        // orientation at the first record, the one table of both.
        c.realEpoch = true;
        s.forces = forces;
        s.forces.forces = integration.forces;
        if (!integration.eopFile.empty()) s.forces.eop = std::make_shared<const EopTable>(ReadEopTable(integration.eopFile));
        std::string message;
        CalendarTime tt;
        extended ttMinusUtc = 0;
        if (!EpochInTT(integration, tt, ttMinusUtc, message) ||
            !MakeForceModel(integration, s.forces.eop, c.forces, message))
            throw Error(ErrorCode::InvalidArgument, message);
        const CalendarTime first = TTDay(tt.mjd, tt.second + integration.startTime);
        SetStartEpoch(first, integration.startTime, s);
        c.toTrueOfDate = RotationToTrueOfDate(FrameKind::GCRF, first.mjd, first.second);
        const std::string names = ForceNames(s.forces.forces);
        char text[200];
        std::snprintf(text, sizeof text, "; epoch %s %s%s; forces %s", integration.epoch.c_str(),
                      integration.timeScale.c_str(), integration.eopFile.empty() ? "" : " with EOP",
                      names.empty() ? "none" : names.c_str());
        c.setup += text;
        if (s.forces.forces.srp) {
            std::snprintf(text, sizeof text, " Cr A/m %.10Lg", s.forces.crAm);
            c.setup += text;
        }
        if (s.forces.forces.drag) {
            std::snprintf(text, sizeof text, " Cd A/m %.10Lg density x %.10Lg bulge %d", s.forces.cdAm,
                          s.forces.atmosphere.densityScale, s.forces.atmosphere.exponent);
            c.setup += text;
        }
    }
    CheckTheorySettings(*model, s); // refuses corrections outside their domain
    return c;
}

std::string DomainStatusOf(const char* errorCodeName) {
    std::string s;
    for (const char* p = errorCodeName; *p; ++p) {
        if (std::isupper(static_cast<unsigned char>(*p)) && !s.empty()) s += '-';
        s += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    }
    return s;
}

namespace {

OrbitOutcome IntegrateAndCompare(const StudyContext& context, const StudyOrbit& orbit) {
    OrbitOutcome out;
    out.orbit = orbit;
    const DomainVerdict verdict = CheckStudyDomain(orbit, context.mu, context.re);
    if (!verdict.status.empty()) {
        out.status = verdict.status;
        out.reason = verdict.reason;
        return out;
    }
    Vector3 r0, v0;
    StartStateOf(orbit, context.mu, r0, v0);
    const IntegrationOptions& o = context.integration;
    // With a real epoch the states integrated are in the GCRS; the theory's
    // are in the true equator and equinox of the first record's epoch.
    auto theoryFrame = [&](const Vector3& x) { return context.realEpoch ? Rotate(context.toTrueOfDate, x) : x; };
    // The theory's own domain, before the integration; its tesseral set-up
    // serves every orbit of this one's fit.
    std::shared_ptr<const TesseralCorrection> kept;
    try {
        kept = FirstTesseralCorrection(*context.model, context.theory, {o.startTime, theoryFrame(r0), theoryFrame(v0)});
    } catch (const Error& e) {
        out.status = DomainStatusOf(ErrorCodeName(e.code()));
        out.reason = e.message();
        return out;
    }

    OutputRecords trajectory;
    PropagationFailure failure;
    if (!IntegrateOutputSteps(context.field, o.integration, {r0[0], r0[1], r0[2], v0[0], v0[1], v0[2]}, o.startTime,
                              o.step, context.steps, trajectory, failure,
                              context.realEpoch ? &context.forces : nullptr)) {
        out.status = StatusIntegrationFailed;
        out.reason = "the integration stopped at t = " + ShowReal(failure.time) + " s: " + failure.reason;
        return out;
    }
    const std::vector<extended>& t = trajectory.t;
    std::vector<Vector3>&r = trajectory.r, &v = trajectory.v;
    if (context.realEpoch)
        for (std::size_t k = 0; k < t.size(); ++k) {
            r[k] = theoryFrame(r[k]);
            v[k] = theoryFrame(v[k]);
        }

    try {
        const Comparison c = CompareTheory(*context.model, context.theory, t, r, v, context.fitDays, kept);
        out.first = c.daysFromFirst;
        out.fitted = c.daysFitted;
        out.fitIterations = c.fit.iterations;
        out.fitRms = c.fit.rms;
        out.status = c.fit.converged() ? StatusDone : StatusFitFailed;
        if (!c.fit.converged())
            out.reason = std::string("the fit did not converge (") + FitStatusName(c.fit.status) + "): " + c.fit.failure;
    } catch (const Error& e) {
        out.status = DomainStatusOf(ErrorCodeName(e.code()));
        out.reason = e.message();
    }
    return out;
}

} // namespace

OrbitOutcome RunStudyOrbit(const StudyContext& context, const StudyOrbit& orbit) {
    try {
        return IntegrateAndCompare(context, orbit);
    } catch (const std::exception& e) {
        // Anything else (memory, the stepper) is this orbit's failure alone.
        OrbitOutcome out;
        out.orbit = orbit;
        out.status = StatusFailed;
        out.reason = e.what();
        return out;
    }
}

} // namespace pramutik
