// integrate: the step-by-step numerical integration that writes the results
// file of the batch program (see integrate --help).
#include <string>
#include <vector>

#include "tools/integrate/integrate_tool.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return pramutik::RunIntegrateTool(args);
}
