// The forces of the integration as the accelerations of the first-order
// correction: the satellite's state in the orbit's frame turned into the
// GCRS (r_G = M^T r), the environment (Moon, Sun, pole) at the force model's
// time t - t0 from its interpolated nodes, the acceleration of each part
// (PerturbingAcceleration with that part's forces alone, the parameter set
// to 1 for srp and drag) turned back by M.
//
// Applying the displacement. The correction is linear: delta x(t) is the
// tangent of the displaced orbit's family at the undisplaced state. A shift of
// phase along the track by s moves the true point along the (curved) orbit,
// while x + delta x stays on the tangent, s^2/(2 rho) outside it (rho the
// orbit's radius of curvature): 0.43 km after a drift of 78 km at 7,000 km,
// 0.016 km after 29 km at GPS height, where the displacement itself is right.
// So the displacement's along-track share, a time tau = (dr . v)/|v|^2, is
// taken as that time along the osculating Keplerian orbit of x, and the rest,
// dx - tau xdot (radial and cross-track, with the velocity change that is not
// the arc's), is added:
//     x' = x(tau) + dx - tau xdot,   xdot = (v, -mu r/r^3),
// equal to x + dx to first order. x(tau) = f r + g v, v(tau) = fdot r + gdot v
// with Lagrange's coefficients in the universal variable chi (Battin, An
// Introduction to the Mathematics and Methods of Astrodynamics, sec. 4.5;
// Curtis, Orbital Mechanics for Engineering Students, sec. 3.7): with
// alpha = 2/r0 - v0^2/mu, z = alpha chi^2 and Stumpff's C(z), S(z), chi solves
//     sqrt(mu) tau = (r0 . v0)/sqrt(mu) chi^2 C + (1 - alpha r0) chi^3 S + r0 chi
// (Newton's method from chi = sqrt(mu) tau / r0, two or three steps for the
// shifts of seconds to minutes met here), and
//     f = 1 - chi^2 C / r0,   g = tau - chi^3 S / sqrt(mu),
//     fdot = sqrt(mu) / (r r0) (z S - 1) chi,   gdot = 1 - chi^2 C / r.
#include "pramutik/perturbations/force_correction.hpp"

#include <cmath>
#include <string>

#include "pramutik/base/error.hpp"
#include "pramutik/base/vector3.hpp"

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
    c.mu = model.mu;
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

namespace {

// Stumpff's functions C(z) = (1 - cos sqrt z)/z and S(z) = (sqrt z - sin
// sqrt z)/sqrt(z)^3 from their series, summed until a term is below the
// rounding (entire functions; |z| stays small for the shifts applied here).
void Stumpff(extended z, extended& C, extended& S) {
    C = 0;
    S = 0;
    extended c = 0.5L, s = 1.0L / 6;
    for (int k = 0; k < 60; ++k) {
        C += c;
        S += s;
        if (std::fabs(c) < 1e-22L && std::fabs(s) < 1e-22L) break;
        c *= -z / ((2 * k + 3) * (2 * k + 4));
        s *= -z / ((2 * k + 4) * (2 * k + 5));
    }
}

// The state tau (s) later on the Keplerian orbit of (r, v).
StateVector KeplerShift(extended mu, const StateVector& x, extended tau) {
    const Vector3& r = x.position;
    const Vector3& v = x.velocity;
    const extended sqrtMu = std::sqrt(mu);
    const extended r0 = Norm(r);
    const extended sigma = Dot(r, v) / sqrtMu; // r0 vr0 / sqrt(mu)
    const extended alpha = 2 / r0 - Dot(v, v) / mu;
    extended chi = sqrtMu * tau / r0, C = 0.5L, S = 1.0L / 6;
    for (int k = 0; k < 12; ++k) {
        const extended z = alpha * chi * chi;
        Stumpff(z, C, S);
        const extended F = sigma * chi * chi * C + (1 - alpha * r0) * chi * chi * chi * S + r0 * chi - sqrtMu * tau;
        const extended dF = sigma * chi * (1 - z * S) + (1 - alpha * r0) * chi * chi * C + r0;
        const extended step = F / dF;
        chi -= step;
        if (std::fabs(step) <= 1e-19L * (std::fabs(chi) + r0 * 1e-10L)) break;
    }
    const extended z = alpha * chi * chi;
    Stumpff(z, C, S);
    const extended f = 1 - chi * chi * C / r0;
    const extended g = tau - chi * chi * chi * S / sqrtMu;
    StateVector y;
    for (int k = 0; k < 3; ++k) y.position[k] = f * r[k] + g * v[k];
    const extended rn = Norm(y.position);
    const extended fDot = sqrtMu / (rn * r0) * (z * S - 1) * chi;
    const extended gDot = 1 - chi * chi * C / rn;
    for (int k = 0; k < 3; ++k) y.velocity[k] = fDot * r[k] + gDot * v[k];
    return y;
}

} // namespace

StateVector DisplacedState(extended mu, const StateVector& x, const Vector3& dr, const Vector3& dv) {
    const Vector3& r = x.position;
    const extended tau = Dot(dr, x.velocity) / Dot(x.velocity, x.velocity);
    const extended u = mu / std::pow(Norm(r), 3);
    StateVector y = KeplerShift(mu, x, tau);
    for (int k = 0; k < 3; ++k) {
        y.position[k] += dr[k] - tau * x.velocity[k];
        y.velocity[k] += dv[k] + tau * u * r[k];
    }
    return y;
}

void PerturbState(const ForceCorrection& c, extended t, StateVector& x) {
    Vector3 dr, dv;
    ForceCorrectionAt(c, t, dr, dv);
    x = DisplacedState(c.mu, x, dr, dv);
}

StateVector PerturbedStateAt(const CorrectedOrbit& orbit, const ForceCorrection& c, extended t) {
    StateVector x = StateAt(orbit, t);
    PerturbState(c, t, x);
    return x;
}

void ForceParameterPartialAt(const ForceCorrection& c, std::size_t k, extended t, Vector3& dr, Vector3& dv) {
    if (k >= c.parameters.size())
        throw Error(ErrorCode::InvalidArgument, "the correction has no parameter " + std::to_string(k));
    PerturbationPartAt(c.correction, static_cast<int>(k) + 1, t, dr, dv);
}

ForceFitTerms FitTermsOf(const CorrectedOrbit& orbit, const ForceCorrection& c, std::span<const extended> t,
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
        const StateVector x = StateAt(orbit, t[i]);
        StateVector y = x;
        PerturbState(c, t[i], y);
        terms.fixed[i] = Difference(y.position, x.position);
        for (std::size_t j = 0; j < parts.size(); ++j) ForceParameterPartialAt(c, parts[j], t[i], terms.columns[j][i], dv);
    }
    return terms;
}

} // namespace pramutik
