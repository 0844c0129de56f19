#pragma once
// Test helpers for results files: a folder of its own per test, and the records
// of a file read the way the batch program reads them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pramutik/base/text_input.hpp"
#include "tests/support/temporary_folder.hpp"
#include "pramutik/trajectory/results_file.hpp"

namespace pramutik {

namespace fs = std::filesystem;

struct Record {
    extended t;
    Vector3 r, v;
};

// A folder of its own for each test, removed afterwards.
using TempFolder = TemporaryFolder;

inline std::string ReadAll(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The batch program's way through the file: lines up to the first one holding
// the marker skipped, then records of t; x y z; vx vy vz, each group followed
// by a line skip, until only blanks are left.
inline std::vector<Record> ReadWithTheSystemReader(const std::string& name, int& preambleLines) {
    TextFile file;
    OpenForReading(file, name);
    preambleLines = 0;
    for (;;) {
        const std::string line = ReadLineText(file, 255);
        SkipLine(file);
        ++preambleLines;
        if (line.find(NumericMarker) != std::string::npos) break;
        if (AtEnd(file)) {
            ADD_FAILURE() << "no marker line";
            break;
        }
    }
    std::vector<Record> records;
    while (SkipBlanks(file)) {
        Record rec;
        rec.t = ReadReal(file);
        SkipLine(file);
        for (extended& x : rec.r) x = ReadReal(file);
        SkipLine(file);
        for (extended& x : rec.v) x = ReadReal(file);
        SkipLine(file);
        records.push_back(rec);
    }
    CloseFile(file);
    return records;
}

} // namespace pramutik
