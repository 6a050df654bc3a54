#include "platform/usable_cpus.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>
#include <vector>

namespace vm {
namespace {

// The CPUs the test process may use, in order.
std::vector<int> AllowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) cpus.push_back(c);
  return cpus;
}

TEST(UsableCpus, CountsTheAffinityMask) {
  const std::vector<int> cpus = AllowedCpus();
  ASSERT_FALSE(cpus.empty());
  EXPECT_EQ(UsableCpus(), int(cpus.size()));
}

// Narrowing a thread's mask (as taskset does for a process) narrows the
// count, whatever the machine has.
TEST(UsableCpus, FollowsANarrowedMask) {
  const std::vector<int> cpus = AllowedCpus();
  ASSERT_FALSE(cpus.empty());
  for (size_t want : {size_t(1), size_t(2)}) {
    if (want > cpus.size()) continue;
    int seen = -1;
    std::thread t([&] {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (size_t i = 0; i < want; ++i) CPU_SET(cpus[i], &set);
      if (sched_setaffinity(0, sizeof set, &set) == 0) seen = UsableCpus();
    });
    t.join();
    EXPECT_EQ(seen, int(want)) << want << " CPUs allowed";
  }
}

}  // namespace
}  // namespace vm
