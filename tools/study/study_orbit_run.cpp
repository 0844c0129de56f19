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

namespace pramutik {

StudyContext MakeStudyContext(const IntegrationOptions& integration, extended fitDays, const CorrectionSettings& corrections,
                              Precision precision) {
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
    // The theory's own domain, before the integration; its tesseral set-up
    // serves every orbit of this one's fit.
    std::shared_ptr<const TesseralCorrection> kept;
    try {
        kept = FirstTesseralCorrection(*context.model, context.theory, {o.startTime, r0, v0});
    } catch (const Error& e) {
        out.status = DomainStatusOf(ErrorCodeName(e.code()));
        out.reason = e.message();
        return out;
    }

    OutputRecords trajectory;
    PropagationFailure failure;
    if (!IntegrateOutputSteps(context.field, o.integration, {r0[0], r0[1], r0[2], v0[0], v0[1], v0[2]}, o.startTime,
                              o.step, context.steps, trajectory, failure)) {
        out.status = StatusIntegrationFailed;
        out.reason = "the integration stopped at t = " + ShowReal(failure.time) + " s: " + failure.reason;
        return out;
    }
    const std::vector<extended>& t = trajectory.t;
    const std::vector<Vector3>&r = trajectory.r, &v = trajectory.v;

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
