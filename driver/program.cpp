// The run: protocol, gravity model and the three experiments in a fixed order,
// each step finished before the next begins.
#include "driver/program.hpp"

#include "driver/text_output.hpp"
#include "experiments/experiments.hpp"
#include "model/gravity_model.hpp"
#include "model/model_report.hpp"
#include "model/two_centre.hpp"

namespace {

const char* const ProtocolName = "pramutik.prt";
const char* const ModelName = "jgm3.dat";
const char* const ResultsName = "pramutik.rgp";

void WriteProtocolLine(const char* text) {
    WriteText(protocol, text);
    WriteLineEnd(protocol);
}

} // namespace

int RunAfterSeeding() {
    OpenProtocol(ProtocolName);

    ReadModelConstants(ModelName, gravityModel);
    ReadZonalHarmonics(ModelName, gravityModel);
    // c and sigma come from J2, J3 and the radius, before the tesseral table.
    ComputeTwoCentreParameters(gravityModel);
    ReadTesseralHarmonics(ModelName, gravityModel);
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
    return 0;
}
