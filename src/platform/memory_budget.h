// The memory the program budgets with. The program decides growth by "the
// size of the largest free memory block"; every allocation it guards is
// charged here, so the thresholds (and the low-memory paths) behave the same
// on a machine with gigabytes. Size: $VELMORA_MEMORY_KB, else the default.
#pragma once
#include <cstddef>

namespace vm {

class MemoryBudget {
 public:
  // 1 MiB holds, with room to spare, everything the program keeps at once at
  // its fullest: 4601 line blocks of 144 bytes (662544), the editor's reserve
  // (20992), the glyph cache's floor and load buffer (16384 + 2064), the
  // pattern cache (8640), a box tree step (4608), a figure's element list and
  // the memory it leaves free (65000 + 24576) and a picture row (6000):
  // 810808 bytes. Allocating all 4600 line slots alone needs more than 316112.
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
