#pragma once
// The intermediate orbit corrected to first order for the zonal harmonics that
// the two fixed centres leave out.
//
// The two centres reproduce the model's J2 and J3 exactly; every higher zonal
// harmonic they imply differs from the model's (the two-centre J4 is about
// -1.166e-6, JGM-3's -1.619e-6). The left-out potential
//     dU = U(model zonals J_1..J_N) - U(two centres)
//        = -(mu/r) sum_{n=1}^{70} dJ_n (R/r)^n P_n(z/r),   dJ_n = J_n^(N) - J_n^(2c),
// (J_n^(N) the model's J_n for n <= N and 0 above) is treated as a perturbation
// of first order: its average over the mean anomaly on the osculating Kepler
// ellipse of the start, <dU>(a, e, i, omega), enters Lagrange's planetary
// equations, whose secular part corrects the three frequencies,
//     nH += dOmega/dt = (dR/di) / (n a^2 eta sin i)
//     nG += domega/dt = eta/(n a^2 e) dR/de - cos i/(n a^2 eta sin i) dR/di
//     nL += dM/dt - n = -eta^2/(n a^2 e) dR/de - 2/(n a) dR/da,
// with R = <dU>, eta = sqrt(1 - e^2), n = sqrt(mu/a^3) (l, g, h of the
// intermediate orbit are the mean anomaly, the argument of pericentre plus pi/2
// and the node minus pi/2 in the Kepler limit).
//
// The start energy is made the mean one: along the perturbed motion
// v^2 - 2U(two centres) = const + 2 dU(r), so the osculating energy integral of
// the start carries 2 (dU(r0) - <dU>), which would bias the mean motion by
// -3/2 n (dU(r0) - <dU>)/(mu/2a). The orbit is rebuilt from the mean energy
// E' = E - 2 (dU(r0) - <dU>), with the third and the area integral scaled by
// E/E' and sqrt(E/E'): in the Kepler limit that changes a alone and keeps e and
// i. (Shifting the energy with the other two integrals kept would move e by
// (1 - e^2)/(2e) da/a: for a near-circular orbit, where the short-period parts
// of the energy and of the total angular momentum are equal, that is a false
// eccentricity, 0.9 km of oscillation for test orbit 2; and i would move, which
// at a start near the highest latitude puts the start outside the orbit.) The
// angles of the start are those of the state on the rebuilt orbit;
// ElementsToState is unchanged.
//
// The left-out potential comes from the zonal series, not from the difference of
// the exact two-centre potential and the model's zonal sum. The difference of
// two potentials of size mu/r that agree to 1e-6 leaves 13 of the 19 digits of
// the extended type; the series of the differences dJ_n keeps all of them. The
// two-centre harmonics J_n^(2c) = -(c/R)^n Re[(1 + i sigma)(sigma + i)^n] are
// formed here up to degree 70 (the model record keeps only 16 for its report):
// their size is about (c sqrt(1 + sigma^2)/R)^n = 0.033^n, so the terms above
// degree 16 are below 2e-24 mu/r and those above 70 below 1e-103 mu/r: the
// series is the exact two-centre potential to rounding for r > c sqrt(1 + sigma^2),
// that is everywhere outside 210 km from the centre (checked in the tests
// against the exact difference, to its rounding of a few 1e-19 mu/r).
//
// The average is a quadrature over the true anomaly f, dM = (r/a)^2/eta df:
//     <dU_n> = -dJ_n mu R^n/(a^(n+1) eta^(2n-1)) (1/2pi) int (1 + e cos f)^(n-1) P_n(sin i sin(omega + f)) df,
// a trigonometric polynomial of degree 2n - 1 in f, and so are its derivatives
// with respect to a, e, i and omega taken under the integral (analytically, per
// point). The trapezoidal rule with K equally spaced points integrates every
// trigonometric polynomial of degree below K exactly, so K = 2N + 2 points give
// the average and its four derivatives without any truncation error, for every
// degree up to N, the highest degree whose dJ_n is not below 1e-30 of the
// largest (what lies above changes dU by less than 1e-28 of itself: the
// two-centre harmonics from degree 20 on). What remains is rounding, a few
// units of 1e-19 relative to the largest term (the Legendre recursion is stable
// and every sum has positive weights); a plain double (1e-16) would show in the
// rates at 1e-16 of the correction, far below the first-order error, but the
// extended type costs little here and keeps the two-centre case zero to its
// rounding. Everything is computed in extended precision: 38 us for the field
// J2..J4 (N = 19) and 148 us for J2..J70, against 4.2 us for the plain orbit
// (bench/zonal_correction_bench, one core).
//
// What the first-order correction leaves out, measured on the catalogue orbits
// 1..6 over 7 days (angles 30/40/50, first state, fields J2..J70 and J2..J4):
//  - second-order terms of order J2 dJ: the average is taken over a Kepler
//    ellipse, not over the two-centre orbit with its J2 short-period motion, and
//    the short-period part of dU feeds back through J2. They show as an error
//    of the rates: the frequencies fitted to the integrated trajectories differ
//    from the corrected ones by 0.01 % to 2.4 % of the first-order rates, that
//    is at most 6 m along the track (nL + nG) and 12 m across it (nH) after 7
//    days in J2..J70 (orbit 1), at most 2.2 m in J2..J4 (the test
//    WhatItLeavesOutHasItsMeasuredSize of the integration tests measures them);
//  - the short-period terms of dU in the angles and in the integrals: a
//    periodic error that does not grow, 0.8 m to 6.3 m (largest |dr| over the
//    first revolution);
//  - the long-period motion of e and i that the odd dJ_n drive through
//    d<dU>/domega (de/dt = -eta/(n a^2 e) dR/domega; the intermediate orbit's e
//    and i are constants). For the near-circular orbits this is the largest
//    part of what remains: a de over 7 days is 95 m for orbit 1 and 48 m for
//    orbit 2 (J2..J70), and their residuals after the best-fitting frequencies
//    are still 0.19 km and 0.10 km, twice that. The rates are returned (eRate,
//    iRate); the tesseral correction carries them as a drift of the
//    eccentricity vector and of i (CarryZonalDrift, convert/tesseral_correction.hpp).
// Residuals with the correction (plain in brackets), km: J2..J70 0.196 (1.52),
// 0.102 (1.40), 0.012 (0.59), 0.006 (0.41), 0.007 (0.105), 0.008 (0.112);
// J2..J4 0.021 (2.82), 0.007 (1.26), 0.008 (0.61), 0.006 (0.40), 0.005 (0.104),
// 0.006 (0.116).
//
// References: D. Brouwer, Solution of the problem of artificial satellite theory
// without drag, Astron. J. 64, 378 (1959); Y. Kozai, The motion of a close
// Earth satellite, Astron. J. 64, 367 (1959); D. A. Vallado, Fundamentals of
// Astrodynamics and Applications, 4th ed. (2013), chapter 9 (Lagrange's
// planetary equations, the secular rates of the zonal harmonics); W. M. Kaula,
// Theory of Satellite Geodesy (1966) (averages of zonal terms over an orbit).
#include "pramutik/base/extended.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/orbit/euler_orbit.hpp"

namespace pramutik {

// The zonal coefficients of the left-out potential: dJ[n] = J_n^(N) - J_n^(2c).
struct LeftOutZonals {
    extended mu = 0; // km^3/s^2
    extended re = 0; // km
    int degree = 0;  // highest model degree N included
    extended dJ[MaxDegree + 1] = {}; // [1..70]; [0] unused
};

// A Kepler ellipse in elements regular as e -> 0 (the node is not needed: the
// field is axial). ex, ey are the eccentricity vector in the orbit plane, from
// the ascending node.
struct ReferenceEllipse {
    extended a = 0;  // km
    extended ex = 0; // e cos omega
    extended ey = 0; // e sin omega
    extended i = 0;  // rad, inclination
};

// The mean-anomaly average of the left-out potential and its derivatives.
struct MeanLeftOutPotential {
    extended R = 0;     // km^2/s^2, <dU>
    extended dRda = 0;  // km/s^2
    extended dRdex = 0; // km^2/s^2
    extended dRdey = 0; // km^2/s^2
    extended dRdi = 0;  // km^2/s^2 per rad
};

// First-order rates of Lagrange's equations from <dU>, split into what the
// frequencies carry and the long-period push of the eccentricity vector.
struct ZonalRates {
    extended node = 0;        // rad/s, dOmega/dt, added to nH
    extended pericentre = 0;  // rad/s, turning of the eccentricity vector by the even dJ_n, added to nG
    extended meanAnomaly = 0; // rad/s, d(M + omega)/dt - n - pericentre, added to nL
    extended push[2] = {};    // 1/s, d(ex, ey)/dt less the turning at `pericentre`: the drift
    extended iRate = 0;       // rad/s, di/dt: the drift of i
};

// Everything the correction of one start state consists of.
struct ZonalCorrection {
    int degree = 0;             // the model's zonals J_1..J_degree were included
    ReferenceEllipse ellipse;   // the intermediate orbit's own a, e, pericentre; the start's i
    MeanLeftOutPotential mean;  // <dU> and its derivatives on it
    ZonalRates rates;           // into nL, nG, nH, and the drift
    extended energyBias = 0;    // km^2/s^2, 2 (dU(r0) - <dU>), taken from energyInt
};

// Given: model with mu, re, J[1..70], c and sigma filled; degree N, 2 <= N <= 70.
// Returned: dJ_n = J_n (n <= N, else 0) minus the two-centre J_n, n = 1..70.
// Notes: throws pramutik::Error: InvalidArgument for a degree outside 2..70,
// NoTwoCentreSolution for a model without two centres (c, re or mu not positive).
LeftOutZonals MakeLeftOutZonals(const GravityModel& model, int degree);

// Given: the left-out zonals and a position r (km, |r| > 210 km). Returned: dU(r) (km^2/s^2).
extended LeftOutPotential(const LeftOutZonals& zonals, const Vector3& r);

// Given: the plain intermediate orbit of a start (StateToElements or
// OrbitOfState), the start's angles l, g, h on it, and the start position (km)
// and velocity (km/s). Returned: the reference ellipse of the correction: the
// orbit's own a and e with its pericentre g - pi/2 at the start (what the
// osculating ellipse of the start is after the J2 short-period motion is taken
// out), and the start's osculating inclination.
// Notes: throws pramutik::Error: NotBound for a state that is not bound,
// Equatorial for sin i <= 1e-12 (the node that the rates move is undefined).
// Any e >= 0 of the orbit is in the domain, e = 0 included.
ReferenceEllipse ReferenceEllipseOf(const EulerOrbit& orbit, const EulerAngles& angles, const Vector3& position,
                                    const Vector3& velocity);

// Given: left-out zonals, an ellipse with 0 <= e < 1 and 0 < i < pi. Returned:
// <dU> over the mean anomaly and its partial derivatives in a, ex, ey, i,
// exact to rounding (trapezoidal rule over the argument of latitude, 2N + 2
// points). Regular at e = 0.
MeanLeftOutPotential AverageOverMeanAnomaly(const LeftOutZonals& zonals, const ReferenceEllipse& ellipse);

// Given: mu (km^3/s^2), the left-out zonals and the reference ellipse.
// Returned: the first-order rates of Lagrange's planetary equations in the
// nonsingular elements, split as ZonalRates says. Regular as e -> 0.
ZonalRates LagrangeRates(extended mu, const LeftOutZonals& zonals, const ReferenceEllipse& ellipse);

// Given: model (mu, re, J, c, sigma filled), zonal degree N (2..70), the plain
// intermediate orbit of a start state and the start's angles on it, the start
// position (km) and velocity (km/s) in the model's frame. Returned: the
// correction of that start. Notes: the errors of MakeLeftOutZonals and
// ReferenceEllipseOf.
ZonalCorrection ComputeZonalCorrection(const GravityModel& model, int degree, const EulerOrbit& orbit,
                                       const EulerAngles& angles, const Vector3& position,
                                       const Vector3& velocity);

// Given: an orbit that StateToElements built from the start state of the
// correction (its energyInt, thirdInt, areaInt are the start's). Returned: the
// orbit rebuilt from the mean energy (thirdInt and areaInt scaled with it, so
// that e and i stay) with nL, nG, nH increased by the rates. nG and nH are then
// no longer nL kG and nL kH: kG and kH describe the angle series, the
// frequencies the motion. The angles of the start on it come from AnglesOfState
// (BuildZonalCorrectedOrbit of the conversions does both, and adds the drift).
// Notes: the construction's domain (bound, non-equatorial) applies.
void CorrectOrbitForZonals(EulerOrbit& orbit, const ZonalCorrection& correction);

} // namespace pramutik
