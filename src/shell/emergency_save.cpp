#include "shell/emergency_save.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "figure/figure_files.h"
#include "platform/host_fs.h"
#include "platform/tty_backend.h"
#include "util/file_names.h"
#include "util/sjis.h"
#include "util/visible_text.h"

namespace vm {
namespace {

constexpr size_t kPathMax = 4096;
constexpr int kSignals[] = {SIGHUP, SIGTERM};

// What a handler needs, prepared outside it.
struct State {
  const TextBuffer* buffer = nullptr;
  const WorkingLineShare* working = nullptr;
  volatile sig_atomic_t armed = 0;
  // Set while a thread writes the file: a signal that reaches another
  // thread (the print threads do not block them) waits for it.
  std::atomic<int> writing{0};
  char path[kPathMax] = {};
  char temp[kPathMax + 16] = {};
  // The path as the messages show it (its control bytes shown, so up to
  // four bytes each), made beforehand: the handler cannot format.
  char shown[4 * kPathMax] = {};
  bool installed = false;
  struct sigaction old[2];
};

State g_save;

// The unsaved figure, made ready by the keeper at every change: two slots,
// so that the handler always finds a whole one while the next is made.
struct FigureSlot {
  std::string elements, texts;  // the bytes of the two files
  std::string elementPath, textPath, elementTemp, textTemp;
  std::string shown;  // both names as the message shows them
};

struct FigureRescue {
  FigureSlot slots[2];
  std::atomic<int> current{-1};  // the slot to write; -1: nothing to rescue
};

FigureRescue g_figure;

class EmergencyFigureKeeper : public FigureKeeper {
 public:
  void Keep(const Figure& fig) override;
  void Forget() override { g_figure.current.store(-1); }
};

EmergencyFigureKeeper g_figureKeeper;

std::string AbsoluteHost(std::string host) {
  if (!host.empty() && host[0] != '/') {
    // The directory may change before the file is needed.
    char cwd[kPathMax];
    if (::getcwd(cwd, sizeof cwd) != nullptr) host = std::string(cwd) + "/" + host;
  }
  return host;
}

void EmergencyFigureKeeper::Keep(const Figure& fig) {
  // A handler at work on a slot (in another thread) keeps it.
  if (g_save.writing.load() != 0) return;
  EmergencySave::Install();
  const int now = g_figure.current.load();
  const int next = now == 0 ? 1 : 0;
  FigureSlot& slot = g_figure.slots[next];
  const std::string base = AbsoluteHost(hostfs::ToHostPath(EmergencySave::FigureNameFor(fig.fileName)));
  slot.elements = ElementFileBytes(fig);
  slot.texts = TextFileBytes(fig);
  slot.elementPath = base + ".FIG";
  slot.textPath = base + ".VMX";
  slot.elementTemp = slot.elementPath + ".new";
  slot.textTemp = slot.textPath + ".new";
  slot.shown = VisibleUtf8(slot.elementPath) + " and " + VisibleUtf8(slot.textPath);
  g_figure.current.store(next);
}

bool Put(int fd, const char* s, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    s += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

void Say(const char* a, const char* b) {
  Put(2, a, std::strlen(a));
  Put(2, b, std::strlen(b));
  Put(2, "\n", 1);
}

bool WriteWhole(const char* temp, const std::string& bytes) {
  const int fd = ::open(temp, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  bool ok = fd >= 0 && Put(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  return ok;
}

// Writes the figure slot; both files take their names only when both are
// whole.
bool WriteFigure(const FigureSlot& slot) {
  bool ok = WriteWhole(slot.elementTemp.c_str(), slot.elements) && WriteWhole(slot.textTemp.c_str(), slot.texts);
  ok = ok && ::rename(slot.textTemp.c_str(), slot.textPath.c_str()) == 0 &&
       ::rename(slot.elementTemp.c_str(), slot.elementPath.c_str()) == 0;
  if (!ok) {
    ::unlink(slot.elementTemp.c_str());
    ::unlink(slot.textTemp.c_str());
  }
  return ok;
}


void OnSignal(int sig) {
  const int savedErrno = errno;
  EmergencySave::WriteNow();
  while (g_save.writing.load() != 0) {
  }
  // Chain to what was there (the terminal console puts the terminal back
  // and ends the program the signal's way).
  size_t i = sig == SIGHUP ? 0 : 1;
  const struct sigaction& prev = g_save.old[i];
  if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN && prev.sa_handler != nullptr &&
      !(prev.sa_flags & SA_SIGINFO)) {
    prev.sa_handler(sig);
  }
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
  errno = savedErrno;
}


void AtExit() { EmergencySave::WriteNow(); }

size_t FilePartStart(std::string_view path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); i += IsLead(static_cast<unsigned char>(path[i])) ? 2 : 1)
    if (path[i] == '\\' || path[i] == ':' || path[i] == '/') start = i + 1;
  return start;
}

}  // namespace

std::string EmergencySave::NameFor(std::string_view docName) {
  const size_t start = FilePartStart(docName);
  const std::string_view file = docName.substr(start);
  std::string dir(docName.substr(0, start));
  if (file.empty() || PosChar('*', file) > 0 || PosChar('?', file) > 0) return dir + "NONAME.SAV";
  return dir + MakeFileName(file, "SAV", "NONAME.SAV");
}

void EmergencySave::Install() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  for (int sig : kSignals) sigaddset(&sa.sa_mask, sig);
  sa.sa_handler = OnSignal;
  for (size_t i = 0; i < 2; ++i) {
    struct sigaction now {};
    sigaction(kSignals[i], nullptr, &now);
    if (now.sa_handler == OnSignal) continue;  // already first in line
    g_save.old[i] = now;
    sigaction(kSignals[i], &sa, nullptr);
  }
  if (!g_save.installed) {
    std::atexit(AtExit);
    g_save.installed = true;
  }
}

void EmergencySave::Arm(const TextBuffer& buffer) {
  g_save.buffer = &buffer;
  Install();
  g_save.armed = 1;
}

std::string EmergencySave::FigureNameFor(std::string_view figureName) {
  return std::string(figureName.empty() ? std::string_view("NONAME") : figureName) + "_SAV";
}

FigureKeeper& EmergencySave::Figures() { return g_figureKeeper; }

void EmergencySave::Follow(const DocumentInfo& info) {
  const std::string host = AbsoluteHost(hostfs::ToHostPath(NameFor(info.name)));
  const bool fits = !host.empty() && host.size() < kPathMax;
  // The handler reads the path while it may be changed here: it is armed
  // only while the path is whole.
  const sig_atomic_t was = g_save.armed;
  g_save.armed = 0;
  if (fits) {
    std::memcpy(g_save.path, host.c_str(), host.size() + 1);
    std::memcpy(g_save.temp, host.c_str(), host.size());
    std::memcpy(g_save.temp + host.size(), ".new", 5);
  } else {
    std::memcpy(g_save.path, "NONAME.SAV", 11);
    std::memcpy(g_save.temp, "NONAME.SAV.new", 15);
  }
  const std::string shown = VisibleUtf8(g_save.path).substr(0, sizeof g_save.shown - 1);
  std::memcpy(g_save.shown, shown.c_str(), shown.size() + 1);
  g_save.armed = was;
}

void EmergencySave::FollowWorkingLine(const WorkingLineShare* share) { g_save.working = share; }

void EmergencySave::Disarm() { g_save.armed = 0; }

bool EmergencySave::WriteNow() {
  const WorkingLineShare* working = g_save.working;
  const int workingLine = working != nullptr ? static_cast<int>(working->line) : 0;
  const bool text = g_save.armed && g_save.buffer != nullptr && !(g_save.buffer->saved && workingLine == 0);
  if (!text && g_figure.current.load() < 0) return false;
  int idle = 0;
  if (!g_save.writing.compare_exchange_strong(idle, 1)) return false;  // another thread is at it
  g_save.armed = 0;  // once
  // A hang-up that comes while the text is being written (the terminal
  // closing sends one after the program has noticed) waits until it is.
  sigset_t both, old;
  sigemptyset(&both);
  for (int sig : kSignals) sigaddset(&both, sig);
  sigprocmask(SIG_BLOCK, &both, &old);
  bool ok = text;
  const int fd = text ? ::open(g_save.temp, O_WRONLY | O_CREAT | O_TRUNC, 0600) : -1;
  if (text) ok = fd >= 0;
  for (int i = 1; ok && i <= g_save.buffer->LineCount(); ++i) {
    // The line being edited holds more than its buffer line.
    if (i == workingLine) {
      ok = Put(fd, working->bytes, static_cast<size_t>(working->length)) && Put(fd, "\r\n", 2);
      continue;
    }
    const std::string& line = g_save.buffer->Line(i);
    ok = Put(fd, line.data(), line.size()) && Put(fd, "\r\n", 2);
  }
  if (ok) ok = ::fsync(fd) == 0;
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (ok) ok = ::rename(g_save.temp, g_save.path) == 0;
  const int figure = g_figure.current.exchange(-1);  // once
  const bool figureOk = figure >= 0 && WriteFigure(g_figure.slots[figure]);
  LeaveTerminalNow();
  if (text) {
    if (ok) {
      Say("velmora: the unsaved text was written to ", g_save.shown);
    } else {
      ::unlink(g_save.temp);
      Say("velmora: the unsaved text could not be written to ", g_save.shown);
    }
  }
  if (figure >= 0)
    Say(figureOk ? "velmora: the unsaved figure was written to " : "velmora: the unsaved figure could not be written to ",
        g_figure.slots[figure].shown.c_str());
  g_save.writing.store(0);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  return ok || figureOk;
}

}  // namespace vm
