#pragma once
// The integration program as a whole: options, model, initial state, the
// integration over all output steps, and the files.
#include <string>
#include <vector>

#include "pramutik/base/extended.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/integration/integration_options.hpp"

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

// Fills `options` from the arguments (without the program name): the grammar
// of tools/common/command_line.hpp, then the library's parser
// (ParseIntegrationOptions); false with a message.
bool ParseIntegrateCommandLine(const std::vector<std::string>& args, IntegrationOptions& options, std::string& message);

// The usage text of --help.
std::string HelpText();

} // namespace pramutik
