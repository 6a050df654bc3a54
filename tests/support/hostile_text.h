// Texts that try to steer the terminal they are shown on, for the tests of
// every message that quotes a document line, a file name or an argument; and
// the check that a message carries none of their control bytes.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vm::test_support {

struct HostileText {
  const char* what;
  std::string bytes;  // as they stand in a document (Shift-JIS) or a file name
  std::string shown;  // how a message shows them
};

// Each is a few safe letters around the attack, so a name made of one is a
// valid file name and a line made of one is plain text.
inline const std::vector<HostileText>& HostileTexts() {
  static const std::vector<HostileText> kTexts = {
      {"retitle", "a\x1b]2;OWNED\x07z", "a^[]2;OWNED^Gz"},
      {"clear screen", "a\x1b[2Jz", "a^[[2Jz"},
      {"carriage return", "ok\rEVIL", "ok^MEVIL"},
      {"line feed", "ok\nEVIL", "ok^JEVIL"},
      {"delete", "a\x7fz", "a^?z"},
      {"C1 byte 80h", "a\x80z", "a\\x80z"},
      {"C1 CSI before a digit", "a\x9b" "2Jz", "a\\x9B2Jz"},  // 32h is no trail byte
      {"lead byte before ESC", "a\x81\x1b[5mz", "a\\x81^[[5mz"},
      {"lone lead byte at the end", "az\x82", "az\\x82"},
  };
  return kTexts;
}

// Offending bytes of a UTF-8 message as a terminal would take them: control
// bytes other than LF, DEL, C1 controls (C2h 80h-9Fh) and bytes of no
// well-formed sequence. Empty when clean.
inline std::string RawControls(std::string_view s) {
  std::string bad;
  for (size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b == '\n') continue;
    if (b < 0x20 || b == 0x7F) {
      bad += s[i];
      continue;
    }
    if (b < 0x80) continue;
    size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 0;
    if (n == 0 || i + n > s.size() || (b == 0xC2 && static_cast<unsigned char>(s[i + 1]) <= 0x9F)) {
      bad += s[i];
      continue;
    }
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) bad += s[i];
    i += n - 1;
  }
  return bad;
}

}  // namespace vm::test_support
