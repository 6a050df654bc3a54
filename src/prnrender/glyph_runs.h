// Glyphs set on a PDF page as runs of text: consecutive glyphs of one face
// and size on one baseline go to cairo together, as one text object with
// their characters, so that a PDF reader finds words and lines and the
// text can be searched and copied. The virtual printer's characters and
// the vector PDF's formula glyphs are both set through it.
#pragma once
#include <cairo.h>  // the types; the functions: prnrender/cairo_library.h

#include <string>
#include <vector>

namespace vm::prn {

class GlyphRuns {
 public:
  // cr (not owned) counts in the units the positions and sizes are given in.
  explicit GlyphRuns(cairo_t* cr) : cr_(cr) {}
  ~GlyphRuns() { Flush(); }
  GlyphRuns(const GlyphRuns&) = delete;
  GlyphRuns& operator=(const GlyphRuns&) = delete;

  // The glyph of the character code, with its pen at (x, base), in face at
  // an em of xx across and yy down. A glyph of another face, size or
  // baseline than the run's ends the run.
  void Add(cairo_font_face_t* face, double xx, double yy, unsigned long glyph, double x, double base, char32_t code);
  // Sets the run so far.
  void Flush();

 private:
  cairo_t* cr_;
  cairo_font_face_t* face_ = nullptr;
  double xx_ = 0, yy_ = 0, base_ = 0;
  std::vector<cairo_glyph_t> glyphs_;
  std::vector<cairo_text_cluster_t> clusters_;
  std::string utf8_;
};

}  // namespace vm::prn
