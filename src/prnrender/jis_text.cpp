/*
 * Turns printer codes into Unicode and Unicode into UTF-8. Two-byte codes are looked up in a table
 * filled through iconv at the first valid request, while one-byte codes and UTF-8 are computed
 * directly. Zero stands for no character throughout, and Utf8Of turns it into an empty string.
 */
#include "prnrender/jis_text.h"

#include <iconv.h>

#include <array>
#include <cstring>

namespace vm::prn {

namespace {

// The 94 x 94 table is built once from the C library's CP932 converter and
// never changes afterwards.
struct JisTable {
  std::array<char32_t, 94 * 94> code{};
  JisTable() {
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    // Without the converter the table stays zero, so every pair reads as no character.
    if (cd == iconv_t(-1)) return;
    for (int j1 = 0x21; j1 <= 0x7E; ++j1) {
      for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
        // Two JIS rows share one Shift_JIS lead byte: 3021h gives 88h 9Fh, and 2121h gives 81h
        // 40h. For odd rows the step at 60h skips the trail byte 7Fh.
        const int s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
        const int s2 = j2 + ((j1 & 1) ? (j2 >= 0x60 ? 0x20 : 0x1F) : 0x7E);
        char in[2] = {char(s1), char(s2)};
        unsigned char out[8];
        char* ip = in;
        char* op = reinterpret_cast<char*>(out);
        size_t il = 2, ol = sizeof out;
        // Resets the converter, so that a pair that failed leaves no state for the next.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && il == 0 && ol == 4) {
          char32_t c = char32_t(out[0]) | char32_t(out[1]) << 8 | char32_t(out[2]) << 16 | char32_t(out[3]) << 24;
          code[size_t(j1 - 0x21) * 94 + size_t(j2 - 0x21)] = c;
        }
      }
    }
    iconv_close(cd);
  }
};

}  // namespace

char32_t JisToUnicode(uint8_t row, uint8_t cell) {
  if (row < 0x21 || row > 0x7E || cell < 0x21 || cell > 0x7E) return 0;
  static const JisTable table;
  return table.code[size_t(row - 0x21) * 94 + size_t(cell - 0x21)];
}

char32_t OneByteToUnicode(uint8_t b) {
  if (b >= 0x20 && b <= 0x7E) return b;
  // For example, B1h gives U+FF71.
  if (b >= 0xA1 && b <= 0xDF) return char32_t(0xFF61 + (b - 0xA1));
  return 0;
}

std::string Utf8Of(char32_t c) {
  std::string s;
  if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return s;
  if (c < 0x80) {
    s.push_back(char(c));
  } else if (c < 0x800) {
    s.push_back(char(0xC0 | (c >> 6)));
    s.push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // U+3042 becomes E3h 81h 82h.
    s.push_back(char(0xE0 | (c >> 12)));
    s.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(char(0x80 | (c & 0x3F)));
  } else {
    s.push_back(char(0xF0 | (c >> 18)));
    s.push_back(char(0x80 | ((c >> 12) & 0x3F)));
    s.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(char(0x80 | (c & 0x3F)));
  }
  return s;
}

}  // namespace vm::prn
