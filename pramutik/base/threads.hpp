#pragma once
// How many threads a parallel step may start (the cores this process may run
// on, not the cores of the machine), and the one fan-out of a loop over them.
#include <cstddef>
#include <functional>

namespace pramutik {

// AvailableCores: the number of CPUs in the process's affinity mask.
// Returned: at least 1.
// Notes:
//   1. The mask is the one that taskset, numactl, cgroups' cpusets and a batch
//      scheduler (Slurm's task affinity) set: on a cluster node where the job
//      was given 4 of 64 cores, it is 4. std::thread::hardware_concurrency
//      counts every core of the machine instead and would oversubscribe them.
//   2. Read once per call (sched_getaffinity of the calling thread, which a
//      new thread inherits); a mask set later is seen by the next call.
//   3. Where the mask cannot be read, the machine's hardware threads.
// Thread safety: any thread may call it.
unsigned AvailableCores();

// ParallelFor: body(begin, end) over [0, n) in contiguous blocks, one thread each.
// Given: n; threads (0: AvailableCores()); the body; the fewest items a block
// is worth (64: the records of a fit, whose evaluations are short).
// Returned: nothing, once every block has ended.
// Notes:
//   1. Blocks: max(1, min(threads, n / minBlock)), block b = [n b / B, n (b + 1) / B);
//      a single block runs on the calling thread.
//   2. The first exception thrown by a block is thrown again after all have ended.
// Thread safety: body is called from several threads at once.
void ParallelFor(std::size_t n, unsigned threads, const std::function<void(std::size_t, std::size_t)>& body,
                 std::size_t minBlock = 64);

} // namespace pramutik
