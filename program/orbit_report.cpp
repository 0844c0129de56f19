// The protocol listing of an intermediate orbit and of its angles. Frequencies
// are printed per day: n_l in revolutions, n_g and n_h in degrees.
#include "program/orbit_report.hpp"

#include <cmath>

#include "pramutik/convert/conversion.hpp"
#include "program/text_output.hpp"

namespace pramutik {

namespace {

// 180/pi, radians to degrees.
constexpr extended deg = 57.295779513082320876798154814105170332L;
// 86400*180/pi, radians per second to degrees per day.
constexpr extended kDay = 4950355.3499303125237553605759386867167198L;

}  // namespace

void WriteEulerElements(TextSink& protocol, EulerOrbit orbit) {
    // The angle whose sine is s and whose cosine has the sign of alpha (alpha = 0
    // counting as positive): the inclination for c = 0.
    extended t = std::sqrt(1 - orbit.s * orbit.s);
    if (orbit.alpha < 0) t = -t;
    const extended sDeg = QuadrantAngle(orbit.s, t) * deg;

    WriteRealLine(protocol, "    a=", orbit.a, 30, 18, "  km");
    WriteRealLine(protocol, "    e=", orbit.e, 30, 18);
    WriteText(protocol, "    s=");
    WriteReal(protocol, orbit.s, 30, 18);
    WriteRealLine(protocol, "", sDeg, 17, 6, "  degree");
    WriteRealLine(protocol, "alpha=", orbit.alpha, 30, 18);
    WriteRealLine(protocol, "  n_l=", orbit.nL * (kDay / 360), 30, 18, "  rev. per day");
    WriteRealLine(protocol, "  n_g=", orbit.nG * kDay, 30, 18, "  degree per day");
    WriteRealLine(protocol, "  n_h=", orbit.nH * kDay, 30, 18, "  degree per day");
}

void WriteEulerAngles(TextSink& protocol, extended l, extended g, extended h) {
    // As they come: not reduced to 0..360 degrees.
    WriteRealLine(protocol, "    l=", l * deg, 18, 6, "  degree");
    WriteRealLine(protocol, "    g=", g * deg, 18, 6, "  degree");
    WriteRealLine(protocol, "    h=", h * deg, 18, 6, "  degree");
}

} // namespace pramutik
