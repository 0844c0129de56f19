#pragma once
// A first-order correction of the intermediate orbit for the tesseral and
// sectorial harmonics of the gravity field (order m >= 1), which the two fixed
// centres leave out entirely: position and velocity corrections at any time.
//
// Method (semi-analytic, in the manner of the Draper semi-analytic theory).
// The disturbing acceleration is that of the terms of order m >= 1 only,
//     U_T = (mu/R) sum_{m>=1} sum_{n>=m} (C_nm V_nm + S_nm W_nm)
// (unnormalised coefficients, Cunningham's V_nm, W_nm; see below), evaluated
// in the frame that rotates with the Earth. The state is described by the
// nonsingular osculating elements
//     E = (a, ex = e cos w, ey = e sin w, i, Omega, L = M + w)
// of the Kepler ellipse (mu of the model). To first order the perturbation
// dE(t) = E(t) - E_ref(t) of these elements obeys Gauss's form of Lagrange's
// planetary equations, dE/dt = (dE/dv) a_T(r), with a_T the tesseral
// acceleration and dE/dv the velocity columns of the inverse of the Kepler
// state Jacobian d(r, v)/dE, computed here to rounding by forward-mode
// differentiation of the Kepler state (no hand-written Gauss equations).
//
// 1. Kaula's phases. On a reference Kepler ellipse (a, ex, ey, i frozen) the
//    tesseral acceleration is a function of the two phases L and
//    lambda = theta - Omega (theta the Greenwich angle). Rotating the Earth by
//    an angle phi multiplies the order-m part of V_nm + i W_nm by e^(-i m phi),
//    so in the inertial frame
//        a_T(L, lambda) = sum_m Re[A_m(L) e^(-i m lambda)],
//        A_m = a[C_nm, S_nm] + i a[-S_nm, C_nm]   (both at lambda = 0),
//    and the dependence on lambda is exact: only L is sampled, on N_L equally
//    spaced points (a power of two: 512 below e = 0.3, 4096 above). The
//    trapezoidal rule is exact for every harmonic below N_L/2; a grid four
//    times finer changes the 7-day figures of the six catalogue orbits by less
//    than 0.1 m, so the aliasing error is negligible.
//    The reference ellipse is the mean Kepler ellipse of the intermediate
//    orbit at the start (the osculating elements of its states over one
//    revolution, taken back to t = 0 along its rates and averaged): the start's
//    osculating ellipse differs from it by the J2 short-period terms (up to
//    10 km in a), which change a term of degree n by (n + 1) da/a.
// 2. The six rates G_qm(L) = (dE_q/dv) A_m(L) are Fourier-analysed in L with
//    FFTW: dE_q/dt = sum_{m,j} Re[g_qmj e^(i (j L - m lambda))].
// 3. Along the reference motion L = L0 + Ldot t, lambda = lambda0 + lambdadot t,
//    with Ldot = nL + nG and lambdadot = omegaE - nH from the intermediate
//    orbit's frequencies (in the Kepler limit l, g, h are M, w + pi/2 and
//    Omega - pi/2), every term integrates in closed form from the start:
//        dE_q(t) = sum Re[g_qmj (e^(i phi(t)) - e^(i phi(0)))/(i nu)],
//        phi = j L - m lambda,  nu = j Ldot - m lambdadot.
//    The reference rates follow the perturbed elements: with K_qp the
//    derivative of the rate of E_q with respect to E_p (the Kepler
//    dn/da = -3n/(2a) in L; the J2 secular rates of Omega, w and L in a, e, i;
//    the turning of the eccentricity vector at wdot), dE_q gets also
//    sum_p K_qp int_0^t dE_p dt. This gives terms in 1/nu^2 and a secular part
//    linear in t (the start's osculating a is not the mean one, and a constant
//    offset of a, e or i moves the node and the pericentre through J2: for a
//    low orbit this coupling alone is worth up to 0.8 km in 7 days). This
//    initial-value form needs no special case near a resonance: each term
//    stays bounded by |g| t (and |g| K t^2/2) for small nu; a term with
//    |nu| < 1e-13 rad/s is carried as the polynomial itself.
// 4. The corrected position is the Kepler position of E_ref(t) + dE(t) minus
//    that of E_ref(t), E_ref(t) = (a, e cos w(t), e sin w(t), i, Omega(t), L(t))
//    with w(t) = w0 + nG t, Omega(t) = Omega0 + nH t; the difference (not the
//    linearised J dE) keeps an along-track shift of many km on the orbit's
//    curve. The velocity correction is the exact time derivative of the
//    position correction (forward-mode differentiation along
//    dE_ref/dt + d(dE)/dt), so the corrected velocity is the derivative of the
//    corrected position.
// 5. The zonal long-period drift of the eccentricity vector and of i is the
//    zonal correction's (convert/zonal_corrected_orbit.hpp): this correction
//    carries the tesseral terms alone.
//
// Terms. A term (j, m) is kept when its largest position effect,
//     max(|g_a|/|nu| (1 + 3n/(2|nu|)), a |g_q|/|nu| for q = ex, ey, i, Omega, L) (km),
// reaches the tolerance (default 1e-5 km). Near-resonant terms are always kept.
// Measured on the catalogue orbits (full 70 x 70 JGM-3 field, 7 days): 1204
// terms for orbit 1, about 200 for orbits 2 to 5, 2822 for orbit 6; a ten
// times smaller tolerance (2 to 3 times the terms) moves the residuals by at
// most 35 m, a ten times larger one leaves up to 0.25 km more.
//
// Precision. The correction is computed in double. Its size is below 1e2 km,
// so rounding of relative 1e-16 leaves below 1e-11 km; the phases are formed in
// extended from the start time and reduced to one turn before rounding to
// double, so no long running clock enters. The result added to an extended
// intermediate-orbit state is therefore the same as one computed in extended
// to far below the theory's own error (metres). For a model without tesseral
// terms no term is kept and the correction is exactly zero.
// The phases of the terms are not evaluated one by one: the unit numbers
// e^(iL) and e^(-i lambda) (one sine and cosine each) are raised to the powers
// j and m by repeated multiplication, and each term's e^(i(jL - m lambda)) is
// one complex product of two such powers. Each product errs by at most
// 2 sqrt(2) u (u = 2^-53) and the unit numbers by u, so a term's phase factor
// is within 4 (|j| + m + 1) u of its value, and the sum of N terms of amplitude
// A_k within u sum_k |A_k| (4 (|j_k| + m_k + 1) + N): for orbit 1 (1204 terms,
// |j| + m up to 63, amplitudes summing to 0.39 km in a and 2.3e-4 rad in L)
// 6.4e-14 km in a and 3.7e-17 rad in L, measured 8.6e-16 km and 5.2e-19 rad;
// for orbit 6 (2715 terms, |j| + m up to 170) 8.6e-13 km, measured 1.9e-15 km
// (the test TesseralSum.PowersOfThePhasesMatchTheTermByTermSumToTheBound). The sum runs over pairs of element components in
// two-lane vectors, each lane in the scalar sum's order, so the result is the
// same to the bit on every compiler that honours the vector extension.
//
// Error analysis (what first order leaves out), in decreasing size for the
// catalogue orbits over 7 days:
//  - the reference ellipse is a Kepler ellipse, not the intermediate orbit:
//    the J2 short-period motion (about 1e-3 relative in a, e, i) modulates the
//    sampled field by (n + 1) da/a, a few percent for the high degrees, and
//    the Jacobian of the position by about 1e-3;
//  - the frozen ellipse: e and w, i change along the motion (w by nG t, several
//    degrees a week; e, i by the zonal long-period terms); the rates are those
//    of the start's e, w: an error of order e dw relative in the e-dependent
//    terms;
//  - second order in the tesseral field itself (C_22 times the first-order
//    displacement, about 1e-6 relative) and the J2 x C_nm coupling beyond the
//    secular rates carried in K (the J2 short-period terms times the tesseral
//    ones), about 1e-3 relative, growing like t^2 in L near a resonance;
//  - dropped terms (each below the tolerance; metres at the default).
// Measured: against the tesseral effect itself (integrations of the 70 x 70
// field minus the zonal field, 7 days) the residual is 4 to 65 m for orbits
// 1 to 6 at angles 30/40/50, up to 0.15 km for orbit 1 at other angles (where
// the effect reaches 119 km): 0.1 to 0.6 percent of the effect. With the zonal
// correction (and its drift), against the 70 x 70 field, 7 days from the first
// state: up to 0.06 km for orbits 1 to 6 (orbit 1 at other angles up to 0.16 km)
// and up to 0.32 km for LEO from 420 to
// 1500 km and near-circular starts (osculating e from 1e-6), below 1 m for MEO
// and GEO. The frozen reference ellipse is what is left out first: for low
// orbits near the equator, whose pericentre turns by 50 to 110 degrees and
// node by up to 56 degrees in 7 days, 1.0 to 1.7 km remain (400 km, i = 2 and
// 5 degrees), against some 0.04 km in the zonal field alone. For a field with only (2, 2) beside the zonals of the
// two centres the residual is below 0.4 percent of the (2, 2) effect plus 1 m
// over a day (checked in the tests).
//
// References: W. M. Kaula, Theory of Satellite Geodesy (Blaisdell, 1966),
// chapter 3 (the tesseral disturbing function in the phases j L - m lambda,
// resonance); D. A. Danielson, C. P. Sagovac, B. Neta, L. W. Early,
// Semianalytic Satellite Theory, Naval Postgraduate School NPS-MA-95-002
// (1995), sections 2-4 (equinoctial elements, Gauss equations, tesseral
// short-periodic terms in the phases of the satellite and of the Earth);
// P. J. Cefola, Equinoctial orbit elements: application to artificial
// satellite orbits, AIAA paper 72-937 (1972); R. A. Broucke, P. J. Cefola,
// On the equinoctial orbit elements, Celest. Mech. 5, 303 (1972);
// O. Montenbruck, E. Gill, Satellite Orbits (Springer, 2000), section 3.2
// (V_nm, W_nm and the acceleration).
#include <cstddef>
#include <vector>

#include "pramutik/base/extended.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/orbit/euler_orbit.hpp"
#include "pramutik/convert/nonsingular_elements.hpp"
#include "pramutik/corrections/zonal_correction.hpp"

namespace pramutik {

struct TesseralSettings {
    int degree = MaxDegree; // highest degree n of the tesseral terms
    int order = MaxDegree;  // highest order m (1..degree)
    extended earthRate = 7.292115e-5L; // rad/s
    extended greenwich0 = 0;           // rad, Greenwich angle at the start time
    extended startTime = 0;            // s, time of the start state
    double tolerance = 1e-5;           // km, smallest kept term (position effect)
    int samples = 0;                   // points in L, a power of two; 0: by eccentricity
    int threads = 0;                   // set-up threads; 0: the available cores (AvailableCores), at most 8
    bool meanEllipse = true;           // reference: the orbit's mean ellipse (else the start's osculating)
};

// One kept term (j, m): the element corrections are Re[coef_q z] with
// z = e^(i (j L(t) - m lambda(t))).
struct TesseralSeriesTerm {
    int j = 0;
    int m = 0;
    double nu = 0;          // rad/s, j Ldot - m lambdadot
    double re[6] = {};      // coefficient of z in dE_q (a, ex, ey, i, Omega, L)
    double im[6] = {};
    double rateRe[6] = {};  // coefficient of z in d(dE_q)/dt
    double rateIm[6] = {};
};

struct TesseralCorrection {
    double mu = 0;
    NonsingularElements start; // osculating elements of the start state
    double e = 0, w0 = 0;      // eccentricity, argument of pericentre at the start
    double rateL = 0, rateNode = 0, ratePeri = 0, rateLambda = 0; // rad/s
    double lambda0 = 0;        // rad, Greenwich angle minus node at the start
    extended startTime = 0;    // s
    std::vector<TesseralSeriesTerm> terms;
    int maxJ = 0, maxM = 0;
    double constant[6] = {};   // constant part of dE_q
    double secular[6] = {};    // coefficient of t
    double quadratic[6] = {};  // coefficient of t^2 (exactly resonant terms)
    // Set-up figures.
    std::size_t candidates = 0; // terms computed before the tolerance
    int samples = 0;
    int threads = 0;
    double setupSeconds = 0;    // wall-clock time of the set-up
};

// Given: model with mu, re and the tesseral table loaded; the intermediate orbit
// of the start (its frequencies nL, nG, nH are read; the zonal-corrected orbit
// when that correction is on) and the start's angles l, g, h; the start state (km,
// km/s, model frame at settings.startTime); settings. Returned: the correction
// with its kept terms. The start's angles on the orbit (as StateToElements
// returns them) fix the mean reference ellipse. Notes: 1. throws pramutik::Error:
// InvalidArgument for a degree or order outside 1..70, an order above the
// degree, a tolerance not positive, a sample count that is not a power of two
// from 64 to 65536; NotBound or Equatorial for such a start; Collision for a
// start ellipse with e >= 0.95 or its pericentre inside the Earth; 2. a model without terms of order 1..order gives an empty
// series and exactly zero corrections; 3. domain: bound orbits, e < 0.95, not
// equatorial, pericentre outside the Earth.
TesseralCorrection MakeTesseralCorrection(const GravityModel& model, const EulerOrbit& orbit,
                                          const EulerAngles& angles, const Vector3& position,
                                          const Vector3& velocity, const TesseralSettings& settings);

// Given: the correction, a time t (s, same clock as startTime). Returned: dr (km)
// and dv (km/s) to add to the intermediate orbit's state; both zero at the start.
// dv is the time derivative of dr. Cost: one complex product and twelve
// multiply-adds per kept term, in pairs (measured: 5.0 us for orbit 1, 1204
// terms, one core; 1 us would need four-lane vectors or fewer terms).
void TesseralCorrectionAt(const TesseralCorrection& correction, extended t, Vector3& dr,
                          Vector3& dv);

// The six element corrections and their rates at t (for tests and reports).
void TesseralElementCorrections(const TesseralCorrection& correction, extended t,
                                double dE[6], double dEdot[6]);

} // namespace pramutik
