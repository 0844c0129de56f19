// From the intermediate orbit and its angles l, g, h to position and velocity.
//
// The Kepler-like equation E - eKep sin E - kL (phi - l) + Sl(phi, psi) = l is
// solved for the anomaly E of the rho-motion by Newton steps on its Kepler part
// only (derivative 1 - eKep cos E); phi, psi and the series are refreshed from
// the new E in every pass, with
//   cos phi = (cos E - eAnom)/(1 - eAnom cos E),
//   psi = phi + g + kG (phi - l) + Sg.
// Then rho = a (1 - e cos E), eta = (etaMid - s cos psi)/(1 - etaEcc cos psi),
// the distance from the polar axis R = sqrt((rho^2 + c^2)(1 - eta^2)), the
// longitude w + lam with lam = h + kH (phi - l) + Sh, and z = rho eta + c sigma.
//
// Velocity: with the time variable dtau = dt/(rho^2 + c^2 eta^2),
//   dphi/dtau = gRho sqrt(1 - k2Rho sin^2 phi),
//   dpsi/dtau = gEta sqrt(1 - k2Eta cos^2 psi),
// the rates of rho and eta follow from the two substitutions, the rate of the
// longitude is areaInt/R^2, and d(ln R)/dt = rho rho'/(rho^2 + c^2) - eta eta'/(1 - eta^2).
//
// One source for two real types: the solver is a template on the orbit record,
// instantiated for EulerOrbit (extended, the batch program's path) and for
// FastOrbit (double, fast_state.hpp, on angles reduced to [-pi, pi)).
#include <array>
#include <cmath>
#include <limits>

#include "pramutik/convert/conversion.hpp"
#include "pramutik/convert/fast_state.hpp"
#include "pramutik/convert/orbit_series.hpp"

namespace pramutik {

namespace {

// The end of the Kepler-like iteration: a change of E of 1e-15 rad in extended;
// in double, whose rounding of an E of a few radians is some 1e-15 rad itself,
// 1e-14 rad (the pass contracts the error by 1e-2 or more).
template <class Real>
constexpr Real KeplerTolerance();
template <>
constexpr extended KeplerTolerance<extended>() { return 1e-15L; }
template <>
constexpr double KeplerTolerance<double>() { return 1e-14; }

// phi from E, continuous in E: the arctangent of tan(phi - E) is the principal
// value, so phi stays within a quarter-turn of E and is not reduced to one turn.
template <class Real>
struct AnomalyPhi {
    Real phi = 0;
    Real cosPhi = 0;
    Real sinPhi = 0;
};

template <class Real>
AnomalyPhi<Real> PhiOfE(Real E, Real sinE, Real cosE, Real eAnom, Real sq) {
    AnomalyPhi<Real> r;
    const Real iq = 1 / (1 - eAnom * cosE);
    r.sinPhi = (sq * iq) * sinE;
    r.cosPhi = (cosE - eAnom) * iq;
    r.phi = std::atan((r.sinPhi * cosE - r.cosPhi * sinE) / (r.cosPhi * cosE + r.sinPhi * sinE)) + E;
    return r;
}

template <class Orbit, class Real = RealOf<Orbit>>
bool SolveState(const Orbit& orbit, Real l, Real g, Real h, std::array<Real, 3>& position,
                std::array<Real, 3>& velocity) {
    const Real sq = std::sqrt(1 - orbit.eAnom * orbit.eAnom);
    const Real c2 = orbit.c * orbit.c;
    const Real csig = orbit.c * orbit.sigma;

    Real E = std::sin(l) * orbit.eKep + l;
    Real sinE = std::sin(E);
    Real cosE = std::cos(E);
    Real dE = 1;  // only lets the first pass run

    AnomalyPhi<Real> an = PhiOfE(E, sinE, cosE, orbit.eAnom, sq);
    Real dl = an.phi - l;
    Real psi = (an.phi + g) + orbit.kG * dl;
    Real sinPsi = std::sin(psi);
    Real cosPsi = std::cos(psi);
    BasicMultipleAngleSines<Real> sines;
    BuildMultipleAngleSines(an.cosPhi, an.sinPhi, cosPsi, sinPsi, sines);

    // At most 55 passes; at the limit the last pass is used.
    unsigned char n = 0;
    while (n < 55 && dE > KeplerTolerance<Real>()) {
        n = n + 1;
        const Real sg = GSeriesSum(orbit, sines);
        const Real sl = LSeriesSum(orbit, sines);
        const Real eNew =
            E - ((((E - orbit.eKep * sinE) - orbit.kL * dl) + sl) - l) / (1 - orbit.eKep * cosE);
        sinE = std::sin(eNew);
        cosE = std::cos(eNew);
        dE = std::fabs(E - eNew);
        E = eNew;
        an = PhiOfE(E, sinE, cosE, orbit.eAnom, sq);
        dl = an.phi - l;
        psi = ((an.phi + g) + orbit.kG * dl) + sg;
        sinPsi = std::sin(psi);
        cosPsi = std::cos(psi);
        BuildMultipleAngleSines(an.cosPhi, an.sinPhi, cosPsi, sinPsi, sines);
    }
    const Real sinPhi = an.sinPhi;
    const Real cosPhi = an.cosPhi;

    // Position.
    const Real rho = (1 - orbit.e * cosE) * orbit.a;
    const Real ie = 1 / (1 - orbit.etaEcc * cosPsi);
    const Real eta = ((-orbit.s) * cosPsi + orbit.etaMid) * ie;
    const Real P = rho * rho + c2;
    const Real Q = 1 - eta * eta;
    const Real R = std::sqrt(P * Q);
    const BasicNodeDirection<Real> node = NodeRelation(orbit, cosPsi, sinPsi);
    const Real lam = HSeriesSum(orbit, sines, orbit.kH * dl + h);
    const Real sL = std::sin(lam);
    const Real cL = std::cos(lam);
    const Real x = (node.cw * cL - node.sw * sL) * R;
    const Real y = (node.sw * cL + node.cw * sL) * R;
    const Real z = rho * eta + csig;
    position[0] = x;
    position[1] = y;
    position[2] = z;

    // Velocity.
    const Real G = 1 / (rho * rho + (c2 * eta) * eta);
    const Real Pinv = 1 / P;
    const Real Qinv = 1 / Q;
    const Real ur = std::sqrt(1 - (orbit.k2Rho * sinPhi) * sinPhi);
    const Real t = sq / (orbit.eAnom * cosPhi + 1);  // dE/dphi
    const Real rhoDot = orbit.a * orbit.e * orbit.gRho * G * (t * t) * sinPhi * ur;
    const Real ue = std::sqrt(1 - (orbit.k2Eta * cosPsi) * cosPsi);
    const Real etaDot =
        (orbit.s - orbit.etaMid * orbit.etaEcc) * orbit.gEta * G * ie * ie * sinPsi * ue;
    const Real om = (orbit.areaInt * Pinv) * Qinv;
    const Real kr = (rho * rhoDot) * Pinv - (eta * etaDot) * Qinv;
    velocity[0] = x * kr - y * om;
    velocity[1] = y * kr + x * om;
    velocity[2] = rho * etaDot + rhoDot * eta;
    // Converged: the last change of E fell to the tolerance, or to the rounding
    // of E itself, a few units in its last place, which exceed 1e-15 rad in
    // extended once |E| > 2^13 rad (a low orbit after some 80 days).
    return dE <= std::fmax(KeplerTolerance<Real>(), 4 * std::fabs(E) * std::numeric_limits<Real>::epsilon());
}

}  // namespace

bool SolveStateAtAngles(const EulerOrbit& orbit, extended l, extended g, extended h,
                        Vector3& position, Vector3& velocity) {
    return SolveState(orbit, l, g, h, position, velocity);
}

void ElementsToState(EulerOrbit orbit, extended l, extended g, extended h, Vector3& position,
                     Vector3& velocity) {
    SolveStateAtAngles(orbit, l, g, h, position, velocity);
}

FastOrbit NarrowOrbit(const EulerOrbit& o) {
    FastOrbit f;
    auto d = [](extended x) { return static_cast<double>(x); };
    f.c = d(o.c);
    f.sigma = d(o.sigma);
    f.areaInt = d(o.areaInt);
    f.a = d(o.a);
    f.e = d(o.e);
    f.s = d(o.s);
    f.alpha = d(o.alpha);
    f.eAnom = d(o.eAnom);
    f.etaMid = d(o.etaMid);
    f.etaEcc = d(o.etaEcc);
    f.beta = d(o.beta);
    f.gEta = d(o.gEta);
    f.gRho = d(o.gRho);
    f.k2Eta = d(o.k2Eta);
    f.k2Rho = d(o.k2Rho);
    f.eKep = d(o.eKep);
    f.kH = d(o.kH);
    f.kL = d(o.kL);
    f.kG = d(o.kG);
    for (int k = 0; k <= 5; ++k) {
        f.gPsi[k] = d(o.gPsi[k]);
        f.gPhi[k] = d(o.gPhi[k]);
    }
    for (int k = 0; k <= 10; ++k) {
        f.hPsi[k] = d(o.hPsi[k]);
        f.hPhi[k] = d(o.hPhi[k]);
        f.lPsi[k] = d(o.lPsi[k]);
        f.lPhi[k] = d(o.lPhi[k]);
    }
    return f;
}

bool FastElementsToState(const FastOrbit& orbit, extended l, extended g, extended h, Vector3& position,
                         Vector3& velocity) {
    std::array<double, 3> r, v;
    const bool converged =
        SolveState(orbit, static_cast<double>(ReduceAngle(l)), static_cast<double>(ReduceAngle(g)),
                   static_cast<double>(ReduceAngle(h)), r, v);
    for (int k = 0; k < 3; ++k) {
        position[k] = r[k];
        velocity[k] = v[k];
    }
    return converged;
}

} // namespace pramutik
