// A pseudo-terminal pair for tests of the terminal backend: the program
// writes to and reads from the slave side, the test plays the terminal on
// the master side.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace test_support {

struct PtyPair {
  int master = -1;
  int slave = -1;
  // A terminal of cols x rows cells; xpixel and ypixel 0: it tells no pixel size.
  PtyPair(int cols, int rows, int xpixel = 0, int ypixel = 0) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_xpixel = static_cast<unsigned short>(xpixel);
    ws.ws_ypixel = static_cast<unsigned short>(ypixel);
    ioctl(slave, TIOCSWINSZ, &ws);
  }
  ~PtyPair() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  termios Modes() const {
    termios t{};
    tcgetattr(slave, &t);
    return t;
  }
  // Everything the terminal has received so far, without waiting.
  std::string Drain() const {
    std::string out;
    char buf[65536];
    const int flags = fcntl(master, F_GETFL);
    fcntl(master, F_SETFL, flags | O_NONBLOCK);
    for (;;) {
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    fcntl(master, F_SETFL, flags);
    return out;
  }
};

}  // namespace test_support
