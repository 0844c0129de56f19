#pragma once
// The fixed sequence of one run after the generator has been seeded: protocol,
// model, the three experiments, protocol closed, all on the one run state that
// the caller made and seeded. Returns the exit status (0).

namespace pramutik {

struct RunState;

int RunAfterSeeding(RunState& run);

} // namespace pramutik
