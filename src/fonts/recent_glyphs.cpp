/*
 * Packs a short name's upper-cased 7-bit characters, its length and the directory code into one
 * 64-bit key without overlap: bits 0-48, 49-51 and 52-59.
 */
#include "fonts/recent_glyphs.h"

namespace vm {

bool PackGlyphName(int dirCode, std::string_view name, uint64_t& packed) {
  if (name.empty() || name.size() > 7 || dirCode < 0 || dirCode > 255) return false;
  uint64_t v = 0;
  for (const char ch : name) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80) return false;
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    v = v << 7 | c;
  }
  packed = v | uint64_t(name.size()) << 49 | uint64_t(dirCode) << 52;
  return true;
}

}  // namespace vm
