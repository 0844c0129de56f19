#pragma once
// Step-by-step integration of the satellite's motion in one force field with a
// controlled high-order stepper of Boost.Odeint, in extended precision.
// Thread safety: a Propagator belongs to one thread; propagators of several
// threads may share one ForceField.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <boost/numeric/odeint/stepper/bulirsch_stoer.hpp>
#include <boost/numeric/odeint/stepper/controlled_runge_kutta.hpp>
#include <boost/numeric/odeint/stepper/runge_kutta_fehlberg78.hpp>

#include "pramutik/base/extended.hpp"
#include "pramutik/integration/force_field.hpp"
#include "pramutik/integration/force_model.hpp"

namespace pramutik {

// x, y, z (km), vx, vy, vz (km/s), inertial.
using OrbitState = std::array<extended, 6>;

enum class IntegratorKind { Fehlberg78, BulirschStoer };

struct IntegrationSettings {
    IntegratorKind method = IntegratorKind::Fehlberg78;
    extended relTol = 1e-18L; // relative to |x| + |dt dx/dt| of each component
    extended absTol = 1e-18L; // km and km/s
    // The step size control has failed when a step falls below minStep or an
    // interval takes more attempts than attemptsBase + attemptsPerSecond |span|.
    extended minStep = 1e-6L; // s
    long attemptsBase = 10000;
    long attemptsPerSecond = 100;
};

// Why an interval was not finished; `time` is the time of the last good state.
struct PropagationFailure {
    bool failed = false;
    extended time = 0;
    std::string reason;
};

// The controlled steppers over the extended state.
using Fehlberg78Stepper = boost::numeric::odeint::controlled_runge_kutta<
    boost::numeric::odeint::runge_kutta_fehlberg78<OrbitState, extended, OrbitState, extended>>;
using BulirschStoerStepper =
    boost::numeric::odeint::bulirsch_stoer<OrbitState, extended, OrbitState, extended>;

// Integrator state carried from one output interval to the next: the steppers,
// the step size that the control suggested last, and counters.
struct Propagator {
    const ForceField* field = nullptr;
    // With a force model: the field turned with the Earth at the model's epoch
    // (t = tStart + tau s after it) and the forces it selects, in the GCRS;
    // without one, the field turning at its constant rate alone.
    const ForceModel* forces = nullptr;
    EnvironmentCache environment;
    IntegrationSettings settings;
    std::optional<Fehlberg78Stepper> fehlberg;
    std::optional<BulirschStoerStepper> bulirschStoer;
    extended step = 0; // s, signed; 0 until the first interval
    long accepted = 0;
    long evaluations = 0;
};

// The field (and the force model) must outlive the propagator.
void InitPropagator(Propagator& p, const ForceField& field, const IntegrationSettings& settings,
                    const ForceModel* forces = nullptr);

// Advances x from the time tStart by span seconds (either sign), with its own
// clock running from 0 to span so that tStart only enters the Earth's rotation
// angle at tStart. The satellite's distance is checked after every step against
// the field's reference radius. False, with the failure filled, when the
// trajectory falls below it, the state stops being finite, or the step size
// collapses.
bool AdvanceState(Propagator& p, extended tStart, extended span, OrbitState& x,
                  PropagationFailure& failure);

// A trajectory in memory: the state at the output time t[k], position r[k] (km)
// and velocity v[k] (km/s).
struct OutputRecords {
    std::vector<extended> t;
    std::vector<Vector3> r, v;
};

// Integrates x from t0 over `steps` output intervals of `step` seconds (either
// sign) with a fresh propagator of the given field and settings, the output
// times t0 + k step formed from the start and the step alone (never summed up),
// as integrate writes its records. Returned: the records from t0 up to the last
// state reached (steps + 1 of them when the integration ran through); false,
// with the failure filled, when AdvanceState stopped.
bool IntegrateOutputSteps(const ForceField& field, const IntegrationSettings& settings, const OrbitState& x0,
                          extended t0, extended step, long steps, OutputRecords& out, PropagationFailure& failure,
                          const ForceModel* forces = nullptr);

// Name of the method as it goes into the results file's preamble.
const char* IntegratorName(IntegratorKind kind);

} // namespace pramutik
