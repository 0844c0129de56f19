// From a Cartesian state to the intermediate orbit and its angles l, g, h.
//
// Spheroidal coordinates: zs = z - c sigma is measured from the centre of the
// two fixed centres, r'^2 = x^2 + y^2 + zs^2, and rho^2 is the positive root of
//   rho^4 - (r'^2 - c^2) rho^2 - c^2 zs^2 = 0,   eta = zs/rho,
// so that x^2 + y^2 = (rho^2 + c^2)(1 - eta^2) and zs = rho eta. The three
// integrals of motion (twice the energy, the third integral of the separated
// Hamilton-Jacobi equation and the polar angular momentum) fix the orbit; the
// construction builds it, and the anomalies of the two separated motions then
// give the angles:
//   rho = a (1 - e cos E),  cos phi = (cos E - eAnom)/(1 - eAnom cos E),
//   eta = (etaMid - s cos psi)/(1 - etaEcc cos psi),
//   l = (E - eKep sin E - kL phi + Sl) lScale,
//   g = psi - phi - kG (phi - l) - Sg,
//   h = lambda - W - kH (phi - l) - Sh.
// Each formula keeps its order of evaluation, so that a state converted here and
// back reproduces itself at the level of rounding.
#include <cmath>
#include <numbers>

#include "pramutik/convert/conversion.hpp"
#include "pramutik/convert/orbit_series.hpp"

namespace pramutik {

namespace {

constexpr extended pi = std::numbers::pi_v<extended>;
constexpr extended twoPi = pi * 2;

// The position in spheroidal coordinates, the signs of the two separated motions
// and the three integrals of motion.
struct SpheroidalState {
    extended rho = 0;  // km
    extended eta = 0;
    extended urho = 0; // sign of d(rho)/dt
    extended ueta = 0; // sign of d(eta)/dt (exactly so for c = 0)
    extended energy = 0;
    extended third = 0;
    extended area = 0;
};

SpheroidalState SpheroidalStateOf(const Vector3& position, const Vector3& velocity,
                                  extended mu, extended c, extended sigma) {
    const extended c2 = c * c;
    const extended csig = c * sigma;
    const extended x = position[0];
    const extended y = position[1];
    const extended zs = position[2] - csig;
    const extended vx = velocity[0];
    const extended vy = velocity[1];
    const extended vz = velocity[2];

    const extended zs2 = zs * zs;
    const extended rsq = (x * x + y * y) + zs2;
    const extended vsq = (vx * vx + vy * vy) + vz * vz;
    const extended rv = (x * vx + y * vy) + zs * vz;

    SpheroidalState st;
    // Outside the focal disc (r' > c, every satellite) d > 0 and the sum does not cancel.
    const extended d = rsq - c2;
    const extended rho2 = (std::sqrt(d * d + (c2 * 4) * zs2) + d) * 0.5L;
    st.rho = std::sqrt(rho2);
    st.eta = zs / st.rho;

    // k = 2 mu/(rho^2 + c^2 eta^2); the potential is U = mu (rho - c sigma eta)/(rho^2 + c^2 eta^2).
    const extended c2eta2 = (c2 * st.eta) * st.eta;
    const extended k = (mu * 2) / (rho2 + c2eta2);
    st.urho = st.rho * rv + (c2 * st.eta) * vz;
    st.ueta = st.rho * vz - st.eta * rv;
    st.energy = vsq - (st.rho - csig * st.eta) * k;
    st.third = ((rv * rv - rsq * vsq) + (c2 * vz) * vz) - (st.rho * c2eta2 + (csig * st.eta) * rho2) * k;
    st.area = x * vy - vx * y;
    return st;
}

// The angles of a state on a complete orbit, from its spheroidal coordinates and
// the longitude of the position.
void AnglesOnOrbit(const EulerOrbit& orbit, const SpheroidalState& st, extended x, extended y,
                   extended& l, extended& g, extended& h) {
    // The anomaly E of the rho-motion; E and phi lie in the same half-turn, the
    // one in which rho increases for urho >= 0.
    const extended cosE = (1 - st.rho / orbit.a) / orbit.e;
    extended sinE = std::sqrt(std::fabs(1 - cosE * cosE));
    if (st.urho < 0) sinE = -sinE;
    const extended E = PositiveQuadrantAngle(sinE, cosE);

    const extended cosPhi = (cosE - orbit.eAnom) / (1 - orbit.eAnom * cosE);
    extended sinPhi = std::sqrt(std::fabs(1 - cosPhi * cosPhi));
    if (st.urho < 0) sinPhi = -sinPhi;
    const extended phi = PositiveQuadrantAngle(sinPhi, cosPhi);

    // psi runs from 0 at eta1 to pi at eta2 while eta increases.
    const extended cosPsi = (st.eta - orbit.etaMid) / (st.eta * orbit.etaEcc - orbit.s);
    extended sinPsi = std::sqrt(std::fabs(1 - cosPsi * cosPsi));
    if (st.ueta < 0) sinPsi = -sinPsi;
    const extended psi = PositiveQuadrantAngle(sinPsi, cosPsi);

    MultipleAngleSines sines;
    BuildMultipleAngleSines(cosPhi, sinPhi, cosPsi, sinPsi, sines);
    const extended sg = GSeriesSum(orbit, sines);
    const extended sh = HSeriesSum(orbit, sines, 0);
    const extended sl = LSeriesSum(orbit, sines);

    // l solves E - eKep sin E - kL (phi - l) + Sl = l. E and phi are reduced to
    // one turn, l is not: it is taken within half a turn of phi, so that phi - l
    // in g and h is the small periodic difference and not a full turn off.
    extended lv = (((E - orbit.eKep * sinE) - orbit.kL * phi) + sl) * orbit.lScale;
    const extended dl0 = phi - lv;
    if (dl0 > pi) lv = lv + twoPi;
    if (dl0 < -pi) lv = lv - twoPi;

    const extended dl = phi - lv;
    const extended gv = ((psi - phi) - orbit.kG * dl) - sg;

    const NodeDirection node = NodeRelation(orbit, cosPsi, sinPsi);
    const extended w = PositiveQuadrantAngle(node.sw, node.cw);
    const extended lambda = PositiveQuadrantAngle(y, x);
    const extended hv = ((lambda - w) - orbit.kH * dl) - sh;

    l = lv;
    g = gv;
    h = hv;
}

}  // namespace

void StateToElements(Vector3 position, Vector3 velocity, EulerOrbit& orbit, extended& l,
                     extended& g, extended& h) {
    const SpheroidalState st = SpheroidalStateOf(position, velocity, orbit.mu, orbit.c, orbit.sigma);
    orbit.energyInt = st.energy;
    orbit.thirdInt = st.third;
    orbit.areaInt = st.area;
    BuildIntermediateOrbit(orbit, st.energy, st.third, st.area);
    AnglesOnOrbit(orbit, st, position[0], position[1], l, g, h);
}

StateIntegrals IntegralsOfState(const Vector3& position, const Vector3& velocity, extended mu,
                                extended c, extended sigma) {
    const SpheroidalState st = SpheroidalStateOf(position, velocity, mu, c, sigma);
    return {st.rho, st.eta, st.energy, st.third, st.area};
}

void AnglesOfState(Vector3 position, Vector3 velocity, const EulerOrbit& orbit, extended& l,
                   extended& g, extended& h) {
    const SpheroidalState st = SpheroidalStateOf(position, velocity, orbit.mu, orbit.c, orbit.sigma);
    AnglesOnOrbit(orbit, st, position[0], position[1], l, g, h);
}

} // namespace pramutik
