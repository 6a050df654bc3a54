// Decodes what a terminal sends for key presses into the key events of the
// PC keyboard: escape sequences of the cursor and function keys become scan
// codes, text in the locale's encoding becomes Shift-JIS bytes (one event per
// byte), Backspace (7Fh) becomes BS. A character without a Shift-JIS form is
// dropped and counted as a bell.
//
// An ESC on its own cannot be told from the start of a sequence by the bytes
// alone: the decoder holds it (Pending) until more bytes come or the caller
// decides that none will (Timeout).
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/locale_out.h"
#include "platform/pointer.h"

namespace vm {

// A mouse report of a terminal in SGR mode (1006): ESC "[<" b ";" column
// ";" row, then "M" for a press or motion, "m" for a release.
struct MouseReport {
  int code = 0;  // b: bits 0-1 the button (0 left, 1 middle, 2 right, 3 none), 32 motion, 64 wheel
  int column = 1;
  int row = 1;
  bool release = false;
  bool operator==(const MouseReport& o) const {
    return code == o.code && column == o.column && row == o.row && release == o.release;
  }
};

// Carries a report over to the pointer: the cell's centre in dots of the
// 640 x 400 screen (8 x 16 dots a cell), the buttons pressed or released.
void ApplyMouseReport(const MouseReport& report, BasicPointer& pointer);

class TerminalKeyDecoder {
 public:
  explicit TerminalKeyDecoder(const LocaleEncoding& enc = LocaleEncoding{}) : enc_(enc) {}

  void Feed(std::string_view bytes);
  void Feed(uint8_t b);
  // The next decoded key; false when none is ready.
  bool Take(KeyEvent& ev);
  // The next mouse report; false when none came.
  bool TakeMouse(MouseReport& report);
  bool HasKey() const { return !keys_.empty(); }
  // Bytes are held that may begin a sequence or a character.
  bool Pending() const { return state_ != State::kGround; }
  // No more bytes are coming for what is held: an ESC is the ESC key, the
  // bytes after it are typed keys, a cut character is dropped.
  void Timeout();
  // Bells owed for dropped characters since the last call.
  int TakeBells() {
    const int n = bells_;
    bells_ = 0;
    return n;
  }

  // The scan code for a complete sequence after ESC ("[A", "OP", "[5~", ...),
  // 0 for a known key without a scan code of its own, -1 for a sequence
  // that stands for no key.
  static int SequenceScan(std::string_view seq);
  // A complete sequence after ESC as an SGR mouse report ("[<0;10;5M").
  static bool MouseSequence(std::string_view seq, MouseReport& report);

 private:
  enum class State : uint8_t { kGround, kEscape, kCsi, kSs3, kLinuxF, kText };

  void Ground(uint8_t b);
  void Text(uint8_t b);
  void EndSequence();
  void Abort(uint8_t b);
  void PushChar(uint8_t ch) { keys_.push_back(KeyEvent{ch, 0}); }

  LocaleEncoding enc_;
  State state_ = State::kGround;
  std::string seq_;   // the bytes after ESC so far
  std::string text_;  // a character's bytes so far
  int text_len_ = 0;  // its length (UTF-8), 0 when unknown
  std::deque<KeyEvent> keys_;
  std::deque<MouseReport> mouse_;
  int bells_ = 0;
};

}  // namespace vm
