#pragma once
// How many threads a parallel step may start: the cores this process may run
// on, not the cores of the machine.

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

} // namespace pramutik
