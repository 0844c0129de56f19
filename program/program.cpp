// The run: protocol, gravity model and the three experiments in a fixed order,
// each step finished before the next begins.
#include "program/program.hpp"

#include "program/experiments.hpp"
#include "program/model_report.hpp"
#include "program/run_model.hpp"
#include "program/run_time_stop.hpp"
#include "program/text_output.hpp"

namespace pramutik {

namespace {

const char* const ProtocolName = "pramutik.prt";
const char* const ModelName = "jgm3.dat";
const char* const ResultsName = "pramutik.rgp";

void WriteProtocolLine(const char* text) {
    WriteText(protocol, text);
    WriteLineEnd(protocol);
}

void RunSteps() {
    OpenProtocol(ProtocolName);

    ReadRunModel(ModelName);
    WriteModelReport(ModelName, gravityModel);

    WriteLineEnd(protocol);
    WriteProtocolLine("  from Eiler elements to DesCart coordinates");
    WriteProtocolLine("  and at the same moment");
    WriteProtocolLine("  from DesCart coordinates to Eiler elements");
    RoundTripExperiment();

    WriteLineEnd(protocol);
    WriteProtocolLine("  forward and backward with time");
    ForwardBackwardExperiment();

    WriteLineEnd(protocol);
    WriteProtocolLine("  a simple try");
    WriteProtocolLine("    to compare with the numerical integration");
    IntegrationComparison(ResultsName);

    CloseProtocol();
}

} // namespace

// A failure that the library reports (a file that cannot be read, a malformed
// number) stops the run at once, as a failure inside the program does.
int RunAfterSeeding() {
    RunOrStop(RunSteps);
    return 0;
}

} // namespace pramutik
