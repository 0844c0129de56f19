#pragma once
// A test's own CPU affinity: the calling thread (and the threads it starts)
// confined to the first `count` CPUs of its mask for the scope, the mask
// restored afterwards. `ok` is false (and the mask untouched) when the process
// may run on fewer CPUs than that or the mask cannot be set; the test then
// skips.
#include <sched.h>

namespace pramutik {

struct RestrictedCpuMask {
    cpu_set_t saved;
    bool ok = false;

    explicit RestrictedCpuMask(int count) {
        CPU_ZERO(&saved);
        if (sched_getaffinity(0, sizeof saved, &saved) != 0 || CPU_COUNT(&saved) < count) return;
        cpu_set_t confined;
        CPU_ZERO(&confined);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET(cpu, &saved)) {
                CPU_SET(cpu, &confined);
                ++taken;
            }
        ok = sched_setaffinity(0, sizeof confined, &confined) == 0;
    }
    ~RestrictedCpuMask() {
        if (ok) sched_setaffinity(0, sizeof saved, &saved);
    }
    RestrictedCpuMask(const RestrictedCpuMask&) = delete;
    RestrictedCpuMask& operator=(const RestrictedCpuMask&) = delete;
};

} // namespace pramutik
