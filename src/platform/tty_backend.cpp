#include "platform/tty_backend.h"

#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <wchar.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <algorithm>

#include "platform/host_fs.h"
#include "util/sjis.h"

namespace vm {

namespace {

// --- the terminal's saved state ---------------------------------------------
// Signal handlers and exit() must put the terminal back without the backend
// object, so what they need lives here, set up once by Create. Only
// async-signal-safe calls (tcsetattr, write, sigaction, raise) touch it from
// a handler.

constexpr char kEnterSeq[] = "\x1b[?1049h\x1b[H\x1b[2J";
// Mouse reports off as well: a pointer user may have switched them on.
constexpr char kLeaveSeq[] = "\x1b[?1003l\x1b[?1006l\x1b[?1000l\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr char kMouseOnSeq[] = "\x1b[?1000h\x1b[?1003h\x1b[?1006h";
constexpr char kMouseOffSeq[] = "\x1b[?1003l\x1b[?1006l\x1b[?1000l";
// How often a busy program's polls send the graphics page's changes.
constexpr int64_t kPictureIntervalMs = 50;

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGSEGV, SIGBUS,
                                 SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS,  SIGXCPU, SIGXFSZ};

struct TerminalState {
  int in_fd = -1;
  int out_fd = -1;
  termios saved{};
  termios raw{};
  volatile sig_atomic_t active = 0;   // raw mode and alternate screen are on
  volatile sig_atomic_t redraw = 0;   // resumed or resized: draw everything again
  bool handlers = false;
  struct sigaction old_fatal[sizeof kFatalSignals / sizeof kFatalSignals[0]];
  struct sigaction old_tstp, old_cont, old_winch;
  bool atexit_done = false;
};

TerminalState g_term;

void WriteAll(int fd, const char* s, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, s, n);
    if (w < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;
    }
    s += w;
    n -= static_cast<size_t>(w);
  }
}

void LeaveTerminal() {
  if (!g_term.active) return;
  g_term.active = 0;
  WriteAll(g_term.out_fd, kLeaveSeq, sizeof kLeaveSeq - 1);
  tcsetattr(g_term.in_fd, TCSAFLUSH, &g_term.saved);
}

void EnterTerminal() {
  tcsetattr(g_term.in_fd, TCSAFLUSH, &g_term.raw);
  WriteAll(g_term.out_fd, kEnterSeq, sizeof kEnterSeq - 1);
  g_term.active = 1;
}

void OnFatalSignal(int sig) {
  const int saved_errno = errno;
  LeaveTerminal();
  // End the way the signal would have ended the program.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
  errno = saved_errno;
}

void OnStop(int) {
  const int saved_errno = errno;
  const bool was_active = g_term.active;
  LeaveTerminal();
  struct sigaction dfl {}, mine {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &mine);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  sigaction(SIGTSTP, &mine, nullptr);
  if (was_active && !g_term.active) EnterTerminal();
  g_term.redraw = 1;
  errno = saved_errno;
}

void OnContinue(int) {
  const int saved_errno = errno;
  // The shell may have changed the modes while the program was stopped.
  if (g_term.active) tcsetattr(g_term.in_fd, TCSANOW, &g_term.raw);
  g_term.redraw = 1;
  errno = saved_errno;
}

void OnResize(int) { g_term.redraw = 1; }

void AtExitLeave() { LeaveTerminal(); }

void InstallHandlers() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnFatalSignal;
  for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
    // A signal the program ignores stays ignored (SIGXFSZ: a file-size
    // limit is a write error, not the end of the program).
    sigaction(kFatalSignals[i], nullptr, &g_term.old_fatal[i]);
    if (g_term.old_fatal[i].sa_handler == SIG_IGN) continue;
    sigaction(kFatalSignals[i], &sa, nullptr);
  }
  sa.sa_handler = OnStop;
  sigaction(SIGTSTP, &sa, &g_term.old_tstp);
  sa.sa_handler = OnContinue;
  sigaction(SIGCONT, &sa, &g_term.old_cont);
  sa.sa_handler = OnResize;
  sigaction(SIGWINCH, &sa, &g_term.old_winch);
  g_term.handlers = true;
  if (!g_term.atexit_done) {
    std::atexit(AtExitLeave);
    g_term.atexit_done = true;
  }
}

void RemoveHandlers() {
  if (!g_term.handlers) return;
  for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
    sigaction(kFatalSignals[i], &g_term.old_fatal[i], nullptr);
  }
  sigaction(SIGTSTP, &g_term.old_tstp, nullptr);
  sigaction(SIGCONT, &g_term.old_cont, nullptr);
  sigaction(SIGWINCH, &g_term.old_winch, nullptr);
  g_term.handlers = false;
}

int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// UTF-8 to one code point (0 on failure).
char32_t DecodeUtf8(std::string_view u) {
  if (u.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(u[0]);
  int n = 0;
  char32_t cp = 0;
  if (b0 < 0x80) return b0;
  if ((b0 & 0xE0) == 0xC0) n = 2, cp = b0 & 0x1F;
  else if ((b0 & 0xF0) == 0xE0) n = 3, cp = b0 & 0x0F;
  else if ((b0 & 0xF8) == 0xF0) n = 4, cp = b0 & 0x07;
  else return 0;
  if (u.size() < static_cast<size_t>(n)) return 0;
  for (int i = 1; i < n; ++i) cp = (cp << 6) | (static_cast<unsigned char>(u[i]) & 0x3F);
  return cp;
}

}  // namespace

// --- TtyRenderer ------------------------------------------------------------

int TtyRenderer::TerminalWidth(std::string_view sjis_char) {
  bool ok = true;
  const std::string u = hostfs::SjisToUtf8(sjis_char, &ok);
  if (!ok) return 0;
  const char32_t cp = DecodeUtf8(u);
  if (cp == 0) return 0;
  // The widths of the C library's UTF-8 tables, whatever the program's own
  // locale is.
  static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (utf8 == static_cast<locale_t>(nullptr)) return static_cast<int>(sjis_char.size());
  const locale_t old = uselocale(utf8);
  const int w = wcwidth(static_cast<wchar_t>(cp));
  uselocale(old);
  return w;
}

void TtyRenderer::MoveTo(std::string& out, int column, int row) {
  if (pos_known_ && col_ == column && row_ == row) return;
  out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  pos_known_ = true;
  col_ = column;
  row_ = row;
}

void TtyRenderer::SetAttr(std::string& out, uint8_t colour, bool reverse) {
  if (attr_known_ && colour_ == colour && reverse_ == reverse) return;
  // Every change starts from the terminal's defaults, so no attribute of the
  // terminal's own lingers. White is the terminal's own foreground, which
  // stays readable on a light background.
  out += "\x1b[0";
  if (colour != 7) {
    out += ";3";
    out += static_cast<char>('0' + colour);
  }
  if (reverse) out += ";7";
  out += 'm';
  attr_known_ = true;
  colour_ = colour;
  reverse_ = reverse;
}

std::string TtyRenderer::Update(const TextScreen& screen) {
  std::string out;
  if (!valid_) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    for (ScreenCell& c : shown_) c = ScreenCell{};
    attr_known_ = true;
    colour_ = 7;
    reverse_ = false;
    pos_known_ = true;
    col_ = row_ = 1;
    valid_ = true;
  }
  const bool want_visible = screen.CursorVisible();
  bool hidden_for_update = false;
  for (int r = 1; r <= TextScreen::kRows; ++r) {
    bool force = false;  // the cell after a doubtful character is written again
    int c = 1;
    while (c <= TextScreen::kColumns) {
      const ScreenCell* m = &screen.At(c, r);
      ScreenCell& s = shown_[(r - 1) * TextScreen::kColumns + (c - 1)];
      if (!force && *m == s) {
        ++c;
        continue;
      }
      force = false;
      int at = c;
      if (m->half == 2 && c > 1) {
        at = c - 1;  // the right half changed: write the whole character
        m = &screen.At(at, r);
      }
      if (visible_ != 0 && !hidden_for_update) {
        out += "\x1b[?25l";  // no cursor flickering over the update
        hidden_for_update = true;
        visible_ = 0;
      }
      MoveTo(out, at, r);
      SetAttr(out, m->colour, m->reverse);
      int used = 1;
      if (m->half == 1 && at < TextScreen::kColumns) {
        used = 2;
        const std::string ch{static_cast<char>(m->ch), static_cast<char>(m->trail)};
        const int w = width_(ch);
        if (w == 2) {
          out += ch;
        } else if (w == 1) {
          // Shown one column wide here: a blank keeps the columns in step,
          // and the next cell is drawn again in case the terminal disagrees.
          out += ch;
          out += ' ';
          force = true;
          pos_known_ = false;
        } else {
          out += "??";
        }
        shown_[(r - 1) * TextScreen::kColumns + (at - 1)] = *m;
        shown_[(r - 1) * TextScreen::kColumns + at] = screen.At(at + 1, r);
      } else {
        const uint8_t b = m->ch;
        if (b >= 0x20 && b < 0x7F) {
          out += static_cast<char>(b);
        } else if (b >= 0xA1 && b <= 0xDF && width_(std::string(1, static_cast<char>(b))) == 1) {
          out += static_cast<char>(b);  // half-width katakana
        } else {
          out += '?';  // a byte that is no character by itself
        }
        shown_[(r - 1) * TextScreen::kColumns + (at - 1)] = *m;
      }
      col_ += used;
      if (col_ > TextScreen::kColumns) pos_known_ = false;  // terminals differ at the margin
      c = at + used;
    }
  }
  // The cursor where the model has it (on the last column when a wrap is
  // pending there).
  MoveTo(out, screen.CursorColumn(), screen.CursorRow());
  const int v = want_visible ? 1 : 0;
  if (visible_ != v) {
    out += want_visible ? "\x1b[?25h" : "\x1b[?25l";
    visible_ = v;
  }
  return out;
}

// --- TtyBackend -------------------------------------------------------------

bool TtyBackend::FdSink::Put(std::string_view bytes) {
  const char* s = bytes.data();
  size_t n = bytes.size();
  while (n > 0) {
    const ssize_t w = ::write(fd_, s, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, 100);
        continue;
      }
      return false;
    }
    s += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

TtyBackend::TtyBackend(int in_fd, int out_fd, const LocaleEncoding& enc)
    : in_fd_(in_fd), out_fd_(out_fd), sink_(out_fd), out_(sink_, enc), keys_(enc) {}

std::unique_ptr<TtyBackend> TtyBackend::Create(int in_fd, int out_fd, const LocaleEncoding& enc,
                                               std::string& error) {
  if (g_term.active) {
    error = "the terminal is already in use by another console";
    return nullptr;
  }
  if (!isatty(in_fd) || !isatty(out_fd)) {
    error = "--display=tty needs a terminal on standard input and output";
    return nullptr;
  }
  winsize ws{};
  if (ioctl(out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0 &&
      (ws.ws_col < TextScreen::kColumns || ws.ws_row < TextScreen::kRows)) {
    error = "the terminal has " + std::to_string(ws.ws_col) + " columns and " + std::to_string(ws.ws_row) +
            " rows; it needs at least 80 columns and 25 rows";
    return nullptr;
  }
  termios saved{};
  if (tcgetattr(in_fd, &saved) != 0) {
    error = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
    return nullptr;
  }
  termios raw = saved;
  // Every key reaches the program as a byte: no line editing, no echo, no
  // signals from Ctrl-C, Ctrl-Z, Ctrl-\, no flow control on Ctrl-S/Ctrl-Q,
  // CR stays CR; output bytes go out as they are.
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                        IXOFF | IXANY);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;

  g_term.in_fd = in_fd;
  g_term.out_fd = out_fd;
  g_term.saved = saved;
  g_term.raw = raw;
  g_term.redraw = 0;
  InstallHandlers();
  EnterTerminal();
  if (!g_term.active) {
    RemoveHandlers();
    error = "cannot switch the terminal to raw mode";
    return nullptr;
  }
  std::unique_ptr<TtyBackend> b(new TtyBackend(in_fd, out_fd, enc));
  b->Output(b->renderer_.Update(b->model_));
  return b;
}

TtyBackend::~TtyBackend() { Finish(); }

void TtyBackend::Finish() {
  if (finished_) return;
  if (graphics_kind_ == TermGraphics::kNone && !saw_graphics_ && graphics_ != nullptr) ShowPicture();
  if (picture_) RawOutput(picture_->Remove());
  finished_ = true;
  out_.Flush();
  LeaveTerminal();
  RemoveHandlers();
  if (saw_graphics_ && !graphics_note_.empty()) {
    std::fprintf(stderr, "%s\n", graphics_note_.c_str());
    std::fflush(stderr);
  }
}

// --- the terminal's mouse ----------------------------------------------------

class TtyBackend::TerminalPointer : public BasicPointer {
 public:
  explicit TerminalPointer(TtyBackend& tty) : tty_(tty) {}
  bool Reset(int& buttons) override {
    BasicPointer::Reset(buttons);
    tty_.RawOutput(kMouseOnSeq);
    return true;
  }
  void End() override {
    if (Active()) tty_.RawOutput(kMouseOffSeq);
    BasicPointer::End();
  }

 private:
  TtyBackend& tty_;
};

PointerDevice* TtyBackend::Pointer() {
  if (!pointer_) pointer_ = std::make_unique<TerminalPointer>(*this);
  return pointer_.get();
}

void TtyBackend::TakeMouseReports() {
  MouseReport r;
  while (keys_.TakeMouse(r)) {
    if (pointer_ && pointer_->Active()) ApplyMouseReport(r, *pointer_);
  }
}

void TtyBackend::RawOutput(std::string_view bytes) {
  if (bytes.empty() || finished_) return;
  if (!out_.Flush() || !sink_.Put(bytes)) TerminalGone();
}

// --- the graphics page below the text ----------------------------------------

void TtyBackend::StartGraphics(TermGraphics asked) {
  graphics_note_.clear();
  picture_.reset();
  graphics_kind_ = TermGraphics::kNone;
  const char* kHint = "; --screenshots=PREFIX saves the screen as PNG files, --display=window shows it in a window";
  if (asked == TermGraphics::kNone) {
    graphics_note_ = std::string("The graphics screen was not shown (--graphics=none)") + kHint;
    return;
  }
  winsize ws{};
  const bool have_size = ioctl(out_fd_, TIOCGWINSZ, &ws) == 0;
  int cell_height = have_size && ws.ws_row > 0 ? ws.ws_ypixel / ws.ws_row : 0;
  TerminalReplies replies;
  if (asked == TermGraphics::kAuto || (asked == TermGraphics::kSixel && cell_height == 0)) {
    RawOutput(kTerminalProbe);
    std::string got;
    const int64_t until = NowMs() + 1000;
    while (!replies.complete && NowMs() < until) {
      pollfd p{in_fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(std::max<int64_t>(1, until - NowMs()))) <= 0) continue;
      char buf[256];
      const ssize_t n = ::read(in_fd_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
      replies = ParseTerminalReplies(got);
    }
    replies = ParseTerminalReplies(got);
    keys_.Feed(replies.rest);  // keys typed meanwhile
    // A terminal that knows none of the queries may have shown some of
    // their bytes: draw the screen afresh.
    renderer_.Invalidate();
    Output(renderer_.Update(model_));
    if (replies.cell_height > 0) cell_height = replies.cell_height;
  }
  const TermGraphics kind = ResolveTermGraphics(asked, replies);
  if (kind == TermGraphics::kNone) {
    graphics_note_ = std::string("This terminal shows no graphics") + kHint;
    return;
  }
  if (kind == TermGraphics::kSixel && cell_height <= 0) {
    graphics_note_ = std::string("The terminal did not tell its cell size, so no sixel graphics") + kHint;
    return;
  }
  auto picture = std::make_unique<TerminalPicture>(kind, TextScreen::kRows + 1, cell_height);
  // A sixel image leaves the cursor on the row below it, which must exist.
  const int need = TextScreen::kRows + picture->Rows(400) + (kind == TermGraphics::kSixel ? 1 : 0);
  if (have_size && ws.ws_row > 0 && ws.ws_row < need) {
    graphics_note_ = "The terminal needs " + std::to_string(need) + " rows to show the graphics below the text" + kHint;
    return;
  }
  graphics_kind_ = kind;
  picture_ = std::move(picture);
}

void TtyBackend::AttachScreen(const ShownGraphics* graphics, CharPatternSource*, ScreenShots*) {
  graphics_ = graphics;
  if (picture_) picture_->Invalidate();
}

void TtyBackend::ShowPicture() {
  last_picture_ms_ = NowMs();
  if (graphics_ == nullptr || finished_) return;
  const PlanarPage page = graphics_->ShownPage();
  if (!page.Valid()) return;
  if (!picture_) {
    // Nothing to show it with: remember that there was something to see.
    if (saw_graphics_) return;
    const size_t bytes = page.plane_bytes * size_t(page.planes);
    saw_graphics_ = std::any_of(page.bits, page.bits + bytes, [](uint8_t b) { return b != 0; });
    return;
  }
  const std::string bytes = picture_->Update(page, graphics_->ShownPalette());
  if (bytes.empty()) return;
  RawOutput(bytes);
  renderer_.ForgetPosition();
  Output(renderer_.Update(model_));
}

void TtyBackend::Output(const std::string& sjis) {
  if (sjis.empty() || finished_) return;
  if (!out_.Write(sjis) || !out_.Flush()) TerminalGone();
}

void TtyBackend::CheckSignals() {
  if (!g_term.redraw) return;
  g_term.redraw = 0;
  renderer_.Invalidate();
  if (picture_) picture_->Invalidate();
  Output(renderer_.Update(model_));
  if (picture_) ShowPicture();
}

void TtyBackend::Write(std::string_view bytes) {
  CheckSignals();
  model_.Feed(bytes);
  std::string frame;
  // A bell rings once per write however many BEL bytes it held.
  if (model_.Bells() > 0) frame += '\x07';
  model_.ClearBells();
  frame += renderer_.Update(model_);
  Output(frame);
}

void TtyBackend::Repaint(const TextScreen& screen) {
  model_ = screen;
  model_.ClearBells();
  Output(renderer_.Update(model_));
}

void TtyBackend::TerminalGone() {
  // Nobody can see or type any more: end as cleanly as possible.
  if (gone_) return;
  gone_ = true;
  finished_ = true;
  LeaveTerminal();
  RemoveHandlers();
  if (onGone) onGone();
}

bool TtyBackend::ReadInput(int timeout_ms) {
  pollfd p{in_fd_, POLLIN, 0};
  const int r = ::poll(&p, 1, timeout_ms);
  if (r < 0) return errno == EINTR;
  if (r == 0) return true;
  if (p.revents & POLLIN) {
    char buf[256];
    const ssize_t n = ::read(in_fd_, buf, sizeof buf);
    if (n > 0) {
      keys_.Feed(std::string_view(buf, static_cast<size_t>(n)));
      last_byte_ms_ = NowMs();
      return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    return false;  // end of input: the terminal hung up
  }
  return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

bool TtyBackend::TakeKey(KeyEvent& ev) {
  if (keys_.Pending() && !keys_.HasKey() && NowMs() - last_byte_ms_ >= kEscTimeoutMs) keys_.Timeout();
  if (keys_.TakeBells() > 0) Output("\x07");  // a typed character was dropped
  return keys_.Take(ev);
}

bool TtyBackend::PollKey(KeyEvent& ev) {
  CheckSignals();
  if (keys_.HasKey()) return keys_.Take(ev);
  if (!gone_ && !ReadInput(1)) TerminalGone();
  if (gone_) {
    ev = KeyEvent{0x1B, 0};
    return true;
  }
  TakeMouseReports();
  if (TakeKey(ev)) return true;
  if (NowMs() - last_picture_ms_ >= kPictureIntervalMs) ShowPicture();
  return false;
}

KeyEvent TtyBackend::WaitKey() {
  KeyEvent ev;
  bool shown = false;
  for (;;) {
    CheckSignals();
    TakeMouseReports();
    if (TakeKey(ev)) return ev;
    if (!shown) {
      ShowPicture();  // the program has settled: the page as it stands
      shown = true;
    }
    int timeout = -1;
    if (keys_.Pending()) {
      const int64_t left = kEscTimeoutMs - (NowMs() - last_byte_ms_);
      timeout = left > 0 ? static_cast<int>(left) : 0;
    }
    if (!gone_ && !ReadInput(timeout)) TerminalGone();
    if (gone_) return KeyEvent{0x1B, 0};
  }
}

void LeaveTerminalNow() { LeaveTerminal(); }

}  // namespace vm
