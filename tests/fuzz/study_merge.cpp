// Fuzzing study merge: the input is up to three shard files separated by NUL
// bytes. Properties: a refusal is a pramutik::Error and leaves no merged file;
// an accepted merge holds the orbits 0 to N - 1 once each, N the number that
// the rows' setup names, each row as one of the shards has it.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pramutik/base/error.hpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "tools/study/study_results.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pramutik;
    std::vector<std::string> parts(1);
    for (std::size_t k = 0; k < size; ++k) {
        if (data[k] == 0 && parts.size() < 3) parts.emplace_back();
        else parts.back() += static_cast<char>(data[k]);
    }
    std::vector<std::string> shards;
    std::set<std::string> rows;
    for (std::size_t j = 0; j < parts.size(); ++j) {
        const std::string name = "shard" + std::to_string(j) + ".csv";
        shards.push_back(fuzz::WriteInputFile(reinterpret_cast<const std::uint8_t*>(parts[j].data()),
                                              parts[j].size(), name.c_str()));
        std::size_t at = parts[j].find('\n');
        while (at != std::string::npos && at + 1 < parts[j].size()) {
            const std::size_t lf = parts[j].find('\n', at + 1);
            if (lf == std::string::npos) break;
            rows.insert(parts[j].substr(at + 1, lf - at - 1));
            at = lf;
        }
    }
    const std::string out = std::filesystem::path(shards[0]).parent_path() / "merged.csv";
    std::error_code ec;
    std::filesystem::remove(out, ec);
    try {
        MergeResults(shards, out);
    } catch (const Error&) {
        fuzz::Require(!std::filesystem::exists(out), "a refused merge left its file");
        return 0;
    }
    const ResultsTable t = ReadResultsCsv(out);
    std::size_t count = 0;
    fuzz::Require(!t.rows.empty() && OrbitCountOfSetup(SetupOfRow(t.rows[0]), count), "merged setup");
    fuzz::Require(t.rows.size() == count, "not every orbit of the study");
    for (std::size_t j = 0; j < t.rows.size(); ++j) {
        fuzz::Require(t.orbit[j] == j, "orbits not 0 to N - 1");
        fuzz::Require(rows.count(t.rows[j]) == 1, "a row that no shard has");
    }
    return 0;
}
