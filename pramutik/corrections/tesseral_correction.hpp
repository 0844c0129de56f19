#pragma once
// The tesseral correction: a first-order correction of the intermediate orbit
// for the tesseral and sectorial harmonics of the gravity field (order m >= 1),
// which the two fixed centres leave out: position and velocity corrections at
// any time of the arc.
//
// Method: semi-analytic, in the manner of the Draper semi-analytic theory. The
// Gauss rates of the nonsingular elements (a, e cos w, e sin w, i, Omega,
// M + w) under the tesseral acceleration are sampled on the intermediate
// orbit's mean Kepler ellipse at the start, Fourier-analysed in the mean
// longitude L, and every term exp(i (j L + k w - m lambda)) (lambda the
// Greenwich angle minus the node) is integrated in closed form along the
// intermediate orbit's secular motion, so that each term divides by its true
// frequency. The zonal long-period drift belongs to the zonal correction
// (zonal_corrected_orbit.hpp). Derivation: the top of the .cpp.
//
// Accuracy: against the full 70 x 70 JGM-3 field over 7 days with both
// corrections, LEO median 0.106 km from the first state, 0.039 km fitted;
// MEO to GEO 0.3 to 6 m; test orbit 1 0.024 km (0.009 km fitted). The tables
// per orbit class and per variant tried are in docs/tesseral.md and
// docs/accuracy.md.
// Left out, with its measured size (docs/tesseral.md):
//  - the J2 short-period motion in the reference geometry beyond the start
//    offset of a: a few parts in 1e3 of the tesseral effect, most of what
//    remains, along-track and linear in t (up to 0.53 km for sun-synchronous
//    orbits at 300 to 560 km, 0.14 km fitted);
//  - the frozen pericentre of the sampled ellipse (pericentres = 1): the
//    e-dependent terms keep the frequency j (nL + nG) - m lambdadot, off by
//    k nG (sampling 8 directions helps near-circular orbits, aliases at
//    e >= 0.3);
//  - a term within 1e-13 rad/s of the pericentre rate, carried with the
//    turning of the eccentricity vector to first order only;
//  - the second order in the tesseral field (some 1e-6 relative) and the
//    terms below the tolerance (metres at the default 1e-5 km).
//
// Precision: computed in double (the correction is below 1e2 km, so rounding
// leaves below 1e-11 km); the phases are formed in extended from the start
// time and reduced to one turn before rounding; a sum of N terms of
// amplitudes A_k errs by at most u sum_k |A_k| (4 (|j_k| + |k_k| + m_k + 2) + N),
// u = 2^-53. The sum runs in vectors of two lanes (every x86-64), four (AVX)
// or eight (AVX-512F), the widest the processor has (chosen at run time),
// each lane in the scalar order and without fused multiply-adds: the same
// bits in every width and on every compiler that honours the vector
// extension.
//
// Thread safety. MakeTesseralCorrection may run on several threads at once
// (study builds corrections in parallel): FFTW's planner, which is not
// thread-safe, is entered under a mutex shared by every call; the set-up's own
// threads share nothing but read-only inputs. TesseralCorrectionAt and
// TesseralElementCorrections read the correction only and may be called from
// any number of threads (their scratch arrays are thread-local).
//
// References: W. M. Kaula, Theory of Satellite Geodesy (Blaisdell, 1966),
// chapter 3 (the tesseral disturbing function in the phases j L - m lambda,
// resonance); D. A. Danielson, C. P. Sagovac, B. Neta, L. W. Early,
// Semianalytic Satellite Theory, Naval Postgraduate School NPS-MA-95-002
// (1995), sections 2-4 (equinoctial elements, Gauss equations, tesseral
// short-periodic terms); P. J. Cefola, Equinoctial orbit elements: application
// to artificial satellite orbits, AIAA paper 72-937 (1972); R. A. Broucke,
// P. J. Cefola, On the equinoctial orbit elements, Celest. Mech. 5, 303
// (1972); O. Montenbruck, E. Gill, Satellite Orbits (Springer, 2000), section
// 3.2 (V_nm, W_nm and the acceleration); M. Frigo, S. G. Johnson, FFTW
// manual, section "Thread safety".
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
    int pericentres = 1;               // directions of the pericentre sampled, a power of two up to 64
    int threads = 0;                   // set-up threads; 0: the available cores (AvailableCores), at most 8
    bool meanEllipse = true;           // reference: the orbit's mean ellipse (else the start's osculating)
};

// One kept term (j, k, m): the element corrections are Re[coef_q z] with
// z = e^(i (j L(t) + k w(t) - m lambda(t))) (k = 0 unless pericentres > 1).
struct TesseralSeriesTerm {
    int j = 0;
    int k = 0;
    int m = 0;
    double nu = 0;          // rad/s, j Ldot + k wdot - m lambdadot
    // re and rateRe, im and rateIm next to each other: the sum loads twelve
    // lanes of each at once.
    double re[6] = {};      // coefficient of z in dE_q (a, ex, ey, i, Omega, L)
    double rateRe[6] = {};  // coefficient of z in d(dE_q)/dt
    double im[6] = {};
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
    int maxJ = 0, maxK = 0, maxM = 0;
    double constant[6] = {};   // constant part of dE_q (for ex, ey: the part that turns at ratePeri)
    double steady[2] = {};     // ex, ey: the part that does not turn
    double secular[6] = {};    // coefficient of t
    double quadratic[6] = {};  // coefficient of t^2 (exactly resonant terms)
    // Set-up figures.
    std::size_t candidates = 0; // terms computed before the tolerance
    int samples = 0;
    int pericentres = 0;
    int threads = 0;
    double setupSeconds = 0;    // wall-clock time of the set-up
};

// MakeTesseralCorrection: the series of the tesseral correction for one start.
//
// Given:
//   model     mu, re and the tesseral table loaded (ReadTesseralHarmonics)
//   orbit     the intermediate orbit of the start (its frequencies nL, nG, nH
//             are read; the zonally corrected orbit when that correction is on)
//   angles    the start's angles l, g, h, as StateToElements returns them
//             (they fix the mean reference ellipse)
//   position, velocity  the start state (km, km/s, model frame at
//             settings.startTime)
//   settings  degree, order, Earth's rotation and Greenwich angle, tolerance,
//             sampling, threads
// Returned: the correction with its kept terms and its set-up figures.
// Notes:
//   1. Throws pramutik::Error: InvalidArgument for a degree or order outside
//      1..70, an order above the degree, a tolerance not positive, a sample
//      count that is not a power of two from 64 to 65536, a pericentre count
//      that is not a power of two up to 64; NotBound or Equatorial for such a
//      start; Collision for a start ellipse with e >= 0.95 or its pericentre
//      inside the Earth.
//   2. A model without terms of order 1..order gives an empty series and
//      exactly zero corrections.
//   3. Domain: bound orbits, e < 0.95, not exactly equatorial, pericentre
//      outside the Earth.
//   4. Cost: one pass of the harmonic recursion per sample (512 x pericentres
//      below e = 0.3, 4096 x pericentres above; twice with the mean ellipse,
//      for the start offset), shared out over settings.threads (measured set-up
//      times: docs/tesseral.md).
//   5. Safe to call from several threads at once (see above).
TesseralCorrection MakeTesseralCorrection(const GravityModel& model, const EulerOrbit& orbit,
                                          const EulerAngles& angles, const Vector3& position,
                                          const Vector3& velocity, const TesseralSettings& settings);

// TesseralCorrectionAt: the correction of the state at t.
//
// Given:
//   correction  made by MakeTesseralCorrection
//   t           s, the same clock as startTime, either side of it
// Returned: dr (km) and dv (km/s) to add to the intermediate orbit's state;
// both zero at the start; dv is the time derivative of dr.
// Notes:
//   1. Cost: one complex product (two with pericentres > 1) and twelve
//      multiply-adds per kept term, in pairs (bench/tesseral_bench.cpp: some
//      5 us for test orbit 1's 1200 terms on one core).
void TesseralCorrectionAt(const TesseralCorrection& correction, extended t, Vector3& dr,
                          Vector3& dv);

// TesseralPositionCorrectionAt: the position correction alone.
//
// Given:
//   correction, t  as TesseralCorrectionAt
// Returned: dr (km), the same as TesseralCorrectionAt's to rounding (the same
// sums in the same order; the Kepler position without its derivative).
// Notes:
//   1. For callers that need no velocity (residuals, fits): half the
//      multiply-adds per term and no forward-mode Kepler state.
void TesseralPositionCorrectionAt(const TesseralCorrection& correction, extended t, Vector3& dr);

// The vector registers of the sum over the terms: the widest the processor
// has, or two, four (AVX) or eight (AVX-512F) lanes of double.
enum class SumLanes { Widest, Two, Four, Eight };

// Returned: true when this processor runs the sum in `lanes` (Widest and Two
// always).
bool ProcessorHasLanes(SumLanes lanes);

// TesseralElementCorrections: the six element corrections and their rates.
//
// Given:
//   correction, t  as TesseralCorrectionAt
//   dEdot          or nullptr for none
//   lanes          the registers of the sum, one the processor has
//                  (ProcessorHasLanes)
// Returned: dE (a km, ex, ey, i, Omega, L rad) and dEdot (per s) at t, for
// tests and reports; the same bits in every width.
// Notes:
//   1. Throws pramutik::Error (InvalidArgument) for lanes the processor lacks.
void TesseralElementCorrections(const TesseralCorrection& correction, extended t,
                                double dE[6], double dEdot[6], SumLanes lanes = SumLanes::Widest);

} // namespace pramutik
