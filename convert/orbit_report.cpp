// The protocol listing of an intermediate orbit and of its angles. Frequencies
// are printed per day: n_l in revolutions, n_g and n_h in degrees.
#include "convert/orbit_report.hpp"

#include <cmath>

#include "convert/conversion.hpp"
#include "driver/text_output.hpp"

namespace {

// 180/pi, radians to degrees.
constexpr extended deg = 57.295779513082320876798154814105170332L;
// 86400*180/pi, radians per second to degrees per day.
constexpr extended kDay = 4950355.3499303125237553605759386867167198L;

void WriteAngleLine(const char* label, extended angle) {
    WriteText(protocol, label);
    WriteReal(protocol, angle * deg, 18, 6);
    WriteText(protocol, "  degree");
    WriteLineEnd(protocol);
}

}  // namespace

void WriteEulerElements(EulerOrbit orbit) {
    // The angle whose sine is s and whose cosine has the sign of alpha (alpha = 0
    // counting as positive): the inclination for c = 0.
    extended t = std::sqrt(1 - orbit.s * orbit.s);
    if (orbit.alpha < 0) t = -t;
    const extended sDeg = QuadrantAngle(orbit.s, t) * deg;

    WriteText(protocol, "    a=");
    WriteReal(protocol, orbit.a, 30, 18);
    WriteText(protocol, "  km");
    WriteLineEnd(protocol);

    WriteText(protocol, "    e=");
    WriteReal(protocol, orbit.e, 30, 18);
    WriteLineEnd(protocol);

    WriteText(protocol, "    s=");
    WriteReal(protocol, orbit.s, 30, 18);
    WriteReal(protocol, sDeg, 17, 6);
    WriteText(protocol, "  degree");
    WriteLineEnd(protocol);

    WriteText(protocol, "alpha=");
    WriteReal(protocol, orbit.alpha, 30, 18);
    WriteLineEnd(protocol);

    WriteText(protocol, "  n_l=");
    WriteReal(protocol, orbit.nL * (kDay / 360), 30, 18);
    WriteText(protocol, "  rev. per day");
    WriteLineEnd(protocol);

    WriteText(protocol, "  n_g=");
    WriteReal(protocol, orbit.nG * kDay, 30, 18);
    WriteText(protocol, "  degree per day");
    WriteLineEnd(protocol);

    WriteText(protocol, "  n_h=");
    WriteReal(protocol, orbit.nH * kDay, 30, 18);
    WriteText(protocol, "  degree per day");
    WriteLineEnd(protocol);
}

void WriteEulerAngles(extended l, extended g, extended h) {
    WriteAngleLine("    l=", l);
    WriteAngleLine("    g=", g);
    WriteAngleLine("    h=", h);
}
