// The threads a parallel step may start: the CPUs of the affinity mask, as
// taskset or a batch scheduler sets it, not the machine's cores.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

#include "pramutik/base/threads.hpp"
#include "tests/support/cpu_mask.hpp"

namespace pramutik {

namespace {

TEST(AvailableCores, CountsTheCpusOfTheAffinityMask) {
    cpu_set_t whole;
    ASSERT_EQ(sched_getaffinity(0, sizeof whole, &whole), 0);
    const unsigned all = static_cast<unsigned>(CPU_COUNT(&whole));
    EXPECT_EQ(AvailableCores(), all);
    for (int count : {1, 2}) {
        RestrictedCpuMask mask(count);
        if (!mask.ok) {
            GTEST_SKIP() << "the process may not run on " << count << " CPUs of its own";
        }
        EXPECT_EQ(AvailableCores(), static_cast<unsigned>(count));
        // A thread started under the mask inherits it.
        unsigned inThread = 0;
        std::thread([&] { inThread = AvailableCores(); }).join();
        EXPECT_EQ(inThread, static_cast<unsigned>(count));
    }
    EXPECT_EQ(AvailableCores(), all) << "the mask is restored";
}

// The default threads (0, the fit's, the residuals' and the Python fit's) are
// one per CPU of the affinity mask; every item is visited once.
TEST(ParallelFor, DefaultThreadsAreTheCpusOfTheAffinityMask) {
    RestrictedCpuMask two(2);
    if (!two.ok) GTEST_SKIP() << "the process may not run on 2 CPUs of its own";
    std::mutex guard;
    std::set<std::thread::id> threads;
    std::size_t visited = 0;
    ParallelFor(1000, 0, [&](std::size_t begin, std::size_t end) {
        std::lock_guard<std::mutex> lock(guard);
        threads.insert(std::this_thread::get_id());
        visited += end - begin;
    });
    EXPECT_EQ(threads.size(), 2u);
    EXPECT_EQ(visited, 1000u);
}

// The blocks: each item once, the first exception of a block thrown again
// after all have ended, and short spans in fewer blocks.
TEST(ParallelFor, VisitsEveryItemOnceAndRethrows) {
    for (const auto& [n, threads, minBlock, blocks] :
         {std::tuple<std::size_t, unsigned, std::size_t, std::size_t>{1000, 4, 64, 4}, {100, 4, 64, 1},
          {10, 4, 1, 4}, {3, 8, 1, 3}, {0, 4, 1, 1}}) {
        std::mutex guard;
        std::vector<int> seen(n, 0);
        std::size_t calls = 0;
        ParallelFor(n, threads, [&](std::size_t begin, std::size_t end) {
            std::lock_guard<std::mutex> lock(guard);
            ++calls;
            for (std::size_t i = begin; i < end; ++i) ++seen[i];
        }, minBlock);
        EXPECT_EQ(calls, blocks) << n << " items";
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(n));
    }
    std::atomic<int> ended{0};
    EXPECT_THROW(ParallelFor(4, 4, [&](std::size_t begin, std::size_t) {
        ++ended;
        if (begin == 2) throw std::runtime_error("block 2");
    }, 1), std::runtime_error);
    EXPECT_EQ(ended.load(), 4);
}

} // namespace

} // namespace pramutik
