// The first experiment: a Keplerian state of each test orbit is converted into
// an intermediate orbit with its angles l, g, h and back at the same moment; the
// differences of the two states measure how well the two conversions invert each
// other (near the rounding level of extended arithmetic).
#include "pramutik/convert/conversion.hpp"
#include "program/orbit_report.hpp"
#include "program/text_output.hpp"
#include "program/experiments.hpp"
#include "pramutik/orbit/kepler.hpp"
#include "program/variant_state.hpp"
#include "program/report_lines.hpp"
#include "program/test_orbits.hpp"
#include "program/run_state.hpp"

namespace pramutik {

namespace {

// Positions in km, velocities in m/s: a velocity difference is formed in km/s
// and then scaled.
void WriteDifferences(TextSink& out, int width, const Vector3& position0, const Vector3& velocity0,
                      const Vector3& position1, const Vector3& velocity1) {
    for (int k = 0; k < 3; ++k) {
        WriteText(out, "position");
        WriteReal(out, position0[k], width, 9);
        WriteText(out, "  km ");
        WriteText(out, "     dif");
        WriteReal(out, position1[k] - position0[k], 22, 16);
        WriteText(out, "  km");
        WriteLineEnd(out);
    }
    for (int k = 0; k < 3; ++k) {
        WriteText(out, "velosity");
        WriteReal(out, velocity0[k] * 1000.0L, width, 9);
        WriteText(out, "  m/s");
        WriteText(out, "     dif");
        WriteReal(out, (velocity1[k] - velocity0[k]) * 1000.0L, 22, 16);
        WriteText(out, "  m/s");
        WriteLineEnd(out);
    }
}

} // namespace

void RoundTripExperiment(RunState& run) {
    EulerOrbit orbit;
    FillOrbitConstants(orbit, run.gravityModel);
    BuildTestOrbits(run);
    for (int v = 1; v <= TestOrbitCount; ++v) {
        WriteVariantHeading(run.protocol, v);

        Vector3 position0, velocity0;
        DrawVariantState(run, v, position0, velocity0);

        extended l = 0, g = 0, h = 0;
        StateToElements(position0, velocity0, orbit, l, g, h);
        Vector3 position1, velocity1;
        ElementsToState(orbit, l, g, h, position1, velocity1);

        WriteEulerElements(run.protocol, orbit);
        WriteEulerAngles(run.protocol, l, g, h);
        WriteDifferences(run.console, 20, position0, velocity0, position1, velocity1);
        WriteDifferences(run.protocol, 19, position0, velocity0, position1, velocity1);
    }
}

} // namespace pramutik
