/*
 * Measures box texts and single glyphs for the layout. The text functions sort their input alike:
 * "$" and a name is one named glyph, a leading "@" asks for upright letters, and the rest is
 * walked as blanks, double-byte characters and single-byte glyphs. GlyphCacheMetrics answers the
 * glyph look-ups from the glyph cache and remembers those that succeeded. All of them share the
 * formatter's error text: once it is set, glyphs not yet remembered are refused.
 */
#include "layout/layout_metrics.h"

#include <algorithm>

#include "fonts/glyph_cache.h"
#include "util/sjis.h"

namespace vm {

namespace {

inline bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

int SingleByteWidth(LayoutContext& ctx, unsigned char c, int size) {
  const PageSettings& s = ctx.settings;
  const int sz = Clamp8(size);
  // The range 33..126 keeps the table index within 0..93, and a zero entry falls back to the blank
  // advance.
  if ((sz == 4 || sz == 5) && c >= 33 && c <= 126 && ctx.ProportionalOn() && s.widthTablePresent &&
      s.propWidth[c - 33] != 0) {
    const int w = s.propWidth[c - 33] + ctx.state.propOffset;
    // Size 5 is twice size 4, offset included: an entry of 20 with offset 1 gives 21 or 42.
    return sz == 5 ? 2 * w : w;
  }
  return BlankAdvance(size, s);
}

int TextWidth(LayoutContext& ctx, std::string_view text, int mode, int size) {
  if (ctx.calculating) return 1;
  if (text.empty()) return 0;
  int w = 0, h = 0;
  if (text[0] == '$' && text.size() > 1) {
    // A missing glyph still takes up size dots; the error is in the state.
    if (!ctx.glyphs.NamedGlyph(text.substr(1), size, w, h, ctx.state.errorText)) return size;
    return size + w;
  }
  bool upright = mode == kModeText;
  size_t i = 0;
  // The "@" is a prefix and adds no width.
  if (text[0] == '@') {
    upright = true;
    i = 1;
  }
  int total = 0;
  const int blank = BlankAdvance(size, ctx.settings);
  const int kanji = DoubleByteAdvance(size, ctx.settings);
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == ' ') {
      total += blank;
      ++i;
    } else if (IsLead(c)) {
      total += kanji;
      // A lead byte at the very end steps past the text, which ends the loop.
      i += 2;
    } else {
      // Digits and signs use the "I" glyph even in upright text. The size is added after every
      // such character, found or not: at size 3, glyphs 20 and 22 wide make 48.
      if (ctx.glyphs.CharGlyph(c, upright && IsLetter(c), size, w, h, ctx.state.errorText)) total += w;
      total += size;
      ++i;
    }
  }
  return total;
}

int TextHeight(LayoutContext& ctx, std::string_view text, int size) {
  if (ctx.calculating) return GlyphHeightOfSize(size);
  if (text.empty()) return 0;
  int w = 0, h = 0;
  if (text[0] == '$' && text.size() > 1) {
    if (!ctx.glyphs.NamedGlyph(text.substr(1), size, w, h, ctx.state.errorText)) return 1;
    return h + 1;
  }
  // There is no mode here, so only "@" selects upright glyphs; letters in text mode are measured
  // by their "I" glyphs.
  bool upright = false;
  size_t i = 0;
  if (text[0] == '@') {
    upright = true;
    i = 1;
  }
  int best = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || IsLead(c)) {
      best = std::max(best, TextCellHeight(size));
      i += IsLead(c) ? 2 : 1;
    } else {
      // A missing glyph does not count towards the height.
      if (ctx.glyphs.CharGlyph(c, upright && IsLetter(c), size, w, h, ctx.state.errorText)) best = std::max(best, h);
      ++i;
    }
  }
  return best;
}

void TextWidthAndHeight(LayoutContext& ctx, std::string_view text, int mode, int size, int& width, int& height) {
  if (ctx.calculating) {
    width = 1;
    height = GlyphHeightOfSize(size);
    return;
  }
  width = height = 0;
  if (text.empty()) return;
  int w = 0, h = 0;
  // The width's look-ups are the width's own; when all of them found their
  // glyph, the height's would find the same glyphs again. After a failure
  // (the error text set, which changes what a look-up answers) the height
  // is measured apart, as it would have been.
  if (text[0] == '$' && text.size() > 1) {
    if (!ctx.glyphs.NamedGlyph(text.substr(1), size, w, h, ctx.state.errorText)) {
      width = size;
      height = TextHeight(ctx, text, size);
      return;
    }
    width = size + w;
    height = h + 1;
    return;
  }
  const bool upright = text[0] == '@';
  // In text mode the width uses "T" letters and the height "I" letters, so one look-up cannot
  // serve both.
  if (mode == kModeText && !upright) {
    width = TextWidth(ctx, text, mode, size);
    height = TextHeight(ctx, text, size);
    return;
  }
  size_t i = upright ? 1 : 0;
  int total = 0, best = 0;
  // One miss makes the height collected in this loop unusable, while the width stays valid.
  bool allFound = true;
  const int blank = BlankAdvance(size, ctx.settings);
  const int kanji = DoubleByteAdvance(size, ctx.settings);
  const int cell = TextCellHeight(size);
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == ' ') {
      total += blank;
      best = std::max(best, cell);
      ++i;
    } else if (IsLead(c)) {
      total += kanji;
      best = std::max(best, cell);
      i += 2;
    } else {
      if (ctx.glyphs.CharGlyph(c, upright && IsLetter(c), size, w, h, ctx.state.errorText)) {
        total += w;
        best = std::max(best, h);
      } else {
        allFound = false;
      }
      total += size;
      ++i;
    }
  }
  width = total;
  height = allFound ? best : TextHeight(ctx, text, size);
}

// ---- GlyphCacheMetrics ----

GlyphCacheMetrics::GlyphCacheMetrics(GlyphCache& cache) : cache_(cache) {}

// Sizes that fall into one slot share the remembered measures. The result also indexes chars_ and
// must stay within 0..3.
int GlyphCacheMetrics::DirSlot(int sizeCode) const {
  switch (cache_.Files().DirCodeOfSize(Clamp8(sizeCode))) {
    case 1: return 0;
    case 2: return 1;
    case 6: return 3;
    default: return 2;
  }
}

bool GlyphCacheMetrics::CharGlyph(unsigned char c, bool upright, int sizeCode, int& width, int& height,
                                  std::string& errorText) {
  // Upright glyphs fill the upper half of the slot, from index 256.
  Known& k = chars_[size_t(DirSlot(sizeCode))][size_t(upright ? 256 + c : c)];
  if (!k.known) {
    // The test sits inside the branch so that a remembered glyph is still answered after an error.
    // Failures are not remembered, so a glyph is tried again once the error text has been cleared.
    if (!errorText.empty()) return false;
    static const char kHex[] = "0123456789ABCDEF";
    // "A" is 0x41, so its name is "I41", or "T41" when upright.
    const char name[3] = {upright ? 'T' : 'I', kHex[c >> 4], kHex[c & 15]};
    const std::string_view n(name, 3);
    const int w = cache_.GlyphWidth(n, Clamp8(sizeCode), errorText);
    if (w <= 0) return false;
    const int h = cache_.GlyphHeight(n, Clamp8(sizeCode), errorText);
    if (h <= 0) return false;
    k.width = static_cast<int16_t>(w);
    k.height = static_cast<int16_t>(h);
    // Set last, so an entry never counts as known with only one measure.
    k.known = true;
  }
  width = k.width;
  height = k.height;
  return true;
}

bool GlyphCacheMetrics::NamedGlyph(std::string_view name, int sizeCode, int& width, int& height,
                                   std::string& errorText) {
  // The key is the slot digit and the upper-cased name, so "alpha" and "Alpha" in slot 2 share
  // "2ALPHA". The cache itself is asked with the name as written.
  std::string key(1, static_cast<char>('0' + DirSlot(sizeCode)));
  key += UpperSJ(name);
  auto it = named_.find(key);
  if (it == named_.end()) {
    if (!errorText.empty()) return false;
    const int w = cache_.GlyphWidth(name, Clamp8(sizeCode), errorText);
    if (w <= 0) return false;
    const int h = cache_.GlyphHeight(name, Clamp8(sizeCode), errorText);
    if (h <= 0) return false;
    Known k;
    k.width = static_cast<int16_t>(w);
    k.height = static_cast<int16_t>(h);
    k.known = true;
    // Pointing at the new entry lets the lines below serve both the found and the added case.
    it = named_.emplace(std::move(key), k).first;
  }
  width = it->second.width;
  height = it->second.height;
  return true;
}

}  // namespace vm
