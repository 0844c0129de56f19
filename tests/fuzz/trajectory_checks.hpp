#pragma once
// What the fuzzing harnesses of the trajectory readers (the results file, the
// CCSDS OEM and SP3, on text in memory) check of every input: a refusal is a
// pramutik::Error naming the file (and a line within the text, or 0 for the
// file as a whole); an accepted trajectory has one time, position, velocity
// and line per record, at least one record, finite values, times that
// increase and lines that increase within the text.
#include <algorithm>
#include <cmath>
#include <string>

#include "pramutik/base/error.hpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "pramutik/trajectory/trajectory.hpp"

namespace pramutik::fuzz {

// A refusal of the text `name` of `lines` lines names the file, a line within
// the text (or 0) and a reason.
inline void CheckRefusalNames(const Error& e, const std::string& name, long lines) {
    fuzz::Require(e.file() == name, "a refusal that does not name the file");
    fuzz::Require(e.line() >= 0 && e.line() <= lines, "a refusal naming a line outside the text");
    fuzz::Require(!e.message().empty(), "a refusal without a message");
}

// An accepted trajectory read from a text of `lines` lines: at least one
// record, one time, position, velocity and line per record, finite values,
// times that increase and lines that increase within the text.
inline void CheckRecords(const Trajectory& tr, long lines) {
    const std::size_t n = tr.t.size();
    fuzz::Require(n >= 1, "an accepted trajectory without records");
    fuzz::Require(tr.r.size() == n && tr.v.size() == n && tr.line.size() == n, "arrays of different lengths");
    fuzz::Require(FirstTimeNotIncreasing(tr.t) == n, "accepted times that do not increase");
    for (std::size_t k = 0; k < n; ++k) {
        fuzz::Require(std::isfinite(tr.t[k]), "an accepted time that is not finite");
        for (int j = 0; j < 3; ++j)
            fuzz::Require(std::isfinite(tr.r[k][j]) && std::isfinite(tr.v[k][j]), "an accepted state that is not finite");
        fuzz::Require(tr.line[k] >= 1 && tr.line[k] <= lines, "a record's line outside the text");
        if (k > 0) fuzz::Require(tr.line[k] > tr.line[k - 1], "records whose lines do not increase");
    }
}

// Reads `text` with the OEM reader (`oem`) or the results-file reader and
// checks the properties above; aborts when one fails.
inline void CheckTrajectoryReader(const std::string& text, bool oem) {
    const std::string name = "fuzzed.trajectory";
    const long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n')) + 1;
    Trajectory tr;
    try {
        tr = oem ? ReadOemText(text, name) : ReadResultsText(text, name);
    } catch (const Error& e) {
        fuzz::Require(e.code() == ErrorCode::MalformedFile, "a refusal that is no file fault");
        CheckRefusalNames(e, name, lines);
        return;
    }
    CheckRecords(tr, lines);
    fuzz::Require(tr.file == name, "the trajectory does not name its file");
    fuzz::Require(tr.format == (oem ? TrajectoryFormat::Oem : TrajectoryFormat::ResultsFile), "the wrong format");
}

} // namespace pramutik::fuzz
