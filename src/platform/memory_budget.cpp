/*
 * Builds the budget from a size in KB in the environment, or the default when that value is not a
 * positive number in range.
 */
#include "platform/memory_budget.h"

#include <cerrno>
#include <cstdlib>

namespace vm {

MemoryBudget MemoryBudget::FromEnvironment() {
  const char* v = std::getenv("VELMORA_MEMORY_KB");
  if (v && *v) {
    char* end = nullptr;
    errno = 0;
    unsigned long long kb = std::strtoull(v, &end, 10);
    // The cap keeps the product with 1024 within 64 bits and refuses "-1", which strtoull wraps to
    // a huge value.
    if (errno == 0 && end && *end == '\0' && kb > 0 && kb < (1ull << 40))
      return MemoryBudget(size_t(kb) * 1024);
  }
  return MemoryBudget();
}

}  // namespace vm
