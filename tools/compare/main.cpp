// compare: the intermediate orbit against a trajectory (see compare --help).
#include <malloc.h>
#include <string>
#include <vector>

#include "tools/compare/compare_tool.hpp"

int main(int argc, char** argv) {
#ifdef M_MMAP_THRESHOLD
    // Blocks of 1 MB and more straight from the system and back to it when
    // freed: glibc's sliding threshold (up to 32 MB) would keep the freed
    // blocks of the trajectory's growing arrays and of the fits' transients
    // resident in its heap, some 15 MB at 1e6 records (docs/speed.md).
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    return pramutik::RunCompareTool(std::vector<std::string>(argv + 1, argv + argc));
}
