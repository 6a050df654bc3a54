#include "layout/layout_context.h"

#include <pthread.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace vm {

namespace {

// The main thread's stack ends where the kernel stops growing it: its
// limit below the top of its mapping. The top lies just above the name the
// program was started by, the last thing the kernel put there, so it is
// found without reading the process's maps as the thread library does.
// Returns 0 when that cannot be told (no limit, or an odd layout).
uintptr_t MainStackLowEnd() {
  if (syscall(SYS_gettid) != getpid()) return 0;
  struct rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  const auto name = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (!name) return 0;
  const auto nameAt = reinterpret_cast<uintptr_t>(name);
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  // The top, rounded up to a page: a top taken too high only makes the
  // guard stop sooner.
  const uintptr_t top = (nameAt + std::strlen(name) + 1 + sizeof(void*) + page - 1) / page * page;
  if (top <= here || top - here > limit.rlim_cur) return 0;
  return top - uintptr_t(limit.rlim_cur);
}

// The lowest address of the current thread's stack. When neither way can
// tell, the guard allows 1 MiB below the first frame that asked.
uintptr_t FindStackLowEnd() {
  uintptr_t result = MainStackLowEnd();
  pthread_attr_t attr;
  if (result == 0 && pthread_getattr_np(pthread_self(), &attr) == 0) {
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
}

}  // namespace

namespace stack_guard {

thread_local uintptr_t lowEnd = 0;

uintptr_t FindLowEnd() { return lowEnd = FindStackLowEnd(); }

}  // namespace stack_guard

}  // namespace vm
