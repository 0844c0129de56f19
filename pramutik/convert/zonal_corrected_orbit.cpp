// The plain orbit of the state gives its three integrals; the correction
// rebuilds it from the mean energy, and the start is placed on the result.
#include "pramutik/convert/zonal_corrected_orbit.hpp"

#include "pramutik/convert/conversion.hpp"
#include "pramutik/convert/orbit_state.hpp"

namespace pramutik {

ZonalCorrectedOrbit BuildZonalCorrectedOrbit(const GravityModel& model, int degree, const Vector3& position,
                                             const Vector3& velocity) {
    ZonalCorrectedOrbit out;
    EulerAngles& a = out.angles;
    out.orbit = OrbitOfState(model, {position, velocity}, a);
    out.correction = ComputeZonalCorrection(model, degree, position, velocity);
    CorrectOrbitForZonals(out.orbit, out.correction);
    AnglesOfState(position, velocity, out.orbit, a.l, a.g, a.h);
    return out;
}

} // namespace pramutik
