#pragma once
// The fast evaluation path of the orbit's state: ElementsToState's formulas in
// double instead of extended, on angles reduced to one turn.
//
// The extended path (conversion.hpp, ElementsToState) is the batch program's:
// it evaluates the Kepler-like equation, the series and the state in the
// 64-bit significand, on the angles as they grow (thousands of radians after a
// few days), and its sines of those angles carry an exact argument reduction
// that costs about a quarter of the whole. The fast path runs the same source
// (elements_to_state.cpp, a template on the orbit record) on a FastOrbit, the
// orbit's fields rounded to double, after reducing l, g and h to [-pi, pi) in
// extended precision. The state is a periodic function of each of l, g, h with
// period 2 pi (E and phi follow l by whole turns, the differences phi - l, the
// anomaly psi and the longitude by whole turns of g and h), so the reduction
// does not change it.
//
// Error analysis (difference fast minus extended, same orbit and angles):
//   1. Reduction: l - 2 pi k with 2 pi split into a 32-bit head, whose product
//      with k is exact for |k| < 2^31, and a 64-bit tail; the reduced angle is
//      exact to some 2^-64 rad, and its rounding to double, at most
//      pi 2^-53 = 3.5e-16 rad, is the first error of the fast path. It does not
//      depend on how far the angles have grown.
//   2. The fields rounded to double: a relative 2^-53 each; in the position
//      a 2^-53 (a = 7000 km: 7.8e-13 km) from a, and from the angle-like
//      coefficients (series, eKep, kG, kL, kH, all below 1) an absolute
//      error of a few 2^-53 rad in the phases, again a few 1e-13 km.
//      The frequencies nL, nG, nH are not used here: the angles come in
//      extended from AdvanceAngles, so the error of the rates, multiplied by
//      the time, stays in the extended angles shared by both paths.
//   3. The evaluation: some forty operations and seven trigonometric and
//      square-root calls per Newton pass in double, each within one unit in the
//      last place (glibc's double sin, cos, atan and sqrt); the Newton
//      correction of E contracts (the neglected derivative of the series,
//      below 1e-2, is the factor per pass), so the errors of earlier passes do
//      not pile up. Near a polar orbit 1 - eta^2 is small at the turns of the
//      eta-motion and its rounding is amplified in the velocity, by up to
//      1/|cos i| (measured).
//   The bound, with kappa = 30 roundings:
//     |dr| <= kappa r_max 2^-53 + 4 |l| a 2^-64,
//     |dv| <= kappa v_max 2^-53 / sqrt(1 - s^2),
//   r_max the apocentre distance, v_max the pericentre speed, l the mean-like
//   angle in rad. The first term does not depend on time: the fast path's
//   difference does not grow with the angles. The second is the extended
//   path's own rounding of the unreduced angles (and of E, whose iteration ends
//   at the rounding of E once |E| > 2^13 rad), shared up to the reduction: it
//   grows linearly with time, in the bound for a low orbit (a = 7000 km, 93
//   rad per day) by 1.4e-13 km per day. Over 7 days the bound is 2.4e-11 km
//   for a low orbit and 1.4e-10 km for a geostationary one, inside 1e-9 km.
//   Measured (six catalogue orbits, 2000 random times in half a day):
//   |dr| at most 12 to 20 units of a 2^-53 from day 0 to day 70 (1.2e-11 km
//   for orbit 1, 5.7e-11 km for orbit 6, a = 4 Earth radii, e = 0.7), 28 to 87
//   units at day 500 (6.7e-11 km for orbit 1); |dv| at most 65 units of
//   v_max 2^-53 (4.7e-14 km/s, orbit 2 at i = 98.1 deg), 1.2e-14 km/s for
//   orbit 1. Past 500 days the second term takes over; the reduction itself
//   holds to |l| < 2^33 rad.
//
// The Kepler-like iteration ends on the fast path when the change of E falls to
// 1e-14 rad (1e-15 rad on the extended one, below the rounding of a double E
// of a few radians): the contraction of the pass, below 1e-2, leaves E within
// 1e-16 rad of its limit.
//
// References: W. J. Cody and W. Waite, Software Manual for the Elementary
// Functions, Prentice-Hall (1980), ch. 8 (reduction by a split constant).
#include "pramutik/base/angles.hpp"
#include "pramutik/base/extended.hpp"
#include "pramutik/orbit/euler_orbit.hpp"

namespace pramutik {

// Which path evaluates a state: extended, the batch program's bits; fast, the
// double path above (within 1.4e-10 km of extended over 7 days for Earth
// orbits up to geostationary, 2.4e-11 km for a low orbit).
enum class Precision { extended, fast };

// The fields of an orbit that the state at given angles reads, rounded to
// double (the same names and meaning as in EulerOrbit).
struct FastOrbit {
    double c = 0, sigma = 0, areaInt = 0;
    double a = 0, e = 0, s = 0, alpha = 0, eAnom = 0, etaMid = 0, etaEcc = 0, beta = 0;
    double gEta = 0, gRho = 0, k2Eta = 0, k2Rho = 0, eKep = 0, kH = 0, kL = 0, kG = 0;
    double gPsi[6] = {}, gPhi[6] = {};
    double hPsi[11] = {}, hPhi[11] = {};
    double lPsi[11] = {}, lPhi[11] = {};
};

// Given: a complete orbit. Returned: its fields for the state, rounded to double.
FastOrbit NarrowOrbit(const EulerOrbit& orbit);

// FastElementsToState: position (km) and velocity (km/s) at angles l, g, h.
// Given:    the narrowed orbit; any finite angles l, g, h (rad, |l|, |g|, |h| <
//           2^33 rad, reduced here)
// Returned: the state, widened to extended; true when the Kepler-like equation
//           converged (change of E at most 1e-14 rad or 4 |E| 2^-52 rad within
//           55 passes), false when the last pass was used without it
// Notes:    unchecked (StateOfOrbit with Precision::fast is the checked call);
//           within the bound above of ElementsToState (|dr| <= 30 r_max 2^-53
//           + 4 |l| a 2^-64).
bool FastElementsToState(const FastOrbit& orbit, extended l, extended g, extended h, Vector3& position,
                         Vector3& velocity);

} // namespace pramutik
