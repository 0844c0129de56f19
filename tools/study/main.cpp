// study: the intermediate orbit's accuracy over many orbits (see study --help).
#include <string>
#include <vector>

#include "tools/study/study_tool.hpp"

int main(int argc, char** argv) {
    return pramutik::RunStudyTool(std::vector<std::string>(argv + 1, argv + argc));
}
