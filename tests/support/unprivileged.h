// Runs a piece of a test in a child process that is not root, so that file
// permissions stop it as they stop any user; root ignores them, and test
// runs (CI among them) are often root.
#pragma once
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>

namespace vm::test_support {

// The exit status of a child that could not give up root.
inline constexpr int kCannotDropRoot = 125;
inline constexpr uid_t kNobody = 65534;

// Forks; as root the child takes the user and group "nobody" (65534) for
// good, otherwise it keeps the caller's. The child runs body and ends with
// its result (0-255) as exit status, so body reports through that number
// only (its own gtest failures stay in the child). Returns that status,
// kCannotDropRoot, 128 + the signal that ended the child, or -1 when no
// child could be started.
inline int RunUnprivileged(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(kCannotDropRoot);
      if (::setuid(0) == 0) ::_exit(kCannotDropRoot);  // root could come back
    }
    const int result = body();
    std::fflush(nullptr);
    ::_exit(result & 0xFF);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vm::test_support
