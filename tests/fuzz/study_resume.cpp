// Fuzzing the resumption of a study: the input is the results file of a 2 x 2
// grid (hp 400 and 1200 km, i 30 and 110 deg, J2 alone, a quarter of a day at
// 300 s) that a run would resume. Properties: a refusal says why; an accepted
// file holds only orbits of this grid, each marked done once, with the rows of
// the file.
#include <cstdint>
#include <string>
#include <vector>

#include "pramutik/base/error.hpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "pramutik/integration/integration_options.hpp"
#include "tools/study/study_tool.hpp"

namespace {

// What every input is resumed against, made once at initialisation.
struct Study {
    pramutik::StudyOptions options;
    pramutik::OrbitSet set;
    pramutik::StudyContext context;
    std::string header;
};
Study study;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace pramutik;
    IntegrationOptions integration;
    std::string message;
    fuzz::Require(ParseIntegrationOptions({"--model", std::string(PRAMUTIK_SOURCE_DIR) + "/data/jgm3.dat", "--field", "zonal",
                                "--degree", "2", "--days", "0.25", "--step", "300"},
                               integration, message),
                  "the integration options");
    study.context = MakeStudyContext(integration, 0, CorrectionSettings{}, Precision::fast);
    study.set.fromGrid = true;
    study.set.grid.size = {400, 1200, 2};
    study.set.grid.i = {30, 110, 2};
    study.set.re = study.context.re;
    study.context.setup += "; " + OrbitSetIdentity(study.set);
    study.header = ResultsHeader(OrbitForm::Kepler, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pramutik;
    study.options.outFile = fuzz::WriteInputFile(data, size, "study.csv");
    Resumption r;
    const std::string why = ReadResumption(study.options, study.set, study.context, study.header, 1, r);
    if (!why.empty()) return 0;
    fuzz::Require(r.done.size() == OrbitCount(study.set), "done flags for another number of orbits");
    std::size_t done = 0;
    for (bool d : r.done) done += d;
    fuzz::Require(done == r.existing.rows.size(), "rows and done orbits differ");
    fuzz::Require(r.resumed || size == 0, "a file neither resumed nor refused");
    return 0;
}
