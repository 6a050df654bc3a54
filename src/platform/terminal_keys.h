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

namespace vm {

class TerminalKeyDecoder {
 public:
  explicit TerminalKeyDecoder(const LocaleEncoding& enc = LocaleEncoding{}) : enc_(enc) {}

  void Feed(std::string_view bytes);
  void Feed(uint8_t b);
  // The next decoded key; false when none is ready.
  bool Take(KeyEvent& ev);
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
  int bells_ = 0;
};

}  // namespace vm
