/*
 * Turns a grid description or a CSV list into numbered orbits, and one orbit into a start state.
 * OrbitCount and OrbitAt hide which of the two sources a set has: a listed orbit is copied out,
 * while a grid orbit is computed from its number and the grid alone, so orbits can be asked for in
 * any order with the same result. CheckStudyDomain tests the elements before it calls
 * StartStateOf, whose state then goes through the library's own check. OrbitSetIdentity reduces
 * the defining values to a short text by which results of different sets can be told apart.
 */
#include "tools/study/study_orbits.hpp"

#include <cerrno>
#include <cfloat>
#include <string_view>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include "pramutik/base/error.hpp"
#include "pramutik/base/number_text.hpp"
#include "pramutik/base/text_input.hpp"
#include "pramutik/orbit/kepler.hpp"
#include "pramutik/integration/integration_options.hpp"

namespace pramutik {

namespace {

std::string Num(extended x) {
    char text[64];
    std::snprintf(text, sizeof text, "%.12Lg", x);
    return text;
}

// splitmix64 (Steele, Lea and Flood 2014): a well-mixed 64-bit sequence from
// any seed, here one stream per orbit.
std::uint64_t SplitMix(std::uint64_t& state) {
    // Only the copy z is mixed while the state itself moves on by a fixed step, so repeated calls
    // on one state give successive values. The arithmetic has to stay unsigned, because it wraps
    // modulo 2^64.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Uniform in [0, 360) deg from the top 53 bits.
extended DrawDegrees(std::uint64_t& state) {
    // The shift leaves an integer below 2^53, so the scaled fraction stays below 1 and 360 itself
    // is not drawn. A shifted value of 2^52, for instance, gives 0.5 and thus 180 deg.
    return static_cast<extended>(SplitMix(state) >> 11) * 0x1p-53L * 360.0L;
}

// Six comma-separated decimal numbers within the double range; false when the
// line is not that (ReadNumber: no hex, inf or nan).
bool ParseSix(const std::string& line, extended value[6]) {
    const char* p = line.c_str();
    for (int k = 0; k < 6; ++k) {
        while (*p == ' ' || *p == '\t') ++p;
        const char* q = p;
        while (*q && *q != ',' && *q != ' ' && *q != '\t') ++q;
        // The number ends at a comma or a blank, so "1 2,3" reads 1 and then fails below, where a
        // comma is due but '2' stands.
        if (!ReadNumber(std::string_view(p, static_cast<std::size_t>(q - p)), value[k])) return false;
        p = q;
        while (*p == ' ' || *p == '\t') ++p;
        // A comma is due after the first five numbers only. With the final test for the end of the
        // text, this refuses both a trailing comma and a seventh number. At the end of the text p
        // steps past the terminator, but the function returns before reading there.
        if (k < 5 && *p++ != ',') return false;
    }
    return *p == '\0';
}

// Empty, or why Keplerian angles are out of range.
std::string AngleFault(const extended v[6]) {
    // The ranges are written as negated conditions so that a NaN fails them too. The semi-major
    // axis and eccentricity are not tested here: CheckStudyDomain judges those as a status of the
    // single orbit, not as a fault of the file.
    if (!(v[2] >= 0 && v[2] <= 180)) return "the inclination " + Num(v[2]) + " deg is not within [0, 180]";
    for (int k = 3; k < 6; ++k)
        if (!(std::fabs(v[k]) <= 360)) return "the angle " + Num(v[k]) + " deg is not within [-360, 360]";
    return {};
}

// FNV-1a, 64 bits.
void Hash(std::uint64_t& h, const std::string& text) {
    // The hash carries on from h, so the order of the calls matters. Callers end each piece with a
    // comma, which keeps 1 followed by 23 apart from 12 followed by 3.
    for (unsigned char ch : text) h = (h ^ ch) * 0x100000001B3ULL;
}

} // namespace

extended AxisValue(const GridAxis& axis, int k) {
    if (axis.count <= 1) return axis.from;
    // The last value is returned as given, since the formula below could miss it by a rounding
    // error. From 300 to 2000 in 20 points, k = 1 gives 300 + 1700/19, about 389.47.
    if (k == axis.count - 1) return axis.to;
    return axis.from + (axis.to - axis.from) * static_cast<extended>(k) / static_cast<extended>(axis.count - 1);
}

std::size_t OrbitCount(const OrbitSet& set) {
    if (!set.fromGrid) return set.listed.size();
    const OrbitGrid& g = set.grid;
    // Each count is widened before multiplying, so the product is not limited to the range of int.
    return static_cast<std::size_t>(g.size.count) * static_cast<std::size_t>(g.e.count) *
           static_cast<std::size_t>(g.i.count);
}

StudyOrbit OrbitAt(const OrbitSet& set, std::size_t k) {
    if (!set.fromGrid) return set.listed[k];
    const OrbitGrid& g = set.grid;
    const std::size_t ni = static_cast<std::size_t>(g.i.count), ne = static_cast<std::size_t>(g.e.count);
    StudyOrbit o;
    o.index = k;
    o.form = OrbitForm::Kepler;
    // The number is taken apart as k = (size index * ne + e index) * ni + i index. With ni = 4 and
    // ne = 3, k = 17 gives inclination 1, eccentricity 1 and size 1. Changing this order would
    // renumber the orbits of every grid and give them other drawn angles.
    const extended e = AxisValue(g.e, static_cast<int>(k / ni % ne));
    const extended size = AxisValue(g.size, static_cast<int>(k / (ni * ne)));
    // An altitude needs the eccentricity first, because a = (re + hp) / (1 - e): a pericentre
    // radius of 7000 km with e = 0.5 gives a = 14000 km. For e = 1 the division yields an
    // infinity, which CheckStudyDomain reports as not-bound.
    o.value[0] = g.sizeKind == SizeAxis::SemiMajorAxis ? size : (set.re + size) / (1.0L - e);
    o.value[1] = e;
    o.value[2] = AxisValue(g.i, static_cast<int>(k % ni));
    // The odd multiplier gives different orbit numbers different starting states modulo 2^64.
    // Adding 1 keeps orbit 0 from starting at the bare seed.
    std::uint64_t state = g.seed ^ (0xD1B54A32D192ED03ULL * (static_cast<std::uint64_t>(k) + 1));
    const GridAngle* angles[3] = {&g.node, &g.peri, &g.mean};
    for (int j = 0; j < 3; ++j) {
        const extended drawn = DrawDegrees(state); // drawn always: each angle keeps its stream place
        o.value[3 + j] = angles[j]->drawn ? drawn : angles[j]->deg;
    }
    return o;
}

OrbitSet ReadOrbitsFile(const std::string& file) {
    // A device (/dev/zero) could be read without end; a pipe is a list made on the fly.
    struct stat st {};
    // A path for which stat fails is let through, so that the open below reports the reason.
    if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode))
        throw Error(ErrorCode::FileNotOpened, "not a regular file or a pipe", file);
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Error(ErrorCode::FileNotOpened, std::strerror(errno), file);
    OrbitSet set;
    std::string line;
    int number = 0;
    bool header = false;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!header) {
            if (line == KeplerOrbitsHeader) set.form = OrbitForm::Kepler;
            else if (line == StateOrbitsHeader) set.form = OrbitForm::State;
            else
                throw Error(ErrorCode::MalformedFile,
                            std::string("the first line must be exactly '") + KeplerOrbitsHeader + "' or '" +
                                StateOrbitsHeader + "'",
                            file, number);
            header = true;
            continue;
        }
        // Blank lines count in the line numbers of messages but take no orbit number.
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        StudyOrbit o;
        o.index = set.listed.size();
        o.form = set.form;
        if (!ParseSix(line, o.value))
            throw Error(ErrorCode::MalformedFile,
                        "an orbit is six decimal numbers within the range of a double, separated by commas", file,
                        number);
        if (set.form == OrbitForm::Kepler)
            if (const std::string fault = AngleFault(o.value); !fault.empty())
                throw Error(ErrorCode::MalformedFile, fault, file, number);
        set.listed.push_back(o);
    }
    // getline stops in the same way at the end of the file and at a read error, so the error is
    // looked for before the list is accepted or called empty.
    if (in.bad()) throw Error(ErrorCode::FileNotRead, std::strerror(errno), file);
    if (set.listed.empty()) throw Error(ErrorCode::MalformedFile, "the file lists no orbit", file);
    return set;
}

std::string OrbitSetIdentity(const OrbitSet& set) {
    std::uint64_t h = 0xCBF29CE484222325ULL;
    auto add = [&](extended x) {
        char t[64];
        std::snprintf(t, sizeof t, "%.21Lg,", x);
        Hash(h, t);
    };
    if (set.fromGrid) {
        const OrbitGrid& g = set.grid;
        Hash(h, g.sizeKind == SizeAxis::SemiMajorAxis ? "a," : "hp,");
        for (const GridAxis* a : {&g.size, &g.e, &g.i}) {
            add(a->from);
            add(a->to);
            Hash(h, std::to_string(a->count) + ",");
        }
        for (const GridAngle* a : {&g.node, &g.peri, &g.mean}) {
            Hash(h, a->drawn ? "random," : "fixed,");
            // A drawn angle enters as 0, so a leftover fixed value that no orbit uses does not
            // change the identity.
            add(a->drawn ? 0 : a->deg);
        }
        Hash(h, std::to_string(g.seed) + ",");
        add(set.re);
    } else {
        Hash(h, set.form == OrbitForm::Kepler ? "kepler," : "state,");
        for (const StudyOrbit& o : set.listed)
            for (extended x : o.value) add(x);
    }
    char t[96];
    // OrbitCountOfSetup reads the count back from this text by its " orbits (" and closing
    // parenthesis, so the wording must change in both places. It holds no comma, as it is meant
    // for a CSV cell.
    std::snprintf(t, sizeof t, "%zu orbits (%s %016llx)", OrbitCount(set), set.fromGrid ? "grid" : "list",
                  static_cast<unsigned long long>(h));
    return t;
}

void StartStateOf(const StudyOrbit& orbit, extended mu, Vector3& r, Vector3& v) {
    if (orbit.form == OrbitForm::State) {
        r = {orbit.value[0], orbit.value[1], orbit.value[2]};
        v = {orbit.value[3], orbit.value[4], orbit.value[5]};
        return;
    }
    KeplerToState(mu, {orbit.value[0], orbit.value[1], orbit.value[2]},
                  {orbit.value[3], orbit.value[4], orbit.value[5]}, r, v);
}

DomainVerdict CheckStudyDomain(const StudyOrbit& orbit, extended mu, extended re) {
    if (orbit.form == OrbitForm::Kepler) {
        const extended a = orbit.value[0], e = orbit.value[1];
        // The negated tests also catch NaN, and they come before StartStateOf so that elements
        // without an ellipse are not converted.
        if (!(a > 0) || !(e >= 0) || !(e < 1))
            return {"not-bound", "a = " + Num(a) + " km and e = " + Num(e) + " give no ellipse"};
        if (!(a * (1.0L - e) > re))
            return {"below-surface", "the pericentre a(1 - e) = " + Num(a * (1.0L - e)) +
                                         " km lies below the reference radius " + Num(re) + " km"};
    }
    Vector3 r, v;
    StartStateOf(orbit, mu, r, v);
    std::string message;
    // The status is chosen by looking for the word "bound" in the library's message, so it depends
    // on that wording. An orbit given as a state gets its whole check here.
    if (!CheckInitialOrbit(mu, re, r, v, message))
        return {message.find("bound") != std::string::npos ? "not-bound" : "below-surface", message};
    return {};
}

} // namespace pramutik
