#pragma once
// An orbit through a start state, as a function of time: what the fit moves
// and the comparisons evaluate, whatever the corrections of the orbit.
#include <functional>

#include "pramutik/base/extended.hpp"

namespace pramutik {

// A start state: position (km) and velocity (km/s) at time t0 (s).
struct StartState {
    extended t0 = 0;
    Vector3 r{};
    Vector3 v{};
};

// The position (km) of a built orbit at time t (s). Must be safe to call from
// several threads at once.
using PositionFunction = std::function<Vector3(extended t)>;

// Builds the orbit through a start state. Throws pramutik::Error when the state
// is outside the orbit's domain.
using OrbitBuilder = std::function<PositionFunction(const StartState& start)>;

} // namespace pramutik
