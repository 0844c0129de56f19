#pragma once
// The integration program as a whole: options, model, initial state, the
// integration over all output steps, and the files.
#include <string>
#include <vector>

#include "pramutik/base/extended.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "tools/integrate/options.hpp"

namespace pramutik {

// Runs the program on the arguments (without the program name); returns the exit
// status: 0 done, 1 the run failed (model, orbit, integration, files, or the
// report on standard output could not be written), 2 a faulty command line,
// 128 + N when signal N (SIGINT, SIGTERM, SIGHUP) ended the integration: the
// results file then says in its last line that it is incomplete and the OEM is
// removed, as after a stopped integration. The handlers of those signals are
// replaced while the run lasts. Messages go to standard error, the help to
// standard output.
int RunIntegrateTool(const std::vector<std::string>& args);

// The osculating two-body orbit of a state must be bound and keep its pericentre
// above the reference radius re; false with the reason otherwise.
bool CheckInitialOrbit(extended mu, extended re, const Vector3& r, const Vector3& v,
                       std::string& message);

// Initial position and velocity of the options' initial state (Keplerian states
// and the catalogue in the model's mu and re); false with the reason when the
// orbit is refused.
bool MakeInitialState(const Options& options, const GravityModel& model, Vector3& r, Vector3& v,
                      std::string& description, std::string& message);

// The force field of the options (full, zonal or two-centre) from a model that
// the readers have filled as the field needs (the two-centre field c and sigma,
// the full field the coefficient table).
ForceField MakeField(const Options& options, const GravityModel& model);

} // namespace pramutik
