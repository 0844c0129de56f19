#pragma once
// Helpers of the propagator's tests: the programs run in this process with
// their standard output captured, and CSV files read back into numbers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pramutik/base/extended.hpp"
#include "tools/compare/compare_tool.hpp"
#include "tools/integrate/integrate_tool.hpp"
#include "tools/propagate/propagate_tool.hpp"

namespace propagate_test {

using namespace pramutik;

inline const std::string ModelFile = std::string(PRAMUTIK_SOURCE_DIR) + "/data/jgm3.dat";

struct ToolRun {
    int status = 0;
    std::string out, err;
};

template <class Tool>
ToolRun Capture(Tool tool, const std::vector<std::string>& args) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    ToolRun r;
    r.status = tool(args);
    r.out = ::testing::internal::GetCapturedStdout();
    r.err = ::testing::internal::GetCapturedStderr();
    return r;
}

inline ToolRun Propagate(std::vector<std::string> args) {
    args.insert(args.begin(), {"--model", ModelFile});
    return Capture(RunPropagateTool, args);
}

inline ToolRun Compare(std::vector<std::string> args) {
    args.insert(args.begin(), {"--model", ModelFile});
    return Capture(RunCompareTool, args);
}

// A CSV: its header and its rows of cells; the cells that are numbers in `numbers`.
struct Csv {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> cells;
    std::vector<std::vector<extended>> numbers;
    std::size_t Column(const std::string& name) const {
        for (std::size_t k = 0; k < header.size(); ++k)
            if (header[k] == name) return k;
        ADD_FAILURE() << "no column " << name;
        return 0;
    }
};

inline std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, ',')) out.push_back(cell);
    return out;
}

inline Csv ReadCsv(const std::string& file) {
    Csv csv;
    std::ifstream in(file);
    std::string line;
    if (!std::getline(in, line)) {
        ADD_FAILURE() << "cannot read " << file;
        return csv;
    }
    csv.header = Split(line);
    while (std::getline(in, line)) {
        csv.cells.push_back(Split(line));
        std::vector<extended> row;
        for (const std::string& c : csv.cells.back()) row.push_back(std::strtold(c.c_str(), nullptr));
        csv.numbers.push_back(row);
    }
    return csv;
}

// The text of `out` from `key` to the end of its line.
inline std::string LineFrom(const std::string& out, const std::string& key) {
    const std::size_t at = out.find(key);
    if (at == std::string::npos) return "(no '" + key + "' in the output)";
    return out.substr(at, out.find('\n', at) - at);
}

} // namespace propagate_test
