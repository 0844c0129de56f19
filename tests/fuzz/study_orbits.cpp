// Fuzzing study's orbits file: the input is the file. Properties: a refusal
// is a pramutik::Error naming the file; an accepted file lists at least one
// orbit, every value a number within the double range, Keplerian inclinations
// within [0, 180] deg; the set has its identity, and the domain test of the
// first orbits (with the Keplerian state they make) runs through.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>

#include "pramutik/base/error.hpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "tools/study/study_orbits.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pramutik;
    const std::string path = fuzz::WriteInputFile(data, size, "orbits.csv");
    OrbitSet set;
    try {
        set = ReadOrbitsFile(path);
    } catch (const Error& e) {
        fuzz::Require(e.file() == path && !e.message().empty(), "refusal without the file or a reason");
        return 0;
    }
    fuzz::Require(!set.listed.empty(), "accepted file without an orbit");
    for (const StudyOrbit& o : set.listed) {
        for (extended x : o.value) fuzz::Require(std::fabs(x) <= DBL_MAX, "value beyond the double range");
        if (o.form == OrbitForm::Kepler) fuzz::Require(o.value[2] >= 0 && o.value[2] <= 180, "inclination out of range");
    }
    fuzz::Require(OrbitSetIdentity(set).find(" orbits (list ") != std::string::npos, "identity of the set");
    // JGM-3's mu (km^3/s^2) and radius (km).
    for (std::size_t k = 0; k < set.listed.size() && k < 8; ++k) {
        const DomainVerdict v = CheckStudyDomain(set.listed[k], 398600.4415L, 6378.1363L);
        fuzz::Require(v.status.empty() == v.reason.empty(), "a domain status without its reason");
    }
    return 0;
}
