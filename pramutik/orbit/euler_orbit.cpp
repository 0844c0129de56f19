// The orbit record's model constants and the linear motion of its angles.
#include "pramutik/orbit/euler_orbit.hpp"

#include "pramutik/model/gravity_model.hpp"
#include "pramutik/orbit/construction.hpp"
#include "pramutik/orbit/work_area.hpp"

namespace pramutik {

void FillOrbitConstants(EulerOrbit& orbit, const GravityModel& model) {
    // The model's c and sigma must already be solved from J2 and J3; the zonals themselves do not
    // enter the record.
    FillOrbitConstants(orbit, model.mu, model.re, model.c, model.sigma);
}

void FillOrbitConstants(EulerOrbit& orbit, extended mu, extended re, extended c, extended sigma) {
    // Elements and series built earlier still belong to the old constants until
    // BuildIntermediateOrbit runs again.
    orbit.mu = mu;
    orbit.re = re;
    orbit.c = c;
    orbit.sigma = sigma;
}

void BuildIntermediateOrbit(EulerOrbit& orbit, extended energyInt, extended thirdInt,
                            extended areaInt) {
    OrbitWorkArea work; // local: constructions never share scratch space
    // The fifth argument selects the overload of construction.hpp, so this is no recursion.
    BuildIntermediateOrbit(orbit, energyInt, thirdInt, areaInt, work);
}

EulerAngles AdvanceAngles(const EulerOrbit& orbit, EulerAngles angles, extended dt) {
    EulerAngles advanced;
    // With nL = 0.001 rad/s, dt = 86400 s and l = 1, the result is 87.4 rad, nearly fourteen
    // turns.
    advanced.l = orbit.nL * dt + angles.l;
    advanced.g = orbit.nG * dt + angles.g;
    advanced.h = orbit.nH * dt + angles.h;
    return advanced;
}

} // namespace pramutik
