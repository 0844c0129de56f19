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
// of first order. Its average over the mean anomaly, <dU>, is taken on the
// intermediate orbit's own ellipse (its a and e, its pericentre g - pi/2 at the
// start, the start's osculating i), in the elements (a, e cos w, e sin w, i)
// that stay regular as e -> 0, and Lagrange's equations in the nonsingular
// elements give
//  - the secular rates of the node (into nH), of the turning of the
//    eccentricity vector by the even dJ_n (into nG) and of the mean longitude
//    less that turning (into nL);
//  - the push of the odd dJ_n on the eccentricity vector and the rate of i,
//    which no frequency can carry: the long-period drift that
//    corrections/zonal_corrected_orbit.hpp applies;
//  - the mean start energy (the start's osculating energy integral carries the
//    short-period part 2 (dU(r0) - <dU>)).
// Derivations: zonal_correction.cpp.
//
// Domain: bound orbits, sin i > 1e-12 at the start, any eccentricity of the
// start (an osculating e of 0 included; the orbit's own e is that of the
// construction, orbit_state.hpp). Near-equatorial orbits are in the domain
// but the node rate and the nodal-frame push grow as 1/sin i; measured at
// 0.5 degrees they are still regular to rounding.
//
// Accuracy and what is left out (7 days, first state):
//  - second-order terms of order J2 dJ_n in the rates and in the push (the
//    average is taken over a Kepler ellipse, not over the two-centre orbit with
//    its J2 short-period motion): the frequencies fitted to integrated
//    trajectories differ from the corrected ones by 0.07 to 0.6 percent of the
//    first-order rates (test orbits 1 and 3, J2..J70);
//  - the short-period terms of dU in the angles and in the integrals: a
//    periodic error of metres that does not grow;
//  - the drift's linear form: the push is taken at the start's eccentricity.
// Measured in the zonal field J2..J70 from the first state with the drift:
// 1 to 60 m on LEO (400 to 1500 km, inclinations 2 to 175 degrees, osculating
// e from 1e-6), eccentric, MEO and GEO orbits, against 0.6 to 18 km plain; test
// orbits 1 to 6: 0.012, 0.003, 0.002, 0.002, 0.001, 0.004 km. Cost: two
// averages of 2N + 2 points (the whole and the even part) at set-up.
//
// References: D. Brouwer, Solution of the problem of artificial satellite theory
// without drag, Astron. J. 64, 378 (1959); Y. Kozai, The motion of a close
// Earth satellite, Astron. J. 64, 367 (1959); D. A. Vallado, Fundamentals of
// Astrodynamics and Applications, 4th ed. (2013), chapter 9 (Lagrange's
// planetary equations, the secular rates of the zonal harmonics); R. A.
// Broucke, P. J. Cefola, On the equinoctial orbit elements, Celest. Mech. 5,
// 303 (1972) (the nonsingular form); W. M. Kaula, Theory of Satellite Geodesy
// (1966) (averages of zonal terms over an orbit; the frozen eccentricity).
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

// Given: mu (km^3/s^2), the left-out zonals, the reference ellipse and the
// average on it (AverageOverMeanAnomaly). Returned: the first-order rates of
// Lagrange's planetary equations in the nonsingular elements, split as
// ZonalRates says (the turning of the even dJ_n from an average of their own).
// Regular as e -> 0.
ZonalRates LagrangeRates(extended mu, const LeftOutZonals& zonals, const ReferenceEllipse& ellipse,
                         const MeanLeftOutPotential& mean);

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
