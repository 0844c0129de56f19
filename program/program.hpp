#pragma once
// The fixed sequence of one run after the generator has been seeded: protocol,
// model, the three experiments, protocol closed. Returns the exit status (0).

namespace pramutik {

int RunAfterSeeding();

} // namespace pramutik
