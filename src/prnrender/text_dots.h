// The printer's own characters as dots, the way a dot-matrix printer sets
// them: every glyph black or white, no smoothing, laid into a page's 1-bit
// dot rows beside the bit-image dots. Glyphs are rendered by FreeType from
// the printer fonts once per face, glyph and size and then kept.
//
// Where a character's glyph goes (face, size, pen position) is the same
// for these dots and for the PDF's text (PlaceChar), so the PNG page and
// the PDF page show the characters at one place.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "prnrender/page_image.h"

namespace vm::prn {

// A printer font face (not owned) and the height of its ascender in ems,
// from the top of the body to the baseline.
struct PrinterFace {
  FT_Face ft = nullptr;
  double ascent = 0.88;
};

// Where one character is set: which face (the proportional one when
// proportional is true), its glyph, the em size in dots across (xx) and
// down (yy), and the pen's origin on the baseline, in dots.
struct GlyphPlace {
  bool proportional = false;
  FT_UInt glyph = 0;
  double xx = 0, yy = 0;
  double x = 0, base = 0;
};

// Places c. The proportional face sets proportional characters when it
// is there, the fixed face everything else and what the proportional face
// lacks. A one-byte character at a fixed pitch is widened (at most twice)
// to fill its cell, as the printer's own characters are. False when
// neither face has a glyph for the character.
bool PlaceChar(const PrintedChar& c, const PrinterFace& fixed, const PrinterFace& prop, GlyphPlace& place);

// The ascender of ft in ems (body top to baseline); 0.88 when the face
// does not say.
double AscentOf(FT_Face ft);

class TextDots {
 public:
  // Loads the printer fonts (printer_fonts.h).
  TextDots();
  ~TextDots();
  TextDots(const TextDots&) = delete;
  TextDots& operator=(const TextDots&) = delete;

  // False when no printer font could be loaded: characters then leave no
  // dots.
  bool HasFonts() const { return fixed_.ft != nullptr || prop_.ft != nullptr; }

  // Takes the characters of page and says which dot rows their glyphs
  // cover: top..bottom (false, and nothing to draw, when none).
  bool Lay(const PageImage& page, int& top, int& bottom);
  // Sets the dots of the characters last laid into rows: rows of stride
  // bytes, the first of them dot row firstRow, leftmost dot in bit 7, a
  // set bit ink; dots outside width x (firstRow .. firstRow + count - 1)
  // are dropped.
  void Draw(uint8_t* rows, size_t stride, int width, int firstRow, int count) const;

  // Distinct glyph images kept (for tests).
  size_t GlyphsKept() const { return glyphs_.size(); }

 private:
  struct Glyph {
    int left = 0, top = 0;  // from the pen: dots right, dots up
    int width = 0, rows = 0, pitch = 0;
    size_t offset = 0;      // of its rows in bitmaps_
  };
  struct Laid {
    const Glyph* glyph;
    int x, y;  // its top left dot
  };

  const Glyph* GlyphFor(const GlyphPlace& place);

  FT_Library lib_ = nullptr;
  PrinterFace fixed_, prop_;
  // The size the faces are set to (in 1/64 dot), to set it only when it changes.
  long fixedSize_[2] = {0, 0}, propSize_[2] = {0, 0};
  std::unordered_map<uint64_t, Glyph> glyphs_;
  std::vector<uint8_t> bitmaps_;
  std::vector<Laid> laid_;
};

}  // namespace vm::prn
