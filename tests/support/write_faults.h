// Two ways a write fails that every test run can bring about, as root or
// not: a full disk (the output files' injected failure, ENOSPC once some
// bytes are written) and a file-size limit (RLIMIT_FSIZE in a forked child,
// where the kernel answers EFBIG once SIGXFSZ is ignored, as the programs
// do at start-up). Header-only.
#pragma once
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "platform/output_file.h"

namespace vm::test_support {

enum class WriteFault { kDiskFull, kFileSizeLimit };

inline const char* FaultName(WriteFault f) { return f == WriteFault::kDiskFull ? "disk full" : "file-size limit"; }

// The reason text a writer's message holds for the fault.
inline const char* FaultReason(WriteFault f) {
  return f == WriteFault::kDiskFull ? "No space left on device" : "File too large";
}

struct FaultRun {
  bool ended = false;   // the body ran to its end (was not killed by a signal)
  std::string result;   // what the body returned
};

// Runs body with writes failing once `bytes` bytes of a file are written.
// Under the file-size limit the body runs in a child process; its result
// comes back through a pipe.
inline FaultRun RunUnderFault(WriteFault fault, long long bytes, const std::function<std::string()>& body) {
  FaultRun run;
  if (fault == WriteFault::kDiskFull) {
    OutputFile::InjectWriteFailure(ENOSPC, bytes);
    run.result = body();
    OutputFile::InjectWriteFailure(0, -1);
    run.ended = true;
    return run;
  }
  int fds[2];
  if (::pipe(fds) != 0) return run;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    rlimit lim{rlim_t(bytes), rlim_t(bytes)};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    IgnoreFileSizeSignal();
    const std::string r = body();
    const char* p = r.data();
    size_t n = r.size();
    while (n > 0) {
      const ssize_t w = ::write(fds[1], p, n);
      if (w <= 0) break;
      p += w;
      n -= size_t(w);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  char buf[4096];
  ssize_t r;
  while ((r = ::read(fds[0], buf, sizeof buf)) > 0) run.result.append(buf, size_t(r));
  ::close(fds[0]);
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid) run.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// Runs a program in dir with a file-size limit and SIGXFSZ at its default,
// as a login shell leaves it. Its standard output and error go to output
// through a pipe (which no file-size limit cuts short). The wait status.
inline int RunWithFileSizeLimit(const std::string& dir, const std::vector<std::string>& argv, long long bytes,
                                std::string& output) {
  output.clear();
  int fds[2];
  if (argv.empty() || ::pipe(fds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::dup2(fds[1], 1);
    ::dup2(fds[1], 2);
    ::close(fds[1]);
    signal(SIGXFSZ, SIG_DFL);
    rlimit lim{rlim_t(bytes), rlim_t(bytes)};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  char buf[4096];
  ssize_t r;
  while ((r = ::read(fds[0], buf, sizeof buf)) > 0) output.append(buf, size_t(r));
  ::close(fds[0]);
  int status = -1;
  if (pid > 0) ::waitpid(pid, &status, 0);
  return status;
}

// The names in a directory, sorted, one a line: the same listing before
// and after a failed write shows that no fragment was left behind.
inline std::string DirListing(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& n : names) out += n + "\n";
  return out;
}

}  // namespace vm::test_support
