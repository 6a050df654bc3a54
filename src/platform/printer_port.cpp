/*
 * Moves a print job's bytes to memory, a file, a device descriptor or a shell command's input. The
 * memory and file ports open a window in their own buffer and get in Accept() only what does not
 * fit; the device and command ports open none, so their writes reach Accept(), which drains at a
 * line end. Their Drain() writes to a non-blocking descriptor and waits with poll() up to a
 * deadline. Since the first Fail() decides the reported error, the order of checks matters where
 * two causes meet. The file, device and command ports end the job in their destructors too.
 */
#include "platform/printer_port.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace vm {

namespace {

constexpr size_t kFileBufferBytes = FilePrinterPort::kBufferBytes;
constexpr size_t kDeviceBufferBytes = 4096;
constexpr size_t kKeptErrorBytes = 4096;

std::string Reason(const std::string& what, int err) { return what + ": " + std::strerror(err); }

// Rounds up, so a limit below a second never reads as 0 s: 1500 gives (1500 + 999) / 1000 = 2.
std::string Seconds(int ms) { return std::to_string((ms + 999) / 1000) + " s"; }

// Monotonic, so that setting the system clock neither shortens nor stretches a stall deadline.
int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// write() that never raises SIGPIPE: a command that stops reading must end
// the job with a message, not end the program.
ssize_t WriteQuiet(int fd, const char* p, size_t n) {
  sigset_t pipeSet, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  // Blocked in this thread only: a SIGPIPE raised by the write stays pending instead of being
  // delivered.
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  ssize_t w = ::write(fd, p, n);
  const int err = errno;
  if (w < 0 && err == EPIPE) {
    timespec zero{0, 0};
    // Takes the pending signal without waiting; left there, it would strike as soon as the old
    // mask is back.
    while (sigtimedwait(&pipeSet, nullptr, &zero) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  // The signal calls may have changed errno, and Drain() picks its next step by it.
  errno = err;
  return w;
}

void SetNonBlocking(int fd) {
  const int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl | O_NONBLOCK);
}

}  // namespace

void PrinterPort::Fail(std::string text, std::string detail) {
  if (failed_) return;
  failed_ = true;
  // With both ends null no byte fits the window, so PutByte() and Write() come to their test of
  // failed_ and drop the data.
  put_ = end_ = nullptr;
  if (text.size() > 32) text.resize(32);
  error_ = std::move(text);
  detail_ = detail.empty() ? error_ : std::move(detail);
}

// Tries the window, then the port's own buffer, then the scratch string. Only scratch sets
// roomBytes_, which tells PutRoom() that the bytes still have to be handed on. A failed port gives
// scratch as well, so the caller can write without asking first.
char* PrinterPort::Room(size_t n) {
  roomBytes_ = 0;
  if (n > 0 && n <= WindowLeft()) {
    char* p = put_;
    std::memset(p, 0, n);
    put_ += n;
    return p;
  }
  if (!failed_ && n > 0)
    if (char* lent = LendRoom(n)) return lent;
  roomBytes_ = n;
  if (room_.size() < n) room_.resize(n);
  std::memset(&room_[0], 0, n);
  return &room_[0];
}

void PrinterPort::PutRoom() {
  // Lent room holds its bytes already.
  if (roomBytes_ > 0 && !failed_) Accept(room_.data(), roomBytes_);
  roomBytes_ = 0;
}

// ---------------------------------------------------------------- memory

// Cuts the bytes to those written and closes the window.
void MemoryPrinterPort::Settle() {
  // A closed window means that bytes_ already has its true length.
  if (!WindowPut()) return;
  bytes_.resize(size_t(WindowPut() - bytes_.data()));
  SetWindow(nullptr, nullptr);
}

// The kept bytes grow by n zero bytes, which the caller writes, and a
// window of zero bytes past them (the string keeps its room, so that
// growing it moves the bytes only now and then). Returns the n bytes.
char* MemoryPrinterPort::Grow(size_t n) {
  Settle();
  const size_t at = bytes_.size();
  const size_t window = Failed() ? 0 : kWindowBytes;
  // With 10 bytes kept and n = 2000 the string becomes 10 + 2000 + 1024 = 3034 long: the caller
  // fills 10 to 2009, and the window runs from 2010 to the end. Settle() later cuts off what was
  // not used.
  bytes_.resize(at + n + window);
  char* const p = &bytes_[at];
  SetWindow(window ? p + n : nullptr, window ? p + n + window : nullptr);
  return p;
}

void MemoryPrinterPort::Accept(const char* data, size_t n) { std::memcpy(Grow(n), data, n); }

char* MemoryPrinterPort::LendRoom(size_t n) { return Grow(n); }

// ---------------------------------------------------------------- file

FilePrinterPort::FilePrinterPort(const std::string& hostPath) : path_(hostPath) {
  if (!out_.Open(hostPath, OutputFile::Sync::kWhenReplacing)) {
    Fail("Cannot open the printer file", Reason(hostPath, out_.ErrorNumber()));
    return;
  }
  buffer_.reset(new char[kFileBufferBytes]);
  SetWindow(buffer_.get(), buffer_.get() + kFileBufferBytes);
}

// A port dropped without EndJob() still commits its stream, unless it has failed.
FilePrinterPort::~FilePrinterPort() { EndJob(); }

// Bytes that do not fit in what is left of the buffer.
void FilePrinterPort::Accept(const char* data, size_t n) {
  // Writing out the older bytes first keeps the stream in order and empties the buffer, so any
  // block smaller than the buffer fits below.
  if (ended_ || !Flush(false)) return;
  if (n >= kFileBufferBytes) {
    // A block as large as the buffer goes to the file as it is.
    if (out_.IsOpen() && !out_.Write(data, n)) FailWrite();
    return;
  }
  std::memcpy(WindowPut(), data, n);
  SetWindow(WindowPut() + n, buffer_.get() + kFileBufferBytes);
}

char* FilePrinterPort::LendRoom(size_t n) {
  // A block as large as the buffer goes through Accept(), to the file as it is.
  if (ended_ || n >= kFileBufferBytes || !Flush(false)) return nullptr;
  char* p = WindowPut();
  std::memset(p, 0, n);
  SetWindow(p + n, buffer_.get() + kFileBufferBytes);
  return p;
}

void FilePrinterPort::FailWrite() {
  const int err = out_.ErrorNumber();
  const char* text = err == ENOSPC ? "Printer file: disk full"
                     : err == EFBIG ? "Printer file: too large"
                                    : "Printer file: write error";
  Fail(text, out_.Error());
}

// Writes what the buffer holds and opens the whole buffer again.
bool FilePrinterPort::Flush(bool) {
  // There is no buffer when the constructor could not open the file.
  if (!buffer_ || Failed()) return !Failed();
  const size_t held = size_t(WindowPut() - buffer_.get());
  if (held > 0 && out_.IsOpen() && !out_.Write(buffer_.get(), held)) FailWrite();
  // After a failed write this leaves the window closed, because SetWindow() opens none for a
  // failed port.
  SetWindow(buffer_.get(), buffer_.get() + kFileBufferBytes);
  return !Failed();
}

bool FilePrinterPort::EndJob() {
  if (ended_) return !Failed();
  // Must come before the window is closed below, since Flush() measures the held bytes by the
  // window's position.
  if (out_.IsOpen() && !Failed()) Flush(false);
  ended_ = true;
  SetWindow(nullptr, nullptr);
  if (out_.IsOpen()) {
    if (Failed()) {
      out_.Discard();
    } else if (!out_.Commit()) {
      FailWrite();
    }
  }
  return !Failed();
}

// ---------------------------------------------------------------- device

DevicePrinterPort::DevicePrinterPort(const std::string& hostPath, int stallMs) : name_(hostPath), stallMs_(stallMs) {
  // Non-blocking, so a busy printer answers EAGAIN and Drain() can limit the wait; O_NOCTTY keeps
  // a terminal device from becoming the controlling one.
  fd_ = ::open(hostPath.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) Fail("Cannot open the printer", Reason(hostPath, errno));
}

DevicePrinterPort::DevicePrinterPort(int fd, std::string name, int stallMs)
    : fd_(fd), name_(std::move(name)), stallMs_(stallMs) {
  if (fd_ < 0)
    Fail("Cannot open the printer", name_);
  else
    SetNonBlocking(fd_);
}

DevicePrinterPort::~DevicePrinterPort() { EndJob(); }

// A printer gets each line as soon as it is complete, so nothing waits in
// the buffer while the program waits for the user.
static bool EndsALine(const char* data, size_t n) {
  return std::memchr(data, '\n', n) != nullptr || std::memchr(data, '\f', n) != nullptr;
}

void DevicePrinterPort::Accept(const char* data, size_t n) {
  if (ended_) return;
  buffer_.append(data, n);
  // Searching the new bytes is enough: a line end in earlier ones has already drained them.
  if (buffer_.size() >= kDeviceBufferBytes || EndsALine(data, n)) Drain(true);
}

// Hands the buffered bytes to the device as fast as it takes them; waits at
// most stallMs_ for each sign of life.
bool DevicePrinterPort::Drain(bool /*all*/) {
  size_t off = 0;
  while (off < buffer_.size() && !Failed()) {
    ssize_t w = ::write(fd_, buffer_.data() + off, buffer_.size() - off);
    if (w > 0) {
      off += size_t(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd_, POLLOUT, 0};
      // Set anew at each refusal, so the limit is on silence and not on the whole job: a slow
      // printer may take far longer than stallMs_ in total.
      const int64_t deadline = NowMs() + stallMs_;
      int r;
      for (;;) {
        const int64_t left = deadline - NowMs();
        r = ::poll(&p, 1, left > 0 ? int(left) : 0);
        if (r < 0 && errno == EINTR) continue;
        break;
      }
      if (r == 0) {
        Fail("Printer not ready for " + Seconds(stallMs_), name_ + ": the printer took no byte in time");
      } else if (r < 0) {
        Fail("Printer write error", Reason(name_, errno));
      } else if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLOUT)) {
        Fail("Printer is off line", name_ + ": the device reported an error");
      }
      continue;
    }
    // A write that returns 0 sets no errno, so EIO stands for it.
    Fail("Printer write error", Reason(name_, w < 0 ? errno : EIO));
  }
  // Also drops the unsent rest after a failure.
  buffer_.clear();
  return !Failed();
}

bool DevicePrinterPort::EndJob() {
  if (ended_) return !Failed();
  ended_ = true;
  if (fd_ >= 0) {
    if (!Failed()) Drain(true);
    ::close(fd_);
    fd_ = -1;
  }
  return !Failed();
}

// ---------------------------------------------------------------- command

CommandPrinterPort::CommandPrinterPort(const std::string& command, int stallMs) : command_(command), stallMs_(stallMs) {
  if (command.empty()) {
    Fail("No print command", "the printer command is empty");
    return;
  }
  int inPipe[2], errPipe[2];
  // Close-on-exec leaves the child only the copies made by dup2. If it also held the write end of
  // its own input, it would never see the end of the stream.
  if (pipe2(inPipe, O_CLOEXEC) != 0) {
    Fail("Cannot start the print command", Reason(command, errno));
    return;
  }
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    Fail("Cannot start the print command", Reason(command, errno));
    ::close(inPipe[0]);
    ::close(inPipe[1]);
    return;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, inPipe[0], 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
  // The child must not inherit a blocked SIGPIPE or an ignored one.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, dflt;
  sigemptyset(&none);
  sigemptyset(&dflt);
  sigaddset(&dflt, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &dflt);
  // Without these flags the mask and the default set above are ignored.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  const int rc = posix_spawn(&pid_, "/bin/sh", &fa, &attr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  ::close(inPipe[0]);
  ::close(errPipe[1]);
  // Covers only the start of the shell, with the error in rc rather than errno. A command the
  // shell cannot find shows up later in Reap(), as exit status 127.
  if (rc != 0) {
    pid_ = -1;
    ::close(inPipe[1]);
    ::close(errPipe[0]);
    Fail("Cannot start the print command", Reason(command, rc));
    return;
  }
  in_ = inPipe[1];
  err_ = errPipe[0];
  SetNonBlocking(in_);
  SetNonBlocking(err_);
}

CommandPrinterPort::~CommandPrinterPort() { EndJob(); }

void CommandPrinterPort::Accept(const char* data, size_t n) {
  if (ended_ || in_ < 0) return;
  buffer_.append(data, n);
  if (buffer_.size() >= kDeviceBufferBytes || EndsALine(data, n)) Drain(true);
}

void CommandPrinterPort::ReadErrors() {
  char buf[1024];
  for (;;) {
    ssize_t r = ::read(err_, buf, sizeof buf);
    if (r > 0) {
      // Past 4096 bytes the text is read and thrown away, so that a talkative command does not
      // block on a full pipe.
      if (errors_.size() < kKeptErrorBytes) errors_.append(buf, std::min(size_t(r), kKeptErrorBytes - errors_.size()));
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) {
      ::close(err_);
      err_ = -1;
    }
    return;
  }
}

bool CommandPrinterPort::Drain(bool /*all*/) {
  size_t off = 0;
  while (off < buffer_.size() && !Failed()) {
    ssize_t w = WriteQuiet(in_, buffer_.data() + off, buffer_.size() - off);
    if (w > 0) {
      off += size_t(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int64_t deadline = NowMs() + stallMs_;
      bool writable = false;
      while (!writable) {
        const int64_t left = deadline - NowMs();
        if (left <= 0) break;
        // Error output is watched too: a command stuck writing it would stop reading its input,
        // and both sides would wait. Such output does not move the deadline.
        pollfd p[2] = {{in_, POLLOUT, 0}, {err_, POLLIN, 0}};
        const int r = ::poll(p, err_ >= 0 ? 2 : 1, int(left));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) break;
        if (err_ >= 0 && (p[1].revents & (POLLIN | POLLHUP))) ReadErrors();
        // An error or hang-up counts as writable, so that the next write returns EPIPE and is
        // handled below.
        if (p[0].revents & (POLLOUT | POLLERR | POLLHUP)) writable = true;
      }
      if (!writable) {
        // A forced Reap() reports nothing itself, so the stall becomes the job's error.
        Reap(true);
        Fail("Print command stalled for " + Seconds(stallMs_), command_ + ": the command stopped taking the stream");
      }
      continue;
    }
    if (w < 0 && errno == EPIPE) {
      // The command closed its input early; its exit status says why.
      ::close(in_);
      in_ = -1;
      // Runs before Fail(), so a bad exit status is reported first; the text below stands only
      // when the command ended with status 0.
      Reap(false);
      Fail("Print command stopped reading", command_ + ": the command ended before the stream did");
      break;
    }
    Fail("Print command write error", Reason(command_, w < 0 ? errno : EIO));
  }
  buffer_.clear();
  return !Failed();
}

// Waits for the command (closing its input first) and turns its status into
// the job's result; force kills it at once.
void CommandPrinterPort::Reap(bool force) {
  // End of input is what tells the command to finish, so this has to precede the wait.
  if (in_ >= 0) {
    ::close(in_);
    in_ = -1;
  }
  // Nothing was started or it is already collected. The test also keeps -1 from kill(), where it
  // would mean every process the user may signal.
  if (pid_ <= 0) return;
  if (force) kill(pid_, SIGKILL);
  const int64_t deadline = NowMs() + stallMs_;
  int status = 0;
  bool done = false;
  bool killed = force;
  for (;;) {
    if (err_ >= 0) {
      pollfd p{err_, POLLIN, 0};
      // Waits in slices of 10 ms, so error output is emptied while the exit status is being
      // polled.
      if (::poll(&p, 1, 10) > 0) ReadErrors();
    } else {
      usleep(2000);
    }
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_ || (r < 0 && errno != EINTR)) {
      done = r == pid_;
      break;
    }
    // After the kill the loop goes on until waitpid() has collected the process, so no zombie
    // stays behind.
    if (!killed && NowMs() > deadline) {
      kill(pid_, SIGKILL);
      killed = true;
    }
  }
  pid_ = -1;
  if (err_ >= 0) {
    // Catches what was written just before the exit. The pipe is then closed without waiting for
    // its end, as a background process may still hold it open.
    ReadErrors();
    if (err_ >= 0) {
      ::close(err_);
      err_ = -1;
    }
  }
  if (!done || force) return;
  std::string firstLine = errors_.substr(0, errors_.find('\n'));
  std::string detail = command_ + (firstLine.empty() ? std::string() : ": " + firstLine);
  // Tested first, because our own SIGKILL would otherwise be reported as signal 9.
  if (killed)
    Fail("Print command did not end", detail);
  else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
    Fail("Print command failed (exit " + std::to_string(WEXITSTATUS(status)) + ")", detail);
  else if (WIFSIGNALED(status))
    Fail("Print command killed (sig " + std::to_string(WTERMSIG(status)) + ")", detail);
}

bool CommandPrinterPort::EndJob() {
  if (ended_) return !Failed();
  ended_ = true;
  if (in_ >= 0 && !Failed()) Drain(true);
  // Also runs for a failed job, to collect the process; the earlier error stays the reported one.
  Reap(false);
  return !Failed();
}

}  // namespace vm
