/*
 * Measures texts by walking their bytes: widths add up, heights take the largest. A leading "$"
 * hands the whole name to the glyph cache; otherwise blanks and Shift-JIS pairs are sized by the
 * tables here, and other bytes are named by CharGlyphName and looked up in the cache.
 */
#include "fonts/glyph_text.h"

#include <algorithm>

#include "util/sjis.h"

namespace vm {

namespace {
bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
}  // namespace

// An upright 'A' gives "T41", while '1' gives "I31" either way.
std::string CharGlyphName(unsigned char c, bool upright) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string n(1, upright && IsLetter(c) ? 'T' : 'I');
  n += kHex[c >> 4];
  n += kHex[c & 15];
  return n;
}

int SpaceAdvance(int t, const PageSettings& s) {
  switch (t) {
    case 2: return 9;
    case 3: case 6: return 18;
    case 4: return s.EW;
    case 5: case 7: case 8: return 2 * s.EW;
    // Size codes 0 and 1 land here, as does a code outside 0 to 8.
    default: return 5;
  }
}

int KanjiAdvance(int t, const PageSettings& s) {
  switch (t) {
    case 2: return 18;
    case 3: case 6: return 36;
    case 4: return s.KW;
    case 5: case 7: case 8: return 2 * s.KW;
    default: return 9;
  }
}

int SizeHeight(int t) {
  switch (t) {
    case 2: case 3: return 16;
    case 4: case 5: return 24;
    case 6: return 32;
    case 7: case 8: return 48;
    default: return 12;
  }
}

int GlyphTextWidth(GlyphTextContext& c, std::string_view s) {
  // A lone "$" is not a name and is measured as the character glyph "I24".
  if (s.size() > 1 && s[0] == '$') return c.cache.GlyphWidth(s.substr(1), c.sizeCode, c.errorText);
  bool upright = c.upright;
  if (!s.empty() && s[0] == '@') {
    upright = true;
    s.remove_prefix(1);
  }
  int width = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b == ' ') {
      width += SpaceAdvance(c.sizeCode, c.settings);
    } else if (IsLead(b)) {
      // A pair counts as one advance: at size code 2 a blank and a kanji add 9 + 18 = 27.
      width += KanjiAdvance(c.sizeCode, c.settings);
      ++i;  // the trail byte
    } else {
      width += c.cache.GlyphWidth(CharGlyphName(b, upright), c.sizeCode, c.errorText);
    }
  }
  return width;
}

int GlyphTextHeight(GlyphTextContext& c, std::string_view s) {
  if (s.size() > 1 && s[0] == '$') return c.cache.GlyphHeight(s.substr(1), c.sizeCode, c.errorText);
  bool upright = false;
  if (!s.empty() && s[0] == '@') {
    upright = true;
    s.remove_prefix(1);
  }
  // An empty text, or "@" alone, keeps height 0.
  int height = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b == ' ') {
      height = std::max(height, SizeHeight(c.sizeCode));
    } else if (IsLead(b)) {
      height = std::max(height, SizeHeight(c.sizeCode));
      ++i;
    } else {
      height = std::max(height, c.cache.GlyphHeight(CharGlyphName(b, upright), c.sizeCode, c.errorText));
    }
  }
  return height;
}

}  // namespace vm
