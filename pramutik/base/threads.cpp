// The affinity mask is read with a CPU set sized for the kernel's mask: a fixed
// cpu_set_t holds 1024 CPUs, and sched_getaffinity refuses with EINVAL a set
// smaller than the kernel's, so the set is grown until the call takes it.
#include "pramutik/base/threads.hpp"

#include <sched.h>

#include <cerrno>
#include <thread>

namespace pramutik {

unsigned AvailableCores() {
    for (int cpus = 1024; cpus <= (1 << 20); cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (set == nullptr) break;
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set);
        const int status = sched_getaffinity(0, size, set);
        const int count = status == 0 ? CPU_COUNT_S(size, set) : 0;
        const bool tooSmall = status != 0 && errno == EINVAL;
        CPU_FREE(set);
        if (count > 0) return static_cast<unsigned>(count);
        if (!tooSmall) break;
    }
    const unsigned machine = std::thread::hardware_concurrency();
    return machine > 0 ? machine : 1;
}

} // namespace pramutik
