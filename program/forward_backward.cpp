// The second experiment: the angles of an intermediate orbit are moved forward
// in time with its frequencies, the state reached starts a second orbit, whose
// angles are moved back by the same time. Ideally the motion returns to the
// initial position; the differences show how the round trip of the conversions
// and the frequencies of two orbits built from different points of the same
// trajectory agree over 0 to 500 days.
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

void PrintStepResiduals(RunState& run) {
    WriteResidualHeading(run.protocol);
    for (int k = 1; k <= TimeStepCount; ++k) {
        WriteReal(run.protocol, TimeSteps[k], 6, 1);
        for (int j = 1; j <= 3; ++j) WriteReal(run.protocol, run.StepResiduals[k][j], 22, 16);
        WriteLineEnd(run.protocol);
    }
}

void ForwardBackwardExperiment(RunState& run) {
    EulerOrbit forward;
    EulerOrbit backward;
    FillOrbitConstants(forward, run.gravityModel);
    FillOrbitConstants(backward, run.gravityModel);
    BuildTestOrbits(run);
    for (int v = 1; v <= TestOrbitCount; ++v) {
        Vector3 position0, velocity0;
        DrawVariantState(run, v, position0, velocity0);
        extended l0 = 0, g0 = 0, h0 = 0;
        StateToElements(position0, velocity0, forward, l0, g0, h0);

        WriteVariantHeading(run.protocol, v);
        WriteEulerElements(run.protocol, forward);
        WriteEulerAngles(run.protocol, l0, g0, h0);

        for (int k = 1; k <= TimeStepCount; ++k) {
            // Every step starts again from the initial angles, so the error of one
            // step does not carry over to the next.
            const extended dt = TimeSteps[k] * 86400.0L;
            const extended lF = forward.nL * dt + l0;
            const extended gF = forward.nG * dt + g0;
            const extended hF = forward.nH * dt + h0;
            Vector3 position1, velocity1;
            ElementsToState(forward, lF, gF, hF, position1, velocity1);

            extended lB = 0, gB = 0, hB = 0;
            StateToElements(position1, velocity1, backward, lB, gB, hB);
            const extended dtBack = TimeSteps[k] * (-86400.0L);
            const extended lR = backward.nL * dtBack + lB;
            const extended gR = backward.nG * dtBack + gB;
            const extended hR = backward.nH * dtBack + hB;
            Vector3 position2, velocity2;
            ElementsToState(backward, lR, gR, hR, position2, velocity2);

            WriteText(run.console, " pos");
            WriteReal(run.console, position0[0], 20, 9);
            WriteText(run.console, "  km, ");
            WriteText(run.console, "  dt");
            WriteReal(run.console, TimeSteps[k], 6, 1);
            WriteText(run.console, "  day, ");
            WriteText(run.console, " dif");
            WriteReal(run.console, position2[0] - position0[0], 22, 16);
            WriteText(run.console, "  km");
            WriteLineEnd(run.console);

            for (int j = 1; j <= 3; ++j) run.StepResiduals[k][j] = position2[j - 1] - position0[j - 1];
        }
        PrintStepResiduals(run);
    }
}

} // namespace pramutik
