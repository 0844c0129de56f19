// propagate: the corrected intermediate orbit as a propagator (see propagate --help).
#include <string>
#include <vector>

#include "tools/propagate/propagate_tool.hpp"

int main(int argc, char** argv) {
    return pramutik::RunPropagateTool(std::vector<std::string>(argv + 1, argv + argc));
}
