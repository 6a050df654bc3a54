// The glyphs of recent lookups by name: a document draws the same few
// glyphs thousands of times, and a lookup by the name's text makes an
// upper-case copy and hashes it. A name of one to seven characters below
// 80h is packed instead, in upper case with its length and the directory
// code, into a word that no other name and directory has, and found in a
// small table of what such words found last.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vm {

// The packed word of a directory code (0-255) and a name; false for names
// it does not pack (empty, longer than seven characters, a byte of 80h or
// more), which are looked up by their text. Never 0.
inline bool PackGlyphName(int dirCode, std::string_view name, uint64_t& packed) {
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

// What the packed names found last: each slot keeps one word and what it
// found (not owned). The owner empties it whenever what it found may go.
template <typename T>
class RecentGlyphs {
 public:
  static constexpr size_t kSlots = 512;  // Slot takes 9 bits

  T* Find(uint64_t packed) const {
    const Entry& e = slots_[Slot(packed)];
    return e.key == packed ? e.glyph : nullptr;
  }
  void Put(uint64_t packed, T* glyph) { slots_[Slot(packed)] = Entry{packed, glyph}; }
  void Clear() { slots_.fill(Entry{}); }

 private:
  struct Entry {
    uint64_t key = 0;  // 0: an empty slot
    T* glyph = nullptr;
  };
  // The top bits of a multiplicative hash.
  static size_t Slot(uint64_t packed) { return size_t((packed * 0x9E3779B97F4A7C15ULL) >> 55); }
  std::array<Entry, kSlots> slots_{};
};

}  // namespace vm
