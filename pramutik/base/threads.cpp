// The affinity mask is read with a CPU set sized for the kernel's mask: a fixed
// cpu_set_t holds 1024 CPUs, and sched_getaffinity refuses with EINVAL a set
// smaller than the kernel's, so the set is grown until the call takes it.
#include "pramutik/base/threads.hpp"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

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

void ParallelFor(std::size_t n, unsigned threads, const std::function<void(std::size_t, std::size_t)>& body,
                 std::size_t minBlock) {
    if (threads == 0) threads = AvailableCores();
    // Blocks of at least minBlock items: fewer threads for short spans.
    const std::size_t blocks = std::max<std::size_t>(1, std::min<std::size_t>(threads, n / std::max<std::size_t>(minBlock, 1)));
    if (blocks == 1) {
        body(0, n);
        return;
    }
    std::exception_ptr failure;
    std::mutex guard;
    std::vector<std::thread> pool;
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t begin = n * b / blocks, end = n * (b + 1) / blocks;
        pool.emplace_back([&, begin, end] {
            try {
                body(begin, end);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(guard);
                if (!failure) failure = std::current_exception();
            }
        });
    }
    for (std::thread& th : pool) th.join();
    if (failure) std::rethrow_exception(failure);
}

} // namespace pramutik
