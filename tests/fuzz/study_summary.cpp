// Fuzzing what study makes of a results file it reads back: the input is the
// file, read as the summary and the map read it. Properties: a refusal is a
// pramutik::Error naming the file; an accepted file has rows in increasing
// orbit order, each with the header's cells, and survives a write and a read
// unchanged; its summary counts its rows; the map's gnuplot script holds no
// text of the file outside single-quoted strings (no backquote, dollar, at
// sign or double quote there) and no control character but LF.
#include <cstdint>
#include <string>

#include "pramutik/base/error.hpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "pramutik/output/output_files.hpp"
#include "tools/study/study_map.hpp"
#include "tools/study/study_results.hpp"

namespace {

// The script with its single-quoted strings and the constants "\n" and "'"
// of Quoted taken out.
std::string OutsideStrings(const std::string& script) {
    std::string s;
    for (std::size_t k = 0; k < script.size(); ++k) {
        if (script[k] == '\'') {
            for (++k; k < script.size(); ++k)
                if (script[k] == '\'') {
                    if (k + 1 < script.size() && script[k + 1] == '\'') ++k;
                    else break;
                }
            continue;
        }
        if (script.compare(k, 4, "\"\\n\"") == 0) {
            k += 3;
            continue;
        }
        if (script.compare(k, 3, "\"'\"") == 0) {
            k += 2;
            continue;
        }
        s += script[k];
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pramutik;
    const std::string path = fuzz::WriteInputFile(data, size, "study.csv");
    ResultsTable t;
    try {
        t = ReadResultsCsv(path);
    } catch (const Error& e) {
        fuzz::Require(e.file() == path, "refusal without the file");
        return 0;
    }
    const std::size_t columns = SplitCells(t.header).size();
    fuzz::Require(t.orbit.size() == t.rows.size() && t.completeBytes <= size, "rows and orbits");
    for (std::size_t j = 0; j < t.rows.size(); ++j) {
        fuzz::Require(SplitCells(t.rows[j]).size() == columns, "a row without the header's cells");
        fuzz::Require(j == 0 || t.orbit[j] > t.orbit[j - 1], "orbits not increasing");
    }
    const std::string copy = fuzz::WriteInputFile(nullptr, 0, "copy.csv");
    WriteResultsTable(t, copy);
    const ResultsTable back = ReadResultsCsv(copy);
    fuzz::Require(back.header == t.header && back.rows == t.rows && back.orbit == t.orbit, "write and read differ");

    const std::string summary = ResultsSummary(t);
    fuzz::Require(summary.rfind("study: " + std::to_string(t.rows.size()) + " orbit", 0) == 0,
                  "summary without the count of rows");
    StudyMapPlot plot;
    try {
        plot = MakeStudyMapPlot(t, "title\n" + (t.rows.empty() ? std::string() : SetupOfRow(t.rows[0])), "m.dat",
                                "m.png");
    } catch (const OutputError&) {
        return 0; // no orbit with figures
    }
    for (char ch : plot.script)
        fuzz::Require(ch == '\n' || (static_cast<unsigned char>(ch) >= 32 && ch != 127), "control character in the script");
    fuzz::Require(OutsideStrings(plot.script).find_first_of("`$@\"") == std::string::npos,
                  "text outside single-quoted strings of the script");
    return 0;
}
