#pragma once
// The spherical-harmonic model of the Earth's gravity field: the two constants,
// the zonal harmonics J_n (unnormalised, J2 > 0 for the oblate Earth), the table
// of all coefficient lines (unnormalised), and the two-centre parameters c and
// sigma derived from J2 and J3 (two_centre.hpp).
//
// The model file (data/jgm3.dat is JGM-3 in this layout; tools/modelconv writes
// it from GMAT .cof or ICGEM .gfc files):
//   lines 1, 2   free text
//   line 3       the equatorial radius R in m, first on the line
//   line 4       the geocentric gravitational constant GM in m^3/s^2, first on the line
//   lines 5 - 9  free text
//   line 10 on   "n m Cbar Sbar": the fully normalised coefficients times 1e6, all
//                zonal lines (m = 0) first, then the others in any order.
// Numbers are separated by characters of code 32 or less; a line ends at CR, LF
// or CR LF; the character 26 ends the file.
//
// Normalisation: C_nm = Cbar_nm sqrt((2 - delta_m0)(2n + 1)(n - m)!/(n + m)!) and
// J_n = -C_n0 (Heiskanen and Moritz 1967, section 1-14; Kaula 1966, eq. 1.34).
//
// Errors: each reader opens the file, reads it from its first line and closes it;
// a failure throws pramutik::Error naming the file: FileNotOpened or FileNotRead
// with the errno value, or MalformedFile at the line of a malformed number or of
// a line outside the layout. Nothing is printed and nothing ends the process.
//
// References:
//   Tapley, B. D., et al. (1996), The Joint Gravity Model 3, J. Geophys. Res.
//     101 (B12), 28029-28049.
//   Heiskanen, W. A., Moritz, H. (1967), Physical Geodesy, Freeman, San Francisco.
//   Kaula, W. M. (1966), Theory of Satellite Geodesy, Blaisdell, Waltham.
#include <cstdint>
#include <string>
#include <vector>

#include "pramutik/base/extended.hpp"

namespace pramutik {

constexpr int MaxDegree = 70;          // highest degree and order kept; upper index of J
constexpr int MaxTesseralTerms = 2701; // entries of the coefficient table
constexpr int TwoCentreDegrees = 16;   // zonal harmonics implied by the two centres

struct TesseralTerm {
    std::uint8_t n = 0; // degree
    std::uint8_t m = 0; // order
    extended C = 0;     // unnormalised cosine coefficient C_nm
    extended S = 0;     // unnormalised sine coefficient S_nm
};

struct GravityModel {
    extended mu = 0;    // km^3/s^2, geocentric gravitational constant (about 398600.4415)
    extended re = 0;    // km, equatorial radius (about 6378.1363)
    extended c = 0;     // km, two-centre parameter c (about 209.7 for the Earth)
    extended sigma = 0; // two-centre parameter sigma (about -0.0356 for the Earth)
    extended J[MaxDegree + 1] = {};                 // J[1..70]; J[0] unused
    std::vector<TesseralTerm> tesseral;             // entries 1..2701; [0] unused; empty until loaded
    bool tesseralLoaded = false;
    extended twoCentreJ[TwoCentreDegrees + 1] = {}; // twoCentreJ[1..16]; [0] unused
};

// ReadModelConstants: the two constants of a model file.
// Given:    fileName  the model file
// Returned: model.mu  km^3/s^2, GM of line 4 times 1e-9 (398600.4415 for JGM-3)
//           model.re  km, the radius of line 3 times 1e-3 (6378.1363 for JGM-3)
//           (no other field is touched)
// Notes:    1. A file that ends before line 3 or 4 gives 0 for the missing value;
//              ReadGravityModel refuses such a model.
//           2. Each conversion is one rounding: mu and re are the correctly
//              rounded values of the decimal text for up to 19 digits.
void ReadModelConstants(const std::string& fileName, GravityModel& model);

// ReadZonalHarmonics: the zonal harmonics.
// Given:    fileName  the model file
// Returned: model.J[1..70]  J_n = -Cbar_n0 1e-6 sqrt(2n + 1), 0 where the file has
//           no line (J2 = 1.0826e-3, J3 = -2.5324e-6 for JGM-3)
// Notes:    1. The zonal section runs from line 10 to the first line with m > 0,
//              or to the end of the file (a model of zonal harmonics only).
//           2. Degree 0 and degrees above 70 are skipped.
//           3. MalformedFile for a malformed number or a negative degree or order.
void ReadZonalHarmonics(const std::string& fileName, GravityModel& model);

// ReadTesseralHarmonics: the table of all coefficients of degree and order <= 70.
// Given:    fileName  the model file; model.tesseralLoaded
// Returned: model.tesseral[1..]  n, m and the unnormalised C_nm, S_nm of every
//           line from line 10 with n, m <= 70, in file order (zonal lines too);
//           model.tesseralLoaded set. Nothing at all when tesseralLoaded is set.
// Notes:    1. MalformedFile for a malformed number, a negative degree or order,
//              an order above the degree, or a 2702nd counted line (a complete
//              70 x 70 model has 2556 lines).
//           2. std::bad_alloc when the table cannot be created.
//           3. The factor ratio (n - m)!/(n + m)! is a running quotient of exact
//              integers (2m roundings); every C_nm, S_nm of JGM-3 agrees with an
//              independent log-gamma evaluation to 1e-16 relative, the limit of
//              that evaluation.
void ReadTesseralHarmonics(const std::string& fileName, GravityModel& model);

// ReadGravityModel: the whole model of a file, checked.
// Given:    fileName  the model file
// Returned: the model with mu, re, J, the two-centre parameters c, sigma,
//           twoCentreJ (SolveTwoCentreParameters) and the coefficient table
// Notes:    1. Throws the readers' errors, MalformedFile at line 3 or 4 when the
//              radius or GM is not a positive number, and NoTwoCentreSolution
//              when J2 and J3 give no real pair of centres.
//           2. Equal, field for field, to the four steps that the batch program
//              runs (ReadModelConstants, ReadZonalHarmonics,
//              ComputeTwoCentreParameters, ReadTesseralHarmonics).
GravityModel ReadGravityModel(const std::string& fileName);

} // namespace pramutik
