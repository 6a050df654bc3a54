// How many CPUs this process may run on: the CPUs of its affinity mask
// (taskset, cgroup cpusets), not the machine's count, so that work split
// over threads matches the cores the process really has.
#pragma once

namespace vm {

// The CPUs in the calling thread's affinity mask; the machine's count when
// the mask cannot be read; at least 1.
int UsableCpus();

}  // namespace vm
