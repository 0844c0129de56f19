// The library's own results for the Python tests to match bit for bit: the
// model of a file, and for the six catalogue orbits (fixed angles) the start
// state, the orbit and angles built from it, the state converted back, and the
// states along the orbit every 5 days over 500 days. Every real is printed
// with %.21Le (22 significant digits: more than the 21 that tell any two
// extended values apart), one labelled record per line:
//   model mu re c sigma            J n value             twoCentreJ k value
//   orbit v   state x y z vx vy vz   angles l g h   field name value
//   roundtrip x y z vx vy vz         at t x y z vx vy vz
#include <cstdio>
#include <string>

#include "pramutik/convert/conversion.hpp"
#include "pramutik/orbit/kepler.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/model/two_centre.hpp"

using namespace pramutik;

namespace {

void Print(const char* label, std::initializer_list<extended> values) {
    std::printf("%s", label);
    for (extended x : values) std::printf(" %.21Le", x);
    std::printf("\n");
}

void PrintState(const char* label, const Vector3& r, const Vector3& v) {
    Print(label, {r[0], r[1], r[2], v[0], v[1], v[2]});
}

void PrintOrbitFields(const EulerOrbit& o) {
    const struct {
        const char* name;
        extended value;
    } fields[] = {{"mu", o.mu},       {"c", o.c},
                  {"sigma", o.sigma}, {"energy_integral", o.energyInt},
                  {"third_integral", o.thirdInt}, {"area_integral", o.areaInt},
                  {"a", o.a},         {"e", o.e},
                  {"s", o.s},         {"alpha", o.alpha},
                  {"nL", o.nL},       {"nG", o.nG},
                  {"nH", o.nH},       {"nKep", o.nKep}};
    for (const auto& f : fields) Print(("field " + std::string(f.name)).c_str(), {f.value});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MODEL\n", argv[0]);
        return 1;
    }
    GravityModel model;
    ReadModelConstants(argv[1], model);
    ReadZonalHarmonics(argv[1], model);
    ComputeTwoCentreParameters(model);
    Print("model", {model.mu, model.re, model.c, model.sigma});
    for (int n = 0; n <= MaxDegree; ++n) Print(("J " + std::to_string(n)).c_str(), {model.J[n]});
    for (int k = 0; k <= TwoCentreDegrees; ++k)
        Print(("twoCentreJ " + std::to_string(k)).c_str(), {model.twoCentreJ[k]});

    for (int v = 1; v <= TestOrbitCount; ++v) {
        std::printf("orbit %d\n", v);
        const KeplerAngles degrees = {30.0L * v, 40.0L + 25.0L * v, 50.0L + 45.0L * v};
        Vector3 r0, v0;
        // The catalogue's states as the batch program makes them.
        KeplerToState(model.mu, TestOrbitElements(v, model.re), degrees, r0, v0);
        PrintState("state", r0, v0);

        EulerOrbit orbit;
        FillOrbitConstants(orbit, model);
        EulerAngles start;
        StateToElements(r0, v0, orbit, start.l, start.g, start.h);
        Print("angles", {start.l, start.g, start.h});
        PrintOrbitFields(orbit);

        Vector3 r1, v1;
        ElementsToState(orbit, start.l, start.g, start.h, r1, v1);
        PrintState("roundtrip", r1, v1);

        for (int day = 0; day <= 500; day += 5) {
            const extended t = day * 86400.0L;
            const EulerAngles a = AdvanceAngles(orbit, start, t);
            Vector3 r, vel;
            ElementsToState(orbit, a.l, a.g, a.h, r, vel);
            Print("at", {t, r[0], r[1], r[2], vel[0], vel[1], vel[2]});
        }
    }
    return 0;
}
