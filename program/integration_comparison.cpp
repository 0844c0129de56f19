// The third experiment: the intermediate orbit through the first state of a
// numerically integrated trajectory against every state of that trajectory. The
// residuals (intermediate minus integrated position) contain the whole effect of
// the parts of the gravity field that the two fixed centres leave out, plus the
// integration's own error; the protocol shows their running maxima at every whole
// day of elapsed time.
//
// The results file: a preamble up to and including the first line that holds
// "step by step numeric" within its first 255 characters, then records of three
// lines (time in s; x, y, z in km; vx, vy, vz in km/s) up to the end of the file.
#include <cmath>
#include <cstdint>
#include <string>

#include "pramutik/convert/conversion.hpp"
#include "program/run_time_stop.hpp"
#include "pramutik/base/text_input.hpp"
#include "pramutik/trajectory/results_file.hpp"
#include "program/text_output.hpp"
#include "program/experiments.hpp"
#include "program/report_lines.hpp"
#include "program/run_state.hpp"

namespace pramutik {

namespace {

constexpr std::int32_t SecondsPerDay = 86400;

// One record: the time, then three numbers of the position and three of the
// velocity, the rest of each line skipped. Numbers missing at the end of the file
// read as 0.
void ReadRecord(TextFile& resultsFile, extended& t, Vector3& position, Vector3& velocity) {
    t = ReadReal(resultsFile);
    SkipLine(resultsFile);
    for (int j = 0; j < 3; ++j) position[j] = ReadReal(resultsFile);
    SkipLine(resultsFile);
    for (int j = 0; j < 3; ++j) velocity[j] = ReadReal(resultsFile);
    SkipLine(resultsFile);
}

} // namespace

void IntegrationComparison(RunState& run, const std::string& fileName) {
    WriteLineEnd(run.protocol);
    WriteText(run.protocol, "intermediate orbit minus ");
    WriteText(run.protocol, "numerical integration results");
    WriteLineEnd(run.protocol);
    WriteText(run.protocol, "maximum residuals of positions in kilometer");
    WriteLineEnd(run.protocol);
    WriteResidualHeading(run.protocol);
    run.resultsFile.name = fileName;
    CompareWithIntegration(run);
}

// Without a marker line the search would go on at the end of the file for ever:
// reaching the end (or the end mark) before the marker stops the run as a read
// past the end of the file.
void SkipToNumericSection(TextFile& resultsFile) {
    const std::string name = resultsFile.name;
    OpenForReading(resultsFile, name);
    for (;;) {
        if (AtEnd(resultsFile)) RunTimeStop(ErrorNoNumericSection);
        const std::string text = ReadLineText(resultsFile, MarkerSearchLength);
        SkipLine(resultsFile);
        if (IsMarkerLine(text)) return;
    }
}

void CompareWithIntegration(RunState& run) {
    EulerOrbit& comparisonOrbit = run.comparisonOrbit;
    auto& maxResidual = run.maxResidual;
    TextFile& resultsFile = run.resultsFile;
    FillOrbitConstants(comparisonOrbit, run.gravityModel);
    SkipToNumericSection(resultsFile);

    extended t0 = 0;
    Vector3 position, velocity;
    ReadRecord(resultsFile, t0, position, velocity);
    extended l0 = 0, g0 = 0, h0 = 0;
    StateToElements(position, velocity, comparisonOrbit, l0, g0, h0);

    // Residuals in units of 1e-6 km, starting far below any real residual.
    for (int j = 1; j <= 3; ++j) maxResidual[j] = -1e10L;

    // The file is read again from its beginning, so the first record also gives
    // the residual of the conversion there and back at t0.
    SkipToNumericSection(resultsFile);
    while (SkipBlanks(resultsFile)) {
        extended t = 0;
        ReadRecord(resultsFile, t, position, velocity);
        const extended l = (t - t0) * comparisonOrbit.nL + l0;
        const extended g = (t - t0) * comparisonOrbit.nG + g0;
        const extended h = (t - t0) * comparisonOrbit.nH + h0;
        Vector3 intermediate, intermediateVelocity;
        ElementsToState(comparisonOrbit, l, g, h, intermediate, intermediateVelocity);
        for (int j = 1; j <= 3; ++j) {
            const extended scaled = (intermediate[j - 1] - position[j - 1]) * 1e6L;
            if (scaled > maxResidual[j]) maxResidual[j] = scaled;
        }
        PrintDailyMaxima(run, t0, t);
    }
    CloseFile(resultsFile);
}

// The elapsed time is rounded to the second with ties to even (the default
// rounding mode), so a record a few tenths of a second off a whole day still
// counts. Beyond the signed 32-bit range of seconds there is no whole day to
// find: such a record writes no line.
void PrintDailyMaxima(RunState& run, extended t0, extended t) {
    const extended n = std::nearbyint(t - t0);
    if (!(n >= -2147483648.0L && n <= 2147483647.0L)) return;
    if (static_cast<std::int32_t>(n) % SecondsPerDay != 0) return;
    WriteReal(run.protocol, t / 86400.0L, 6, 1);
    for (int j = 1; j <= 3; ++j) WriteReal(run.protocol, run.maxResidual[j] * 1e-6L, 22, 16);
    WriteLineEnd(run.protocol);
}

} // namespace pramutik
