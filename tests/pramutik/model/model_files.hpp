#pragma once
// Model files for the reader tests: the fixtures of tests/data and small files
// written on the spot into a fresh scratch folder.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temporary_folder.hpp"

namespace pramutik {

inline std::string SourcePath(const std::string& relative) {
    return std::string(PRAMUTIK_SOURCE_DIR) + "/" + relative;
}

// One folder per test process, removed when the process ends.
inline std::string ScratchFolder() {
    static const std::string folder = NewTemporaryFolder();
    return folder;
}

// The nine lines before the coefficient lines: R = 6378136.3 m on line 3 and
// GM = 3.986004415e14 m^3/s^2 on line 4.
inline std::vector<std::string> ModelHeader() {
    return {"test model", "", "6378136.3   radius in m", "3.986004415e14   GM in m**3/s**2",
            "", "", "", "", "    n    m  1e6*Cnm  1e6*Snm"};
}

// Writes the header and `coefficientLines` with CR LF line ends; returns the path.
inline std::string WriteModelFile(const std::string& name, const std::vector<std::string>& coefficientLines,
                                  std::vector<std::string> header = ModelHeader()) {
    std::string path = ScratchFolder() + "/" + name;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : header) file << line << "\r\n";
    for (const std::string& line : coefficientLines) file << line << "\r\n";
    return path;
}

} // namespace pramutik
