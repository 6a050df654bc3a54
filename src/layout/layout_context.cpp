#include "layout/layout_context.h"

#include <pthread.h>

#include <cstdint>

namespace vm {

namespace {

// The lowest address of the current thread's stack, found once per thread.
// When the thread library cannot tell, the guard allows 1 MiB below the
// first frame that asked.
uintptr_t StackLowEnd() {
  static thread_local uintptr_t low = [] {
    uintptr_t result = 0;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      void* addr = nullptr;
      size_t size = 0;
      if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr) result = reinterpret_cast<uintptr_t>(addr);
      pthread_attr_destroy(&attr);
    }
    if (result == 0) {
      const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
      result = here > (1u << 20) ? here - (1u << 20) : 0;
    }
    return result;
  }();
  return low;
}

}  // namespace

size_t StackBytesLeft() {
  const uintptr_t low = StackLowEnd();
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  return here > low ? here - low : 0;
}

}  // namespace vm
