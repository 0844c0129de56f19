// The run: protocol, gravity model and the three experiments in a fixed order,
// each step finished before the next begins.
#include "program/program.hpp"

#include "program/experiments.hpp"
#include "program/model_report.hpp"
#include "program/run_model.hpp"
#include "program/run_state.hpp"
#include "program/run_time_stop.hpp"
#include "program/text_output.hpp"

namespace pramutik {

namespace {

const char* const ProtocolName = "pramutik.prt";
const char* const ModelName = "jgm3.dat";
const char* const ResultsName = "pramutik.rgp";

void WriteProtocolLine(TextSink& protocol, const char* text) {
    WriteText(protocol, text);
    WriteLineEnd(protocol);
}

void RunSteps(RunState& run) {
    OpenProtocol(run.protocol, ProtocolName);

    ReadRunModel(run, ModelName);
    WriteModelReport(run.protocol, run.console, ModelName, run.gravityModel);

    WriteLineEnd(run.protocol);
    WriteProtocolLine(run.protocol, "  from Eiler elements to DesCart coordinates");
    WriteProtocolLine(run.protocol, "  and at the same moment");
    WriteProtocolLine(run.protocol, "  from DesCart coordinates to Eiler elements");
    RoundTripExperiment(run);

    WriteLineEnd(run.protocol);
    WriteProtocolLine(run.protocol, "  forward and backward with time");
    ForwardBackwardExperiment(run);

    WriteLineEnd(run.protocol);
    WriteProtocolLine(run.protocol, "  a simple try");
    WriteProtocolLine(run.protocol, "    to compare with the numerical integration");
    IntegrationComparison(run, ResultsName);

    CloseProtocol(run.protocol);
}

} // namespace

// A failure that the library reports (a file that cannot be read, a malformed
// number) stops the run at once, as a failure inside the program does.
int RunAfterSeeding(RunState& run) {
    RunOrStop([&run] { RunSteps(run); });
    return 0;
}

} // namespace pramutik
