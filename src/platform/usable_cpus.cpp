/*
 * The kernel's affinity mask comes first; the hardware count stands in when that call fails or
 * counts nothing.
 */
#include "platform/usable_cpus.h"

#include <sched.h>

#include <thread>

namespace vm {

int UsableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const unsigned hw = std::thread::hardware_concurrency();
  return hw > 0 ? int(hw) : 1;
}

}  // namespace vm
