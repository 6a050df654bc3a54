// The measures of the formula layout: advances and heights per SizeCode and
// the widths and heights of leaf texts.
//
//   size   double-byte advance   single-byte blank advance   glyph height (H)
//   0, 1   9                     5                           12
//   2      18                    9                           16
//   3      36                    18                          16
//   4      KW                    EW (or proportional)        24
//   5      2 KW                  2 EW (or 2 x proportional)  24
//   6      36                    18                          36
//   7, 8   2 KW                  2 EW                        48
//
// Size codes above 8 (a "bai" of size 8) measure like 8.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "config/settings.h"
#include "layout/layout_context.h"

namespace vm {

class GlyphCache;

// Size codes below 0 measure like 0, above 8 like 8.
inline int Clamp8(int size) { return size < 0 ? 0 : (size > 8 ? 8 : size); }

// (Inline, from small tables: the layout asks at every step.)
inline int DoubleByteAdvance(int size, const PageSettings& s) {
  static constexpr int16_t kFixed[9] = {9, 9, 18, 36, -1, -2, 36, -2, -2};  // -1: KW, -2: 2 KW
  const int v = kFixed[Clamp8(size)];
  return v > 0 ? v : -v * s.KW;
}
inline int BlankAdvance(int size, const PageSettings& s) {
  static constexpr int16_t kFixed[9] = {5, 5, 9, 18, -1, -2, 18, -2, -2};  // -1: EW, -2: 2 EW
  const int v = kFixed[Clamp8(size)];
  return v > 0 ? v : -v * s.EW;
}
// H, the glyph height of a size.
inline int GlyphHeightOfSize(int size) {
  static constexpr int16_t kHeight[9] = {12, 12, 16, 16, 24, 24, 36, 48, 48};
  return kHeight[Clamp8(size)];
}
// The height TextHeight gives blanks and double-byte characters: 12, 16
// (sizes 2, 3), 24 (4, 5), 32 (6), 48 (7, 8).
inline int TextCellHeight(int size) {
  static constexpr int16_t kHeight[9] = {12, 12, 16, 16, 24, 24, 32, 48, 48};
  return kHeight[Clamp8(size)];
}

// Advance of a one-byte character printed in the printer's font (kBoxChar):
// the blank advance of the size, or at sizes 4 and 5 the proportional width
// (table width + "Prop+" offset) when proportional widths are on and the
// table has a width for the character.
int SingleByteWidth(LayoutContext& ctx, unsigned char c, int size);

// Width of a leaf text: 1 while calculating. "$name": size + the glyph's
// width. Otherwise, over the characters (a leading "@" is skipped and
// selects upright letters): a blank the blank advance, a double-byte
// character the double-byte advance, any other character size + its glyph's
// width.
int TextWidth(LayoutContext& ctx, std::string_view text, int mode, int size);

// Height of a leaf text: "$name": the glyph's height + 1. Otherwise the
// largest of TextCellHeight for blanks and double-byte characters and the
// glyph heights of the other characters (upright letters only after a
// leading "@"). While calculating nothing is looked up: H.
int TextHeight(LayoutContext& ctx, std::string_view text, int size);

// TextWidth and TextHeight of the same text, each glyph looked up once where
// both measure the same glyphs and every look-up finds its glyph; otherwise
// (a glyph missing; letters in text mode without a leading "@", whose width
// comes from the upright glyphs and height from the others) the height is
// measured after the width, as two calls would.
void TextWidthAndHeight(LayoutContext& ctx, std::string_view text, int mode, int size, int& width, int& height);

// Glyph measures from the glyph cache, remembered per directory so that the
// layout's inner loop does not build names or search the cache.
class GlyphCacheMetrics : public GlyphMetrics {
 public:
  explicit GlyphCacheMetrics(GlyphCache& cache);
  bool CharGlyph(unsigned char c, bool upright, int sizeCode, int& width, int& height,
                 std::string& errorText) override;
  bool NamedGlyph(std::string_view name, int sizeCode, int& width, int& height, std::string& errorText) override;

 private:
  struct Known {
    int16_t width = 0, height = 0;
    bool known = false;
  };
  int DirSlot(int sizeCode) const;

  GlyphCache& cache_;
  std::array<std::array<Known, 512>, 4> chars_{};  // [dir slot][upright * 256 + c]
  std::unordered_map<std::string, Known> named_;   // dir slot byte + upper-case name
};

}  // namespace vm
