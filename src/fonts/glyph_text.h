// Layout measures of glyph texts (texts drawn from the glyph files): a
// "$" name is one glyph; otherwise each one-byte character is its "I" glyph,
// letters the "T" glyph when upright letters are selected or the text
// begins with "@" (which is skipped); blanks and kanji take the advances and
// heights of the size code.
#pragma once
#include <string>
#include <string_view>

#include "config/settings.h"
#include "fonts/glyph_cache.h"

namespace vm {

// Name of the glyph of one-byte character c: "I" or "T" (letters only, when
// upright) and two upper-case hexadecimal digits.
std::string CharGlyphName(unsigned char c, bool upright);

// Advances and height of blanks and kanji at a size code (KW and EW from
// the settings for the sizes 4, 5, 7 and 8).
int SpaceAdvance(int sizeCode, const PageSettings& settings);
int KanjiAdvance(int sizeCode, const PageSettings& settings);
int SizeHeight(int sizeCode);

struct GlyphTextContext {
  GlyphCache& cache;
  const PageSettings& settings;
  int sizeCode = 4;
  bool upright = false;     // upright letters selected
  std::string& errorText;   // the formatter's; a missing glyph sets it
};

// Glyph text width and height; a missing glyph counts 0 (and the error text
// then stops the formatting).
int GlyphTextWidth(GlyphTextContext& c, std::string_view s);
int GlyphTextHeight(GlyphTextContext& c, std::string_view s);

}  // namespace vm
