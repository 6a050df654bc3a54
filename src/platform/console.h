// The text console and keyboard as every screen of the program sees them:
// a byte stream of characters and escape sequences out, one key code per key
// in. Backends (a real terminal, headless, a window) implement
// ConsoleBackend; tests use a recording fake.
//
// The console keeps a model of the 80 x 25 text screen fed from everything
// written, so any screen can be saved and put back (the help viewer does),
// whatever backend shows it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text_screen.h"

namespace vm {

class CharPatternSource;
class PointerDevice;
class ScreenShots;
class ShownGraphics;

// One key press as the keyboard reports it: a character code, or code 0 and
// the scan code of the standard PC keyboard for keys without a character.
struct KeyEvent {
  uint8_t ch = 0;
  uint8_t scan = 0;
};

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  // The console byte stream (Shift-JIS text and escape sequences).
  virtual void Write(std::string_view bytes) = 0;
  // Asks for a key event without waiting (a backend may wait about a
  // millisecond so that polling loops do not burn a core).
  virtual bool PollKey(KeyEvent& ev) = 0;
  // A poll between two pieces of work (a print job looks for ESC between
  // lines): the program is busy, not waiting, so a scripted backend must not
  // take a run of these for a program that has settled. The default polls.
  virtual bool PollKeyWhileBusy(KeyEvent& ev) { return PollKey(ev); }
  // Waits until a key event comes. The program calls this only when it has
  // nothing else to do, so a backend that is scripted knows the program has
  // settled here. The default polls.
  virtual KeyEvent WaitKey() {
    KeyEvent ev;
    while (!PollKey(ev)) {
    }
    return ev;
  }
  // Shows the given screen in place of what is shown now (after the console
  // has put a saved screen back). The default writes the bytes that rebuild
  // it, which suits any backend that understands the console stream.
  virtual void Repaint(const TextScreen& screen) { Write(screen.RepaintBytes()); }
  // The graphics screen to show under the text screen, the character
  // patterns to draw the text with, and the screenshots a key script asks
  // for (none owned; each may be null). A backend uses what it can show.
  virtual void AttachScreen(const ShownGraphics* /*graphics*/, CharPatternSource* /*patterns*/,
                            ScreenShots* /*shots*/) {}
  // True when the attached graphics screen is shown to the user.
  virtual bool ShowsGraphics() const { return false; }
  // This backend's pointer device; null when it has none.
  virtual PointerDevice* Pointer() { return nullptr; }
  // Called once when the program ends normally (final screen dump, terminal
  // put back). Safe to call more than once.
  virtual void Finish() {}
};

// The colours of the console stream.
enum class Colour : uint8_t { kBlack = 0, kRed, kGreen, kYellow, kBlue, kMagenta, kCyan, kWhite };

// "\e[3Nm", or "\e[3N;7m" when reverse (black has no reverse form and gives
// its normal sequence).
std::string ColourSeq(Colour c, bool reverse = false);
inline constexpr std::string_view kColourReset = "\x1b[0m";

class Console {
 public:
  static constexpr size_t kQueueMax = 255;

  explicit Console(ConsoleBackend& backend) : backend_(backend) {}

  ConsoleBackend& Backend() { return backend_; }

  // Writes bytes to the console (flushed at once).
  void Write(std::string_view bytes) {
    screen_.Feed(bytes);
    backend_.Write(bytes);
  }

  // --- keys ---------------------------------------------------------------
  // True when a key is held; otherwise polls once and holds what came.
  bool KeyWaiting();
  // KeyWaiting for a loop that is busy with work between its polls.
  bool KeyWaitingWhileBusy();
  // Waits for a key, returns it and clears the held key.
  int GetKey();
  // The held key (0 when none) without taking it.
  int HeldKey() const { return held_; }
  // Throws the held key away.
  void ClearHeldKey() { held_ = 0; }
  // GetKey, with a double-byte character read whole and returned as 0, and a
  // half-width katakana of the kana table turned into the character on the
  // same key ("1", "q", ...).
  int GetCommandKey();
  // The first code of the key queue, else GetKey.
  int NextKey();
  // Drops the queue's last code (if any), then appends seq; the queue keeps
  // at most kQueueMax codes.
  void QueueKeys(std::string_view seq);
  // The key queue (owned by the editor, read first by NextKey).
  std::string& KeyQueue() { return queue_; }
  // No key waiting, and the queue is empty or holds just one line feed.
  bool IsIdle();

  // Translation of an extended key's scan code to the program's key code.
  static uint8_t TranslateScan(uint8_t scan);
  // The character on the same key as half-width katakana byte b, or 0 when b
  // is not in the kana table.
  static uint8_t KanaKey(uint8_t b);

  // --- screen operations (each writes its bytes at once) ------------------
  // "\e[" row ";" column "H", each taken modulo 256.
  void CursorTo(int column, int row);
  void ClearScreen() { Write("\x1b[2J"); }
  void EraseEol() { Write("\x1b[0K"); }
  void EraseEos() { Write("\x1b[0J"); }
  void InsertRow() { Write("\x1b[1L"); }
  void DeleteRow() { Write("\x1b[1M"); }
  void Green() { Write("\x1b[32m"); }
  void White() { Write("\x1b[37m"); }
  void SetColour(Colour c, bool reverse = false) { Write(ColourSeq(c, reverse)); }
  void ResetColour() { Write(kColourReset); }
  void CursorOn() { Write("\x1b[>5l"); }
  void CursorOff() { Write("\x1b[>5h"); }
  void Mode25() { Write("\x1b[>3l"); }
  void KanjiMode() { Write("\x1b)0"); }
  void Bell() { Write("\x07"); }
  void Left() { Write("\x08"); }
  void Right() { Write("\x0c"); }
  void LineEnd() { Write("\r\n"); }

  // --- the whole screen ---------------------------------------------------
  // What the screen shows now (as far as the console stream says).
  const TextScreen& Screen() const { return screen_; }
  // A copy of the screen, characters, attributes and cursor.
  TextScreen SaveScreen() const { return screen_; }
  // Puts a saved screen back, on the model and on the backend.
  void RestoreScreen(const TextScreen& saved);

 private:
  ConsoleBackend& backend_;
  TextScreen screen_;
  std::string queue_;
  int held_ = 0;
};

}  // namespace vm
