// The forces of the integration as the accelerations of the first-order
// correction: the satellite's state in the orbit's frame turned into the
// GCRS (r_G = M^T r), the environment (Moon, Sun, pole) at the force model's
// time t - t0 from its interpolated nodes, the acceleration of each part
// (PerturbingAcceleration with that part's forces alone, the parameter set
// to 1 for srp and drag) turned back by M.
#include "pramutik/perturbations/force_correction.hpp"

#include <cmath>
#include <string>

#include "pramutik/base/error.hpp"

namespace pramutik {

const char* ForceParameterName(ForceParameter p) {
    return p == ForceParameter::srpAreaMass ? "Cr A/m" : "Cd A/m";
}

namespace {

// The acceleration of one part's forces, in the orbit's frame.
AccelerationFunction PartAcceleration(const ForceModel& part, const ForceField& field, const Rotation& M,
                                      extended t0) {
    auto model = std::make_shared<const ForceModel>(part);
    auto shared = std::make_shared<const ForceField>(field);
    auto cache = std::make_shared<EnvironmentCache>();
    const Rotation Mt = Transpose(M);
    return [model, shared, cache, M, Mt, t0](extended t, const Vector3& r, const Vector3& v) {
        Environment env;
        EnvironmentAt(*model, *cache, t - t0, env);
        return Rotate(M, PerturbingAcceleration(*model, *shared, env, Rotate(Mt, r), Rotate(Mt, v)));
    };
}

// The parameters a correction can carry, in their order: each one's force
// and its coefficient in the force model.
struct ParameterForce {
    ForceParameter parameter;
    bool ForceSelection::*selected;
    extended ForceModel::*areaMass;
};

constexpr ParameterForce parameterForces[] = {
    {ForceParameter::srpAreaMass, &ForceSelection::srp, &ForceModel::srpAreaMass},
    {ForceParameter::dragAreaMass, &ForceSelection::drag, &ForceModel::dragAreaMass},
};

} // namespace

ForceCorrection MakeForceCorrection(const GravityModel& model, const StartState& start,
                                    const CorrectionSettings& settings, const CorrectedOrbit& orbit,
                                    const ForceModel& forces, long long frameMjdTT, extended frameSecondTT,
                                    extended tBegin, extended tEnd, const PerturbationSettings& panels) {
    const ForceSelection& f = forces.forces;
    if (!f.Any()) throw Error(ErrorCode::InvalidArgument, "the force correction was given no force");
    ForceCorrection c;
    c.toOrbitFrame = RotationToTrueOfDate(FrameKind::GCRF, frameMjdTT, frameSecondTT);
    ForceField field; // the tide's reference radius
    field.mu = model.mu;
    field.re = model.re;
    Perturbation p;
    ForceModel fixed = forces;
    fixed.forces.srp = fixed.forces.drag = false;
    if (fixed.forces.Any()) p.fixed = PartAcceleration(fixed, field, c.toOrbitFrame, start.t0);
    for (const ParameterForce& q : parameterForces) {
        if (!(f.*q.selected)) continue;
        // The parameter's force alone, per unit of its coefficient.
        ForceModel part = forces;
        part.forces = ForceSelection{};
        part.forces.*q.selected = true;
        part.*q.areaMass = 1;
        const extended value = forces.*q.areaMass;
        p.perUnit.push_back(PartAcceleration(part, field, c.toOrbitFrame, start.t0));
        p.typical.push_back(value != 0 ? value : 0.02L);
        c.parameters.push_back(q.parameter);
        c.values.push_back(value);
    }
    c.correction = MakePerturbationCorrection(model, start, settings, orbit, p, tBegin, tEnd, panels);
    return c;
}

void ForceCorrectionAt(const ForceCorrection& c, extended t, Vector3& dr, Vector3& dv) {
    PerturbationCorrectionAt(c.correction, c.values, t, dr, dv);
}

StateVector PerturbedStateAt(const CorrectedOrbit& orbit, const ForceCorrection& c, extended t) {
    StateVector x = StateAt(orbit, t);
    Vector3 dr, dv;
    ForceCorrectionAt(c, t, dr, dv);
    for (int k = 0; k < 3; ++k) {
        x.position[k] += dr[k];
        x.velocity[k] += dv[k];
    }
    return x;
}

void ForceParameterPartialAt(const ForceCorrection& c, std::size_t k, extended t, Vector3& dr, Vector3& dv) {
    if (k >= c.parameters.size())
        throw Error(ErrorCode::InvalidArgument, "the correction has no parameter " + std::to_string(k));
    PerturbationPartAt(c.correction, static_cast<int>(k) + 1, t, dr, dv);
}

ForceFitTerms FitTermsOf(const ForceCorrection& c, std::span<const extended> t,
                         std::span<const ForceParameter> estimated) {
    ForceFitTerms terms;
    std::vector<std::size_t> parts;
    for (ForceParameter p : estimated) {
        std::size_t k = 0;
        while (k < c.parameters.size() && c.parameters[k] != p) ++k;
        if (k == c.parameters.size())
            throw Error(ErrorCode::InvalidArgument, std::string("the correction does not carry ") +
                                                        ForceParameterName(p) + " (its force is not selected)");
        parts.push_back(k);
        terms.scales.push_back(c.values[k] != 0 ? std::fabs(c.values[k]) : 0.02L);
    }
    terms.fixed.resize(t.size());
    terms.columns.assign(parts.size(), std::vector<Vector3>(t.size()));
    for (std::size_t i = 0; i < t.size(); ++i) {
        Vector3 dv;
        ForceCorrectionAt(c, t[i], terms.fixed[i], dv);
        for (std::size_t j = 0; j < parts.size(); ++j) ForceParameterPartialAt(c, parts[j], t[i], terms.columns[j][i], dv);
    }
    return terms;
}

} // namespace pramutik
