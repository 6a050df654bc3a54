#include "platform/terminal_keys.h"

#include "platform/host_fs.h"
#include "platform/pc_keys.h"

namespace vm {

namespace {

constexpr uint8_t kEscByte = 0x1B;
constexpr size_t kMaxSequence = 16;

int Utf8Length(uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

using namespace pckey;

int LetterScan(char c) {
  switch (c) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': return kF1;
    case 'Q': return kF2;
    case 'R': return kF3;
    case 'S': return kF4;
    default: return -1;
  }
}

int TildeScan(int n) {
  switch (n) {
    case 1: case 7: return kHome;
    case 2: return kIns;
    case 3: return kDel;
    case 4: case 8: return kEnd;
    case 5: return kPgUp;
    case 6: return kPgDn;
    case 11: return kF1;
    case 12: return kF2;
    case 13: return kF3;
    case 14: return kF4;
    case 15: return kF5;
    case 17: return kF6;
    case 18: return kF7;
    case 19: return kF8;
    case 20: return kF9;
    case 21: return kF10;
    case 23: return kF11;
    case 24: return kF12;
    default: return -1;
  }
}

}  // namespace

int TerminalKeyDecoder::SequenceScan(std::string_view seq) {
  if (seq.size() < 2) return -1;
  const char intro = seq[0];
  const char final_byte = seq.back();
  const std::string_view params = seq.substr(1, seq.size() - 2);
  if (intro == 'O') {
    // SS3: application cursor keys and F1-F4; modifiers ("O5P") ignored.
    for (char c : params) {
      if (c < '0' || c > '9') return -1;
    }
    if (final_byte == 'M') return 0;  // keypad Enter: handled by the caller
    return LetterScan(final_byte);
  }
  if (intro != '[') return -1;
  if (params.size() >= 1 && params[0] == '[') {
    // The Linux console's F1-F5: "[[A" ... "[[E".
    if (params.size() == 1 && final_byte >= 'A' && final_byte <= 'E') return kF1 + (final_byte - 'A');
    return -1;
  }
  // Parameters: digits and ";" only (modifier parameters are ignored).
  int first = 0;
  bool in_first = true, any = false;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      // Past 999 no key has that number: stop counting instead of overflowing.
      if (in_first && first <= 999) first = first * 10 + (c - '0');
      any = true;
    } else if (c == ';') {
      in_first = false;
    } else {
      return -1;  // private sequences (mouse, focus, ...) are no keys
    }
  }
  if (final_byte == '~') return any ? TildeScan(first) : -1;
  return LetterScan(final_byte);
}

void TerminalKeyDecoder::Feed(std::string_view bytes) {
  for (char c : bytes) Feed(static_cast<uint8_t>(c));
}

bool TerminalKeyDecoder::MouseSequence(std::string_view seq, MouseReport& r) {
  if (seq.size() < 7 || seq[0] != '[' || seq[1] != '<' || (seq.back() != 'M' && seq.back() != 'm')) return false;
  int v[3] = {0, 0, 0};
  size_t i = 2;
  for (int k = 0; k < 3; ++k) {
    const size_t start = i;
    while (i < seq.size() && seq[i] >= '0' && seq[i] <= '9') {
      if (v[k] < 100000) v[k] = v[k] * 10 + (seq[i] - '0');
      ++i;
    }
    if (i == start) return false;
    if (k < 2 && (i >= seq.size() || seq[i++] != ';')) return false;
  }
  if (i != seq.size() - 1 || v[1] < 1 || v[2] < 1) return false;
  r.code = v[0];
  r.column = v[1];
  r.row = v[2];
  r.release = seq.back() == 'm';
  return true;
}

void ApplyMouseReport(const MouseReport& r, BasicPointer& pointer) {
  int buttons = pointer.Read().buttons;
  if ((r.code & 64) == 0) {  // the wheel moves no button
    int bit = 0;
    switch (r.code & 3) {
      case 0: bit = PointerDevice::kLeft; break;
      case 2: bit = PointerDevice::kRight; break;
      default: break;
    }
    if (r.release) {
      buttons &= ~bit;
      if ((r.code & 3) == 3) buttons = 0;
    } else if ((r.code & 32) == 0) {
      buttons |= bit;
    } else if ((r.code & 3) == 3) {
      buttons = 0;  // moved with no button held
    }
  }
  pointer.Report((r.column - 1) * 8 + 4, (r.row - 1) * 16 + 8, buttons);
}

bool TerminalKeyDecoder::TakeMouse(MouseReport& report) {
  if (mouse_.empty()) return false;
  report = mouse_.front();
  mouse_.pop_front();
  return true;
}

bool TerminalKeyDecoder::Take(KeyEvent& ev) {
  if (keys_.empty()) return false;
  ev = keys_.front();
  keys_.pop_front();
  return true;
}

void TerminalKeyDecoder::Feed(uint8_t b) {
  switch (state_) {
    case State::kGround:
      Ground(b);
      break;

    case State::kEscape:
      if (b == '[') {
        seq_ = "[";
        state_ = State::kCsi;
      } else if (b == 'O') {
        seq_ = "O";
        state_ = State::kSs3;
      } else if (b == kEscByte) {
        PushChar(kEscByte);  // ESC ESC: the first was the key, the second may start a sequence
      } else {
        // ESC then a character (Alt+key on most terminals): both as typed.
        PushChar(kEscByte);
        state_ = State::kGround;
        Ground(b);
      }
      break;

    case State::kCsi:
      if (seq_ == "[" && b == '[') {
        seq_ += '[';
        state_ = State::kLinuxF;
      } else if (b >= 0x40 && b <= 0x7E) {
        seq_ += static_cast<char>(b);
        EndSequence();
      } else if (b >= 0x20 && b <= 0x3F && seq_.size() < kMaxSequence) {
        seq_ += static_cast<char>(b);
      } else {
        Abort(b);
      }
      break;

    case State::kSs3:
      if (b >= '0' && b <= '9' && seq_.size() < kMaxSequence) {
        seq_ += static_cast<char>(b);
      } else if (b >= 0x40 && b <= 0x7E) {
        seq_ += static_cast<char>(b);
        EndSequence();
      } else {
        Abort(b);
      }
      break;

    case State::kLinuxF:
      if (b >= 0x40 && b <= 0x7E) {
        seq_ += static_cast<char>(b);
        EndSequence();
      } else {
        Abort(b);
      }
      break;

    case State::kText:
      Text(b);
      break;
  }
}

void TerminalKeyDecoder::EndSequence() {
  state_ = State::kGround;
  const int scan = SequenceScan(seq_);
  MouseReport report;
  if (MouseSequence(seq_, report)) {
    mouse_.push_back(report);
  } else if (seq_ == "OM") {
    PushChar(0x0D);  // keypad Enter in application mode
  } else if (scan > 0) {
    keys_.push_back(KeyEvent{0, static_cast<uint8_t>(scan)});
  }
  // Anything else is no key of ours (focus reports and the like): dropped.
  seq_.clear();
}

void TerminalKeyDecoder::Abort(uint8_t b) {
  // A broken sequence: it stands for no key. The byte that broke it is
  // read afresh.
  seq_.clear();
  state_ = State::kGround;
  Ground(b);
}

void TerminalKeyDecoder::Ground(uint8_t b) {
  if (b == kEscByte) {
    state_ = State::kEscape;
    return;
  }
  if (b == 0x7F) {
    PushChar(0x08);  // the Backspace key of a terminal sends DEL
    return;
  }
  if (b == 0x00) return;  // Ctrl-@ / Ctrl-Space: no key of the PC keyboard
  if (b < 0x80 || enc_.kind == OutEncoding::kShiftJis) {
    PushChar(b);
    return;
  }
  text_.clear();
  text_len_ = 0;
  if (enc_.kind == OutEncoding::kUtf8) {
    text_len_ = Utf8Length(b);
    if (text_len_ == 0) {
      ++bells_;  // not the first byte of a UTF-8 character
      return;
    }
  }
  text_ += static_cast<char>(b);
  state_ = State::kText;
}

void TerminalKeyDecoder::Text(uint8_t b) {
  if (enc_.kind == OutEncoding::kUtf8) {
    if ((b & 0xC0) != 0x80) {
      ++bells_;  // cut character
      state_ = State::kGround;
      Ground(b);
      return;
    }
    text_ += static_cast<char>(b);
    if (static_cast<int>(text_.size()) < text_len_) return;
    state_ = State::kGround;
    bool ok = true;
    const std::string sj = hostfs::Utf8ToSjis(text_, &ok);
    if (!ok || sj.empty()) {
      ++bells_;
      return;
    }
    for (char c : sj) PushChar(static_cast<uint8_t>(c));
    return;
  }
  // Another multibyte encoding: the character is complete once it converts.
  if (b < 0x20 || b == 0x7F) {
    ++bells_;
    state_ = State::kGround;
    Ground(b);
    return;
  }
  text_ += static_cast<char>(b);
  bool ok = true;
  const std::string sj = LocaleToSjis(text_, enc_, &ok);
  if (ok && !sj.empty()) {
    state_ = State::kGround;
    for (char c : sj) PushChar(static_cast<uint8_t>(c));
  } else if (text_.size() >= 4) {
    state_ = State::kGround;
    ++bells_;
  }
}

void TerminalKeyDecoder::Timeout() {
  switch (state_) {
    case State::kGround:
      return;
    case State::kEscape:
      PushChar(kEscByte);
      break;
    case State::kCsi:
    case State::kSs3:
    case State::kLinuxF:
      // What looked like a sequence was typed by hand: ESC and its bytes.
      PushChar(kEscByte);
      for (char c : seq_) PushChar(static_cast<uint8_t>(c));
      seq_.clear();
      break;
    case State::kText:
      if (enc_.kind != OutEncoding::kUtf8 && text_.size() == 1) {
        // A single byte of another encoding that converts on its own.
        bool ok = true;
        const std::string sj = LocaleToSjis(text_, enc_, &ok);
        if (ok && !sj.empty()) {
          for (char c : sj) PushChar(static_cast<uint8_t>(c));
          break;
        }
      }
      ++bells_;
      break;
  }
  state_ = State::kGround;
}

}  // namespace vm
