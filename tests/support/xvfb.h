// An X server of a test's own: Xvfb on a display it picks itself. Tests of
// windows start one, point $DISPLAY at it, and stop it at the end; without
// Xvfb installed they skip (scripts/setup installs it).
// Header-only: every .cpp in a test folder becomes part of its executable.
#pragma once
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace vm::test_support {

// The path of a program in the usual directories, "" when there is none.
inline std::string FindProgram(const char* name) {
  for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
    struct stat st;
    const std::string path = std::string(dir) + name;
    if (::stat(path.c_str(), &st) == 0) return path;
  }
  return {};
}

class Xvfb {
 public:
  // Starts the server and sets $DISPLAY; false when Xvfb is missing or
  // would not start.
  bool Start() {
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) return false;
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      waitpid(pid, nullptr, 0);
      return false;
    }
    pid_ = pid;
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
    return true;
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  ~Xvfb() { Stop(); }
  const std::string& Display() const { return display_; }
  bool Running() const { return pid_ > 0; }

 private:
  pid_t pid_ = 0;
  std::string display_;
};

}  // namespace vm::test_support
