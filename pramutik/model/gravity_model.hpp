#pragma once
// The spherical-harmonic model of the Earth's gravity field as the batch program
// holds it: the two constants, the zonal harmonics J_n (unnormalised, J2 > 0 for
// the oblate Earth), the table of all coefficient lines (unnormalised), and the
// two-centre parameters c and sigma derived from J2 and J3.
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

// Each reader opens the file, reads it from its first line and closes it. A
// failure throws pramutik::Error naming the file: FileNotOpened or FileNotRead
// (with the errno value), or MalformedFile with the line of a malformed number
// or of a line outside the layout.
//
// mu and re from lines 3 and 4 (m^3/s^2 and m in the file).
void ReadModelConstants(const std::string& fileName, GravityModel& model);
// J[1..70] from the zonal lines up to the first line with m > 0 or the end of
// the file; degrees 0 and above 70 are skipped. MalformedFile for a negative
// degree or order.
void ReadZonalHarmonics(const std::string& fileName, GravityModel& model);
// Every coefficient line with n, m <= 70 into tesseral[1..], in file order;
// nothing at all when tesseralLoaded is already set. MalformedFile for a
// negative degree or order, an order above the degree, or a 2702nd counted
// line; std::bad_alloc when the table cannot be created.
void ReadTesseralHarmonics(const std::string& fileName, GravityModel& model);

// The whole model of a file: the constants, the zonal harmonics, the two-centre
// parameters (SolveTwoCentreParameters) and the coefficient table. Throws, besides
// the readers' errors, MalformedFile at line 3 or 4 when the radius or GM is not
// positive, and NoTwoCentreSolution when J2 and J3 give no real centres.
GravityModel ReadGravityModel(const std::string& fileName);

} // namespace pramutik
