// The glyph sheet: a picture of every glyph of the four size directories
// with its name, so that users can see what "$" names there are and how they
// look (velmora --glyph-sheet=FILE.png).
#pragma once
#include <string>

#include "platform/char_patterns.h"

namespace vm {

struct GlyphSheetOptions {
  int magnify = 1;      // each glyph dot drawn as magnify x magnify dots (1-8)
  bool samples = true;  // a line of text and the assembled brace and integral per size
};

// Reads "<fontPath>Font12\FONT" ... "Font32\FONT" (fontPath relative to
// homeDir unless absolute) and writes the sheet as a PNG to pngHostPath.
// The names are drawn in the character patterns. False with *error set when
// no FONT file could be read or the PNG cannot be written; a FONT file that
// is missing or damaged gets a line saying so on the sheet.
bool WriteGlyphSheet(const std::string& homeDir, const std::string& fontPath, CharPatternSource& patterns,
                     const std::string& pngHostPath, std::string& error,
                     const GlyphSheetOptions& options = GlyphSheetOptions());

}  // namespace vm
