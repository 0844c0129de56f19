#pragma once
// The orbits of a study: a grid of Keplerian elements given by ranges, or a
// list read from a CSV file, numbered 0, 1, ... in their order.
//
// Grid order: the size axis (altitude of pericentre or semi-major axis)
// outermost, then the eccentricity, then the inclination innermost. The value k
// of an axis with `count` points is from + (to - from) k / (count - 1), the
// last one exactly `to` (from alone for count 1).
//
// Angles: each of node, argument of pericentre and mean anomaly is fixed, or
// drawn uniformly from [0, 360) deg for every orbit by a generator seeded with
// the seed and the orbit's number (splitmix64), so that an orbit's angles do
// not depend on which other orbits a run or a shard holds.
//
// Keplerian elements become a state as the batch program's Keplerian states
// do (KeplerToState, pramutik/orbit/kepler.hpp, with the model's mu).
#include <cstdint>
#include <string>
#include <vector>

#include "pramutik/base/extended.hpp"

namespace pramutik {

struct GridAxis {
    extended from = 0;
    extended to = 0;
    int count = 1;
};

// The k-th of the axis's count values (see above).
extended AxisValue(const GridAxis& axis, int k);

enum class SizeAxis { PericentreAltitude, SemiMajorAxis };

struct GridAngle {
    bool drawn = false;  // drawn from the seeded generator
    extended deg = 0;    // the fixed value
};

struct OrbitGrid {
    SizeAxis sizeKind = SizeAxis::PericentreAltitude;
    GridAxis size{300.0L, 2000.0L, 20}; // km: altitude of pericentre a(1 - e) - re, or a
    GridAxis e{0.001L, 0.001L, 1};
    GridAxis i{10.0L, 170.0L, 20};      // deg
    GridAngle node{false, 30.0L}, peri{false, 40.0L}, mean{false, 50.0L};
    std::uint64_t seed = 1;
};

// How an orbit is given.
enum class OrbitForm { Kepler, State };

// One orbit: Keplerian a (km), e, i, node, argument of pericentre, mean anomaly
// (deg), or a state x, y, z (km), vx, vy, vz (km/s).
struct StudyOrbit {
    std::size_t index = 0;
    OrbitForm form = OrbitForm::Kepler;
    extended value[6] = {};
};

// The orbits of a study, all of one form.
struct OrbitSet {
    OrbitForm form = OrbitForm::Kepler;
    bool fromGrid = false;
    OrbitGrid grid;                 // when fromGrid
    extended re = 0;                // km, reference radius for the altitude of pericentre
    std::vector<StudyOrbit> listed; // when read from a file
};

std::size_t OrbitCount(const OrbitSet& set);

// The orbit numbered k < OrbitCount(set), made on demand for a grid.
StudyOrbit OrbitAt(const OrbitSet& set, std::size_t k);

// The header lines of an orbits file, exactly.
constexpr const char* KeplerOrbitsHeader = "a_km,e,i_deg,node_deg,peri_deg,mean_deg";
constexpr const char* StateOrbitsHeader = "x_km,y_km,z_km,vx_km_s,vy_km_s,vz_km_s";

// Reads an orbits file: one of the two header lines, then one orbit a line of
// six decimal numbers within the range of a double (at most 1.8e308 in
// magnitude) separated by commas (blank lines skipped; LF or CR LF); for
// Keplerian elements the inclination within [0, 180] deg and the three angles
// within [-360, 360] deg.
// Throws pramutik::Error (FileNotOpened, FileNotRead, MalformedFile naming the
// line) for a file that cannot be read or is a device or a folder, another
// header, a malformed line (hex floats, inf and nan too), or no orbit at all.
OrbitSet ReadOrbitsFile(const std::string& file);

// What defines the orbits of a set, for the setup cell of the results:
// "N orbits (grid H)" or "N orbits (list H)", H the 64-bit FNV-1a hash (16 hex
// digits) of the grid's definition (size kind, axes, angles, seed and the
// reference radius, every value to 21 digits) or of the listed values.
std::string OrbitSetIdentity(const OrbitSet& set);

// The start state of an orbit (Keplerian elements through KeplerToState about
// a body of gravitational parameter mu, km^3/s^2).
void StartStateOf(const StudyOrbit& orbit, extended mu, Vector3& r, Vector3& v);

// Why an orbit lies outside the study's domain, or empty when it does not.
struct DomainVerdict {
    std::string status; // "not-bound", "below-surface", or empty
    std::string reason; // in words, with the values
};

// Given: the orbit, mu (km^3/s^2) and the reference radius re (km). Returned:
// not-bound for e >= 1 or a non-negative two-body energy, below-surface for a
// pericentre a(1 - e) (or a position) at or below re. The orbit's own domain
// (equatorial, radial, ...) is tested where the orbit is built.
DomainVerdict CheckStudyDomain(const StudyOrbit& orbit, extended mu, extended re);

} // namespace pramutik
