// Integration of one output interval.
//
// The equations of motion dr/dt = v, dv/dt = grad U(r, t) are integrated on a
// local clock tau that starts at 0 in every output interval: the times near 1e6 s
// of a week's run would otherwise be rounded into every step's stage times, and
// the Earth's rotation angle is formed once per interval from the interval's
// start time. What is left of an interval is cut into equal steps no longer than
// the one the control proposes, the last ending exactly on the interval's end;
// the proposal is carried into the next interval.
// Making a stepper copies its scratch states before their first use, which the
// optimiser reports as a use of uninitialised values inside Boost.Odeint.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "pramutik/integration/propagation.hpp"

#include <cmath>
#include <cstdio>

#include "pramutik/base/error.hpp"

namespace pramutik {

namespace {

namespace odeint = boost::numeric::odeint;

struct EquationsOfMotion {
    const ForceField* field;
    extended thetaStart; // rad, Earth rotation angle at tau = 0
    long* evaluations;
    const ForceModel* forces; // none: the field at its constant rate
    EnvironmentCache* environment;
    extended tStart;

    void operator()(const OrbitState& x, OrbitState& dxdt, extended tau) const {
        Vector3 a;
        if (forces == nullptr) {
            const extended theta = thetaStart + field->omega * tau;
            a = Acceleration(*field, theta, Vector3{x[0], x[1], x[2]});
        } else {
            Environment env;
            EnvironmentAt(*forces, *environment, tStart + tau, env);
            a = ModelAcceleration(*forces, *field, env, Vector3{x[0], x[1], x[2]}, Vector3{x[3], x[4], x[5]});
        }
        dxdt = OrbitState{x[3], x[4], x[5], a[0], a[1], a[2]};
        ++*evaluations;
    }
};

bool Finite(const OrbitState& x) {
    for (extended v : x)
        if (!std::isfinite(v)) return false;
    return true;
}

extended Radius(const OrbitState& x) { return std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]); }

std::string FormatTime(extended t) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6Lf", t);
    return text;
}

template <class Stepper>
bool AdvanceWith(Stepper& stepper, Propagator& p, extended tStart, extended span, OrbitState& x,
                 PropagationFailure& failure) {
    const EquationsOfMotion system{p.field, RotationAngleAt(*p.field, tStart), &p.evaluations, p.forces,
                                   &p.environment, tStart};
    extended tau = 0;
    long attempts = 0;
    const long maxAttempts =
        p.settings.attemptsBase + static_cast<long>(static_cast<extended>(p.settings.attemptsPerSecond) * std::fabs(span));
    while (span > 0 ? tau < span : tau > span) {
        // The rest of the interval in equal steps no longer than the proposed one,
        // so that no short step is left over at the end.
        const extended remaining = span - tau;
        const extended pieces = std::ceil(std::fabs(remaining) / std::fabs(p.step));
        const bool last = pieces <= 1;
        extended dt = last ? remaining : remaining / pieces;
        odeint::controlled_step_result result;
        try {
            result = stepper.try_step(system, x, tau, dt);
        } catch (const Error& error) { // a force outside its model's domain (drag below 100 km)
            failure = {true, tStart + tau, error.message()};
            return false;
        }
        if (result == odeint::success) {
            ++p.accepted;
            if (last)
                tau = span; // exactly on the interval's end
            else
                p.step = dt;
            if (!Finite(x)) {
                failure = {true, tStart + tau, "the state is no longer finite"};
                return false;
            }
            if (Radius(x) < p.field->re) {
                failure = {true, tStart + tau,
                           "the satellite fell below the reference radius (r = " +
                               FormatTime(Radius(x)) + " km)"};
                return false;
            }
        } else {
            p.step = dt;
        }
        if (++attempts > maxAttempts || std::fabs(p.step) < p.settings.minStep || !std::isfinite(p.step)) {
            failure = {true, tStart + tau,
                       "the step size control failed (step " + FormatTime(p.step) +
                           " s); the tolerances may be too small for extended precision"};
            return false;
        }
    }
    return true;
}

} // namespace

void InitPropagator(Propagator& p, const ForceField& field, const IntegrationSettings& settings,
                    const ForceModel* forces) {
    p.field = &field;
    p.forces = forces;
    p.environment = EnvironmentCache{};
    p.settings = settings;
    using Checker = Fehlberg78Stepper::error_checker_type;
    p.fehlberg.emplace(Checker(settings.absTol, settings.relTol, 1.0L, 1.0L));
    p.bulirschStoer.emplace(settings.absTol, settings.relTol, 1.0L, 1.0L);
    p.step = 0;
    p.accepted = 0;
    p.evaluations = 0;
}

bool AdvanceState(Propagator& p, extended tStart, extended span, OrbitState& x,
                  PropagationFailure& failure) {
    failure = PropagationFailure{};
    if (span == 0) return true;
    // A first step of 1 s, or the last step size turned to the new direction.
    if (p.step == 0) p.step = std::fabs(span) < 1.0L ? span : std::copysign(1.0L, span);
    if ((p.step > 0) != (span > 0)) {
        p.step = -p.step;
        p.bulirschStoer->reset();
    }
    if (p.settings.method == IntegratorKind::BulirschStoer)
        return AdvanceWith(*p.bulirschStoer, p, tStart, span, x, failure);
    return AdvanceWith(*p.fehlberg, p, tStart, span, x, failure);
}

bool IntegrateOutputSteps(const ForceField& field, const IntegrationSettings& settings, const OrbitState& x0,
                          extended t0, extended step, long steps, OutputRecords& out, PropagationFailure& failure,
                          const ForceModel* forces) {
    Propagator p;
    InitPropagator(p, field, settings, forces);
    OrbitState x = x0;
    failure = PropagationFailure{};
    out = {};
    const std::size_t records = steps < 0 ? 0 : static_cast<std::size_t>(steps) + 1;
    out.t.reserve(records);
    out.r.reserve(records);
    out.v.reserve(records);
    for (long k = 0;; ++k) {
        const extended t = t0 + static_cast<extended>(k) * step;
        out.t.push_back(t);
        out.r.push_back({x[0], x[1], x[2]});
        out.v.push_back({x[3], x[4], x[5]});
        if (k >= steps) return true;
        const extended tNext = t0 + static_cast<extended>(k + 1) * step;
        if (!AdvanceState(p, t, tNext - t, x, failure)) return false;
    }
}

const char* IntegratorName(IntegratorKind kind) {
    return kind == IntegratorKind::BulirschStoer
               ? "Boost.Odeint bulirsch_stoer (controlled extrapolation)"
               : "Boost.Odeint runge_kutta_fehlberg78 (order 8, controlled by its order-7 error estimate)";
}

} // namespace pramutik
