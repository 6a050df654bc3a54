// The console on a real terminal: raw mode, the terminal's alternate screen,
// keys decoded from the terminal's sequences, and the text-screen model drawn
// on the terminal in its locale's encoding. The terminal is put back as it
// was on every way out: the normal end, exit(), SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE and the crash signals (the signal then ends the program
// as it would have). SIGTSTP gives the terminal back while stopped.
//
// The screen is drawn from the model rather than by passing the stream on,
// so what the terminal shows is exactly what the model holds (PC-98 colour
// and cursor rules, the private sequences, scrolling) whatever the terminal's
// own habits; each write sends only the cells that changed.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/locale_out.h"
#include "platform/pointer.h"
#include "platform/shown_graphics.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_picture.h"
#include "platform/text_screen.h"

namespace vm {

// Turns a text-screen model into terminal output, remembering what the
// terminal shows so that each update sends only the changes. The output is
// Shift-JIS text with ANSI sequences (the caller converts the text to the
// locale's encoding).
class TtyRenderer {
 public:
  // Columns a character (Shift-JIS bytes, one character) takes on the
  // terminal; 0 or less when it cannot be shown.
  using WidthFn = int (*)(std::string_view sjis_char);

  explicit TtyRenderer(WidthFn width = &TerminalWidth) : width_(width) { shown_.resize(kCells); }

  // Bytes that make the terminal show screen.
  std::string Update(const TextScreen& screen);
  // The terminal's contents are unknown: the next update clears and redraws.
  void Invalidate() { valid_ = false; }
  // Something else moved the terminal's cursor: the next update places it.
  void ForgetPosition() { pos_known_ = false; }

  // Width of a character by the C library's tables for UTF-8.
  static int TerminalWidth(std::string_view sjis_char);

 private:
  static constexpr int kCells = TextScreen::kColumns * TextScreen::kRows;

  void MoveTo(std::string& out, int column, int row);
  void SetAttr(std::string& out, uint8_t colour, bool reverse);

  WidthFn width_;
  std::vector<ScreenCell> shown_;
  bool valid_ = false;
  bool pos_known_ = false;
  int col_ = 1, row_ = 1;
  bool attr_known_ = false;
  uint8_t colour_ = 7;
  bool reverse_ = false;
  int visible_ = -1;  // cursor visibility on the terminal; -1 unknown
};

class TtyBackend : public ConsoleBackend {
 public:
  // How long after an ESC the next byte must come to belong to a sequence.
  static constexpr int kEscTimeoutMs = 50;

  // Takes over the terminal on in_fd/out_fd (raw mode, alternate screen,
  // signal handlers). Null and a one-line reason when it cannot (not a
  // terminal, smaller than 80 x 25, another terminal console active).
  static std::unique_ptr<TtyBackend> Create(int in_fd, int out_fd, const LocaleEncoding& enc,
                                            std::string& error);
  ~TtyBackend() override;

  void Write(std::string_view bytes) override;
  bool PollKey(KeyEvent& ev) override;
  KeyEvent WaitKey() override;
  void Repaint(const TextScreen& screen) override;
  // Leaves the alternate screen and puts the terminal back (idempotent).
  void Finish() override;

  // Called once when the terminal went away (the terminal is put back
  // first): the program's console hands the run's end to the program's main
  // (exit status 1). When it returns, nothing more is shown and every wait
  // and poll answers ESC.
  std::function<void()> onGone;

  // How the graphics page is shown below the text rows: as asked, or with
  // auto as the terminal's replies to kTerminalProbe say (none when it
  // shows no pictures, or has too few rows for them).
  void StartGraphics(TermGraphics asked);
  TermGraphics Graphics() const { return graphics_kind_; }
  // Why the graphics page is not shown, for the line at the end ("" when it is).
  const std::string& GraphicsNote() const { return graphics_note_; }
  void AttachScreen(const ShownGraphics* graphics, CharPatternSource* patterns, ScreenShots* shots) override;
  // The terminal's mouse (SGR reports, on from Reset until End).
  PointerDevice* Pointer() override;
  bool ShowsGraphics() const override { return graphics_ != nullptr && picture_ != nullptr; }
  // Sends the changed bands of the graphics page now.
  void ShowPicture();

 private:
  TtyBackend(int in_fd, int out_fd, const LocaleEncoding& enc);
  class TerminalPointer;
  void TakeMouseReports();
  void RawOutput(std::string_view bytes);
  class FdSink : public ByteSink {
   public:
    explicit FdSink(int fd) : fd_(fd) {}
    bool Put(std::string_view bytes) override;

   private:
    int fd_;
  };

  // Reads what the terminal has sent, waiting at most timeout_ms (-1: until
  // something comes). False when the terminal is gone.
  bool ReadInput(int timeout_ms);
  void Flush();
  void Output(const std::string& sjis);
  void CheckSignals();
  bool TakeKey(KeyEvent& ev);
  void TerminalGone();

  int in_fd_, out_fd_;
  FdSink sink_;
  LocaleOut out_;
  TerminalKeyDecoder keys_;
  TextScreen model_;
  TtyRenderer renderer_;
  int64_t last_byte_ms_ = 0;
  bool finished_ = false;
  bool gone_ = false;
  TermGraphics graphics_kind_ = TermGraphics::kNone;
  std::string graphics_note_;
  const ShownGraphics* graphics_ = nullptr;
  std::unique_ptr<TerminalPicture> picture_;
  bool saw_graphics_ = false;
  int64_t last_picture_ms_ = 0;
  std::unique_ptr<TerminalPointer> pointer_;
};

// Puts the terminal back now, from a signal handler or an exit hook that
// has work to show on the restored screen (async-signal-safe; does nothing
// when no terminal console is active).
void LeaveTerminalNow();

}  // namespace vm
