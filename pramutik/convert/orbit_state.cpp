// The domain of the intermediate orbit, tested before and after the
// construction. Before: the state's integrals must describe a bound motion
// (energyInt < 0) that crosses the radius (thirdInt < 0; for c = 0 it is minus
// the squared angular momentum), from a point outside the reference body.
// After: the roots of the two quartics must give a rho-motion between
// rho1 = a (1 - e) > re and rho2 and an eta-motion of positive amplitude s;
// in the plane of the centres (the equatorial orbit) the two eta roots merge
// and the substitution eta = (etaMid - s cos psi)/(1 - etaEcc cos psi) has no
// angle psi.
#include "pramutik/convert/orbit_state.hpp"

#include <cmath>
#include <string>

#include "pramutik/convert/conversion.hpp"
#include "pramutik/convert/orbit_series.hpp"
#include "pramutik/orbit/construction.hpp"
#include "pramutik/orbit/parameter_iteration.hpp"
#include "pramutik/orbit/work_area.hpp"

namespace pramutik {

namespace {

// The parameter iteration ends when eta2 changes by at most 1e-19 between
// passes, or after 9999 passes. It may instead cycle between neighbours a few
// units in the last place apart (eta2 < 1, whose last place is 5.4e-20 or
// less): in 20000 random orbits from 1.05 to 2.05 Earth radii of pericentre the
// iterations that used all their passes had last changes of 1.1e-19 to 9e-19.
// Such a cycle is the rounding level, not a failure: only a change above
// 1e-17 is reported.
constexpr extended CycleOfRounding = 1e-17L;

[[noreturn]] void Refuse(ErrorCode code, const std::string& message) { throw Error(code, message); }

bool Finite(const Vector3& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

void CheckConstants(const EulerOrbit& k) {
    if (!(std::isfinite(k.mu) && k.mu > 0))
        Refuse(ErrorCode::InvalidArgument, "mu = " + ShowReal(k.mu) + " km^3/s^2 is not positive");
    if (!(std::isfinite(k.re) && k.re >= 0))
        Refuse(ErrorCode::InvalidArgument, "re = " + ShowReal(k.re) + " km is negative or not finite");
    if (!(std::isfinite(k.c) && k.c >= 0 && std::isfinite(k.sigma)))
        Refuse(ErrorCode::InvalidArgument,
               "c = " + ShowReal(k.c) + " km, sigma = " + ShowReal(k.sigma) + " are no two-centre parameters");
}

bool CompleteAndFinite(const EulerOrbit& o, const EulerAngles& a) {
    const extended fields[] = {o.a,   o.e,     o.s,     o.alpha, o.eAnom, o.etaMid, o.etaEcc,
                               o.beta, o.gEta, o.gRho,  o.k2Eta, o.k2Rho, o.eKep,   o.kL,
                               o.kG,  o.kH,    o.nL,    o.nG,    o.nH,    o.lScale, a.l,
                               a.g,   a.h};
    for (extended x : fields)
        if (!std::isfinite(x)) return false;
    for (int k = 1; k <= 10; ++k)
        if (!std::isfinite(o.hPsi[k]) || !std::isfinite(o.hPhi[k]) || !std::isfinite(o.lPsi[k]) ||
            !std::isfinite(o.lPhi[k]))
            return false;
    for (int k = 1; k <= 5; ++k)
        if (!std::isfinite(o.gPsi[k]) || !std::isfinite(o.gPhi[k])) return false;
    return true;
}

} // namespace

EulerOrbit OrbitOfState(const EulerOrbit& constants, const StateVector& state, EulerAngles& angles) {
    CheckConstants(constants);
    if (!Finite(state.position) || !Finite(state.velocity))
        Refuse(ErrorCode::InvalidArgument, "the state has a component that is not finite");

    const StateIntegrals st =
        IntegralsOfState(state.position, state.velocity, constants.mu, constants.c, constants.sigma);
    if (!(st.rho > constants.re))
        Refuse(ErrorCode::Collision, "the state lies inside the reference body: rho = " + ShowReal(st.rho) +
                                         " km, re = " + ShowReal(constants.re) + " km");
    if (!(st.energyInt < 0))
        Refuse(ErrorCode::NotBound, "the state is not bound: energy integral " + ShowReal(st.energyInt) +
                                        " km^2/s^2 is not negative");
    if (!(st.thirdInt < 0))
        Refuse(ErrorCode::Radial, "the state moves along the radius: third integral " +
                                      ShowReal(st.thirdInt) + " km^4/s^2 is not negative");

    EulerOrbit orbit;
    FillOrbitConstants(orbit, constants.mu, constants.re, constants.c, constants.sigma);
    orbit.energyInt = st.energyInt;
    orbit.thirdInt = st.thirdInt;
    orbit.areaInt = st.areaInt;
    OrbitWorkArea work;
    BuildIntermediateOrbit(orbit, st.energyInt, st.thirdInt, st.areaInt, work);

    if (work.passes >= MaxParameterPasses && !(work.lastChange <= CycleOfRounding))
        Refuse(ErrorCode::NoConvergence, "the iteration for the roots of the quartics ended after " +
                                             std::to_string(work.passes) + " passes without converging");
    if (!(work.rho1 > constants.re))
        Refuse(ErrorCode::Collision, "the orbit reaches the reference body: pericentre rho1 = " +
                                         ShowReal(work.rho1) + " km, re = " + ShowReal(constants.re) + " km");
    if (!(orbit.s > 0))
        Refuse(ErrorCode::Equatorial, "the orbit lies in the plane of the centres: eta amplitude s = " +
                                          ShowReal(orbit.s));
    if (!(orbit.e > 0)) Refuse(ErrorCode::Circular, "the rho-motion is circular (e = 0)");

    AnglesOfState(state.position, state.velocity, orbit, angles.l, angles.g, angles.h);
    if (!CompleteAndFinite(orbit, angles))
        Refuse(ErrorCode::NoConvergence, "the construction gave a value that is not finite");
    return orbit;
}

EulerOrbit OrbitOfState(const GravityModel& model, const StateVector& state, EulerAngles& angles) {
    EulerOrbit constants;
    FillOrbitConstants(constants, model);
    return OrbitOfState(constants, state, angles);
}

namespace {

void CheckOrbitAndAngles(const EulerOrbit& orbit, const EulerAngles& angles) {
    if (!(orbit.a > 0 && orbit.s > 0 && std::isfinite(orbit.nL) && std::isfinite(orbit.nG) &&
          std::isfinite(orbit.nH)))
        Refuse(ErrorCode::InvalidArgument, "the orbit record is not a complete orbit");
    if (!(std::isfinite(angles.l) && std::isfinite(angles.g) && std::isfinite(angles.h)))
        Refuse(ErrorCode::InvalidArgument, "an angle is not finite");
}

} // namespace

StateVector StateOfOrbit(const EulerOrbit& orbit, const EulerAngles& angles) {
    CheckOrbitAndAngles(orbit, angles);
    StateVector state;
    if (!SolveStateAtAngles(orbit, angles.l, angles.g, angles.h, state.position, state.velocity))
        Refuse(ErrorCode::NoConvergence, "the Kepler-like equation for E did not converge in 55 passes");
    return state;
}

StateVector StateOfOrbit(const EulerOrbit& orbit, const EulerAngles& angles, Precision precision) {
    if (precision == Precision::extended) return StateOfOrbit(orbit, angles);
    CheckOrbitAndAngles(orbit, angles);
    constexpr extended limit = 8589934592.0L; // 2^33 rad, the reduction's range
    if (!(std::fabs(angles.l) < limit && std::fabs(angles.g) < limit && std::fabs(angles.h) < limit))
        Refuse(ErrorCode::InvalidArgument, "an angle is beyond 2^33 rad, the range of the fast path's reduction");
    StateVector state;
    if (!FastElementsToState(NarrowOrbit(orbit), angles.l, angles.g, angles.h, state.position, state.velocity))
        Refuse(ErrorCode::NoConvergence, "the Kepler-like equation for E did not converge in 55 passes");
    return state;
}

StateVector StateAfter(const EulerOrbit& orbit, const EulerAngles& angles, extended dt) {
    if (!std::isfinite(dt)) Refuse(ErrorCode::InvalidArgument, "the time step is not finite");
    return StateOfOrbit(orbit, AdvanceAngles(orbit, angles, dt));
}

StateVector StateAfter(const EulerOrbit& orbit, const EulerAngles& angles, extended dt, Precision precision) {
    if (!std::isfinite(dt)) Refuse(ErrorCode::InvalidArgument, "the time step is not finite");
    return StateOfOrbit(orbit, AdvanceAngles(orbit, angles, dt), precision);
}

} // namespace pramutik
