// The threads a parallel step may start: the CPUs of the affinity mask, as
// taskset or a batch scheduler sets it, not the machine's cores.
#include <gtest/gtest.h>

#include <sched.h>

#include <thread>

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

} // namespace

} // namespace pramutik
