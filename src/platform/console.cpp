#include "platform/console.h"

#include "util/sjis.h"

namespace vm {

std::string ColourSeq(Colour c, bool reverse) {
  std::string s = "\x1b[3";
  s += static_cast<char>('0' + static_cast<int>(c));
  if (reverse && c != Colour::kBlack) s += ";7";
  s += 'm';
  return s;
}

uint8_t Console::TranslateScan(uint8_t scan) {
  switch (scan) {
    case 0x48: return 0x05;  // up
    case 0x50: return 0x18;  // down
    case 0x4B: return 0x13;  // left
    case 0x4D: return 0x04;  // right
    case 0x49: return 0x12;  // page up
    case 0x51: return 0x03;  // page down
    case 0x53: return 0x07;  // delete
    case 0x52: return 0x0F;  // insert
    case 0x47: return 0x1D;  // home
    case 0x4F: return 0x0E;  // end
    case 0x3B: return 0x0E;  // F1
    case 0x3C: return 0x0B;  // F2
    case 0x1A: return 0x1D;
    default: return 0x1B;    // any other extended key reads as ESC
  }
}

uint8_t Console::KanaKey(uint8_t b) {
  // The half-width katakana printed on each key of the Japanese keyboard,
  // matched position by position with the key's own character.
  static constexpr char kKana[] =
      "\xC7\xCC\xB1\xB3\xB4\xB5\xD4\xD5\xD6\xDC\xCE\xCD\xB0"
      "\xC0\xC3\xB2\xBD\xB6\xDD\xC5\xC6\xD7\xBE\xDF"
      "\xC1\xC4\xBC\xCA\xB7\xB8\xCF\xC9\xD8\xDA\xB9\xD1"
      "\xC2\xBB\xBF\xCB\xBA\xD0\xD3\xC8\xD9\xD2";
  static constexpr char kKeys[] = "1234567890-^\\qwertyuiop[asdfghjkl;:]zxcvbnm,./";
  static_assert(sizeof kKana == sizeof kKeys, "one key character per kana");
  for (size_t i = 0; i + 1 < sizeof kKana; ++i) {
    if (static_cast<uint8_t>(kKana[i]) == b) return static_cast<uint8_t>(kKeys[i]);
  }
  return 0;
}

bool Console::KeyWaiting() {
  if (held_ != 0) return true;
  KeyEvent ev;
  if (!backend_.PollKey(ev)) {
    held_ = 0;
    return false;
  }
  held_ = ev.ch != 0 ? ev.ch : TranslateScan(ev.scan);
  return true;
}

bool Console::KeyWaitingWhileBusy() {
  if (held_ != 0) return true;
  KeyEvent ev;
  if (!backend_.PollKeyWhileBusy(ev)) {
    held_ = 0;
    return false;
  }
  held_ = ev.ch != 0 ? ev.ch : TranslateScan(ev.scan);
  return true;
}

int Console::GetKey() {
  if (held_ == 0 && !KeyWaiting()) {
    // Nothing came at once: the program has nothing to do but wait.
    const KeyEvent ev = backend_.WaitKey();
    held_ = ev.ch != 0 ? ev.ch : TranslateScan(ev.scan);
  }
  const int k = held_;
  held_ = 0;
  return k;
}

int Console::GetCommandKey() {
  const int k = GetKey();
  if (IsLead(static_cast<unsigned char>(k))) {
    GetKey();  // the second byte: a double-byte character is no command
    return 0;
  }
  if (k > 0x80) {
    const uint8_t key = KanaKey(static_cast<uint8_t>(k));
    if (key != 0) return key;
  }
  return k;
}

int Console::NextKey() {
  if (!queue_.empty()) {
    const int k = static_cast<uint8_t>(queue_.front());
    queue_.erase(0, 1);
    return k;
  }
  return GetKey();
}

void Console::QueueKeys(std::string_view seq) {
  if (!queue_.empty()) queue_.pop_back();
  queue_.append(seq.substr(0, kQueueMax - queue_.size()));
}

bool Console::IsIdle() {
  if (KeyWaiting()) return false;
  return queue_.empty() || queue_ == "\n";
}

void Console::CursorTo(int column, int row) {
  Write("\x1b[" + std::to_string(row & 0xFF) + ";" + std::to_string(column & 0xFF) + "H");
}

void Console::RestoreScreen(const TextScreen& saved) {
  screen_ = saved;
  backend_.Repaint(screen_);
}

}  // namespace vm
