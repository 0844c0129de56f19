#pragma once
// The study tool run in the test process, its standard output and error
// captured, and the files it reads and writes as text.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/study/study_tool.hpp"

namespace pramutik::testing {

struct ToolRun {
    int status = 0;
    std::string out, err;
};

inline ToolRun Study(const std::vector<std::string>& args) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    ToolRun r;
    r.status = RunStudyTool(args);
    r.out = ::testing::internal::GetCapturedStdout();
    r.err = ::testing::internal::GetCapturedStderr();
    return r;
}

inline std::string Slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void Write(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

} // namespace pramutik::testing
