// compare: the intermediate orbit against a trajectory (see compare --help).
#include <string>
#include <vector>

#include "tools/compare/compare_tool.hpp"

int main(int argc, char** argv) {
    return pramutik::RunCompareTool(std::vector<std::string>(argv + 1, argv + argc));
}
