/*
 * Gathers glyphs, their clusters and their UTF-8 in step, and hands them to cairo as one run when
 * face, size or baseline changes or Flush is called.
 */
#include "prnrender/glyph_runs.h"

#include <cmath>

#include "prnrender/cairo_library.h"
#include "prnrender/jis_text.h"

namespace vm::prn {

void GlyphRuns::Add(cairo_font_face_t* face, double xx, double yy, unsigned long glyph, double x, double base,
                    char32_t code) {
  // With the run's baseline at 100, a glyph at 100.005 joins it and one at 100.02 starts a new
  // run.
  if (face != face_ || std::fabs(xx - xx_) > 1e-6 || std::fabs(yy - yy_) > 1e-6 || std::fabs(base - base_) > 0.01) {
    Flush();
    face_ = face;
    xx_ = xx;
    yy_ = yy;
    base_ = base;
  }
  const std::string u = Utf8Of(code);
  glyphs_.push_back(cairo_glyph_t{glyph, x, base});
  // A code without UTF-8 gives a cluster of 0 bytes, so the byte counts still add up to utf8_.
  clusters_.push_back(cairo_text_cluster_t{int(u.size()), 1});
  utf8_ += u;
}

void GlyphRuns::Flush() {
  if (!glyphs_.empty() && face_) {
    cairo_set_font_face(cr_, face_);
    cairo_matrix_t fm;
    cairo_matrix_init_scale(&fm, xx_, yy_);
    cairo_set_font_matrix(cr_, &fm);
    cairo_show_text_glyphs(cr_, utf8_.data(), int(utf8_.size()), glyphs_.data(), int(glyphs_.size()),
                           clusters_.data(), int(clusters_.size()), cairo_text_cluster_flags_t(0));
  }
  glyphs_.clear();
  clusters_.clear();
  utf8_.clear();
}

}  // namespace vm::prn
