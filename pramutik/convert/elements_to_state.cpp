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
#include <cmath>
#include <limits>

#include "pramutik/convert/conversion.hpp"
#include "pramutik/convert/orbit_series.hpp"

namespace pramutik {

namespace {

// phi from E, continuous in E: the arctangent of tan(phi - E) is the principal
// value, so phi stays within a quarter-turn of E and is not reduced to one turn.
struct AnomalyPhi {
    extended phi = 0;
    extended cosPhi = 0;
    extended sinPhi = 0;
};

AnomalyPhi PhiOfE(extended E, extended sinE, extended cosE, extended eAnom, extended sq) {
    AnomalyPhi r;
    const extended iq = 1 / (1 - eAnom * cosE);
    r.sinPhi = (sq * iq) * sinE;
    r.cosPhi = (cosE - eAnom) * iq;
    r.phi = std::atan((r.sinPhi * cosE - r.cosPhi * sinE) / (r.cosPhi * cosE + r.sinPhi * sinE)) + E;
    return r;
}

}  // namespace

bool SolveStateAtAngles(const EulerOrbit& orbit, extended l, extended g, extended h,
                        Vector3& position, Vector3& velocity) {
    const extended sq = std::sqrt(1 - orbit.eAnom * orbit.eAnom);
    const extended c2 = orbit.c * orbit.c;
    const extended csig = orbit.c * orbit.sigma;

    extended E = std::sin(l) * orbit.eKep + l;
    extended sinE = std::sin(E);
    extended cosE = std::cos(E);
    extended dE = 1;  // only lets the first pass run

    AnomalyPhi an = PhiOfE(E, sinE, cosE, orbit.eAnom, sq);
    extended dl = an.phi - l;
    extended psi = (an.phi + g) + orbit.kG * dl;
    extended sinPsi = std::sin(psi);
    extended cosPsi = std::cos(psi);
    MultipleAngleSines sines;
    BuildMultipleAngleSines(an.cosPhi, an.sinPhi, cosPsi, sinPsi, sines);

    // At most 55 passes; at the limit the last pass is used.
    unsigned char n = 0;
    while (n < 55 && dE > 1e-15L) {
        n = n + 1;
        const extended sg = GSeriesSum(orbit, sines);
        const extended sl = LSeriesSum(orbit, sines);
        const extended eNew =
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
    const extended sinPhi = an.sinPhi;
    const extended cosPhi = an.cosPhi;

    // Position.
    const extended rho = (1 - orbit.e * cosE) * orbit.a;
    const extended ie = 1 / (1 - orbit.etaEcc * cosPsi);
    const extended eta = ((-orbit.s) * cosPsi + orbit.etaMid) * ie;
    const extended P = rho * rho + c2;
    const extended Q = 1 - eta * eta;
    const extended R = std::sqrt(P * Q);
    const NodeDirection node = NodeRelation(orbit, cosPsi, sinPsi);
    const extended lam = HSeriesSum(orbit, sines, orbit.kH * dl + h);
    const extended sL = std::sin(lam);
    const extended cL = std::cos(lam);
    const extended x = (node.cw * cL - node.sw * sL) * R;
    const extended y = (node.sw * cL + node.cw * sL) * R;
    const extended z = rho * eta + csig;
    position[0] = x;
    position[1] = y;
    position[2] = z;

    // Velocity.
    const extended G = 1 / (rho * rho + (c2 * eta) * eta);
    const extended Pinv = 1 / P;
    const extended Qinv = 1 / Q;
    const extended ur = std::sqrt(1 - (orbit.k2Rho * sinPhi) * sinPhi);
    const extended t = sq / (orbit.eAnom * cosPhi + 1);  // dE/dphi
    const extended rhoDot = orbit.a * orbit.e * orbit.gRho * G * (t * t) * sinPhi * ur;
    const extended ue = std::sqrt(1 - (orbit.k2Eta * cosPsi) * cosPsi);
    const extended etaDot =
        (orbit.s - orbit.etaMid * orbit.etaEcc) * orbit.gEta * G * ie * ie * sinPsi * ue;
    const extended om = (orbit.areaInt * Pinv) * Qinv;
    const extended kr = (rho * rhoDot) * Pinv - (eta * etaDot) * Qinv;
    velocity[0] = x * kr - y * om;
    velocity[1] = y * kr + x * om;
    velocity[2] = rho * etaDot + rhoDot * eta;
    // Converged: the last change of E fell to 1e-15 rad, or to the rounding of
    // E itself, a few units in its last place, which exceed 1e-15 rad once
    // |E| > 2^13 rad (a low orbit after some 80 days).
    return dE <= std::fmax(1e-15L, 4 * std::fabs(E) * std::numeric_limits<extended>::epsilon());
}

void ElementsToState(EulerOrbit orbit, extended l, extended g, extended h, Vector3& position,
                     Vector3& velocity) {
    SolveStateAtAngles(orbit, l, g, h, position, velocity);
}

} // namespace pramutik
