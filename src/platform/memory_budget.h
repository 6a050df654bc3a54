// Stands for the original machine's heap. The program decides growth by "the
// size of the largest free memory block"; every allocation it guards is
// charged here, so the thresholds (and the low-memory paths) behave the same
// on a machine with gigabytes. Size: $VELMORA_MEMORY_KB, else the default.
#pragma once
#include <cstddef>

namespace vm {

class MemoryBudget {
 public:
  static constexpr size_t kDefaultBytes = 1024 * 1024;

  explicit MemoryBudget(size_t totalBytes = kDefaultBytes) : total_(totalBytes) {}
  // Budget from $VELMORA_MEMORY_KB when set and valid, else the default.
  static MemoryBudget FromEnvironment();

  size_t Total() const { return total_; }
  size_t Used() const { return used_; }
  // The largest block that could be taken now.
  size_t LargestFree() const { return total_ - used_; }
  // Charges n bytes; false (nothing charged) when they do not fit.
  bool Take(size_t n) {
    if (n > LargestFree()) return false;
    used_ += n;
    return true;
  }
  // Gives back n bytes taken before.
  void Give(size_t n) { used_ = n > used_ ? 0 : used_ - n; }

 private:
  size_t total_;
  size_t used_ = 0;
};

}  // namespace vm
