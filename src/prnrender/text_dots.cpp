#include "prnrender/text_dots.h"

#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/freetype_library.h"
#include "prnrender/printer_fonts.h"

namespace vm::prn {

namespace {

// Past this many kept glyph images, or bytes of their rows, the kept ones
// are dropped and made again as they are needed: a job of a few faces and
// sizes never gets there, and memory stays bounded for any stream.
constexpr size_t kMaxGlyphs = 16384;
constexpr size_t kMaxBitmapBytes = size_t(8) << 20;

// Hinted outlines snap stems and edges to whole dots: un-smoothed, the
// strokes of a character then keep even widths.
constexpr FT_Int32 kLoadFlags = FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP;

FT_Face OpenFace(FT_Library lib, const std::string& path) {
  if (!lib || path.empty()) return nullptr;
  FT_Face ft = nullptr;
  if (FT_New_Face(lib, path.c_str(), 0, &ft) != 0) return nullptr;
  if (ft->units_per_EM == 0 || !FT_IS_SCALABLE(ft)) {
    FT_Done_Face(ft);
    return nullptr;
  }
  return ft;
}

long Size64(double dots) { return std::lround(dots * 64); }

}  // namespace

double AscentOf(FT_Face ft) {
  const double extent = double(ft->ascender) - double(ft->descender);
  return extent > 0 ? double(ft->ascender) / extent : 0.88;
}

bool PlaceChar(const PrintedChar& c, const PrinterFace& fixed, const PrinterFace& prop, GlyphPlace& place) {
  const PrinterFace* face = c.proportional && prop.ft ? &prop : &fixed;
  if (!face->ft) face = &prop;
  if (!face->ft) return false;
  FT_UInt gi = FT_Get_Char_Index(face->ft, FT_ULong(c.code));
  if (gi == 0 && face != &fixed && fixed.ft) {
    face = &fixed;
    gi = FT_Get_Char_Index(face->ft, FT_ULong(c.code));
  }
  if (gi == 0) return false;
  FT_Fixed adv = 0;
  FT_Get_Advance(face->ft, gi, FT_LOAD_NO_SCALE, &adv);
  double xx = double(kCharDots) * c.scaleX;
  const double yy = double(kCharDots) * c.scaleY;
  double advDots = double(adv) / face->ft->units_per_EM * xx;
  if (!c.fullWidth && !c.proportional && advDots > 0 && advDots < c.advance) {
    const double stretch = std::min(2.0, c.advance / advDots);
    xx *= stretch;
    advDots *= stretch;
  }
  const double bodyTop = c.growsUp ? c.y - double(kCharDots) * (c.scaleY - 1) : c.y;
  place.proportional = face == &prop;
  place.glyph = gi;
  place.xx = xx;
  place.yy = yy;
  place.base = bodyTop + face->ascent * yy;
  place.x = c.fullWidth ? c.x + c.glyphLeft : c.x + (c.advance - advDots) / 2;
  return true;
}

TextDots::TextDots() {
  if (FT_Init_FreeType(&lib_) != 0) {
    lib_ = nullptr;
    return;
  }
  fixed_.ft = OpenFace(lib_, FixedFontPath());
  prop_.ft = OpenFace(lib_, ProportionalFontPath());
  if (fixed_.ft) fixed_.ascent = AscentOf(fixed_.ft);
  if (prop_.ft) prop_.ascent = AscentOf(prop_.ft);
}

TextDots::~TextDots() {
  if (fixed_.ft) FT_Done_Face(fixed_.ft);
  if (prop_.ft) FT_Done_Face(prop_.ft);
  if (lib_) FT_Done_FreeType(lib_);
}

const TextDots::Glyph* TextDots::GlyphFor(const GlyphPlace& place) {
  const long xx = Size64(place.xx), yy = Size64(place.yy);
  const uint64_t key = uint64_t(place.proportional) << 63 | (uint64_t(place.glyph) & 0xFFFFFu) << 40 |
                       (uint64_t(xx) & 0xFFFFFu) << 20 | (uint64_t(yy) & 0xFFFFFu);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return &it->second;
  // A glyph that cannot be made is kept as one without dots.
  Glyph* kept = &glyphs_.emplace(key, Glyph{}).first->second;
  FT_Face ft = place.proportional ? prop_.ft : fixed_.ft;
  long* size = place.proportional ? propSize_ : fixedSize_;
  if (size[0] != xx || size[1] != yy) {
    if (FT_Set_Char_Size(ft, xx, yy, 72, 72) != 0) return kept;
    size[0] = xx;
    size[1] = yy;
  }
  if (FT_Load_Glyph(ft, place.glyph, kLoadFlags) != 0) return kept;
  FT_GlyphSlot slot = ft->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    // A stroke thinner than a dot still leaves a dot, as a pin would.
    slot->outline.flags &= ~FT_OUTLINE_IGNORE_DROPOUTS;
    slot->outline.flags |= FT_OUTLINE_SMART_DROPOUTS | FT_OUTLINE_INCLUDE_STUBS;
  }
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return kept;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_MONO) return kept;
  Glyph g;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = int(bm.width);
  g.rows = int(bm.rows);
  g.pitch = (g.width + 7) / 8;
  g.offset = bitmaps_.size();
  for (int r = 0; r < g.rows; ++r) {
    const unsigned char* src =
        bm.buffer + (bm.pitch >= 0 ? ptrdiff_t(r) : ptrdiff_t(g.rows - 1 - r)) * std::abs(bm.pitch);
    bitmaps_.insert(bitmaps_.end(), src, src + g.pitch);
  }
  *kept = g;
  return kept;
}

bool TextDots::Lay(const PageImage& page, int& top, int& bottom) {
  laid_.clear();
  if (!HasFonts() || page.chars.empty()) return false;
  if (glyphs_.size() >= kMaxGlyphs || bitmaps_.size() >= kMaxBitmapBytes) {
    glyphs_.clear();
    bitmaps_.clear();
  }
  top = page.heightDots;
  bottom = -1;
  for (const PrintedChar& c : page.chars) {
    GlyphPlace place;
    if (!PlaceChar(c, fixed_, prop_, place)) continue;
    const Glyph* g = GlyphFor(place);
    if (!g || g->rows == 0 || g->width == 0) continue;
    // Pens on whole dots, as the printer's head stops on them.
    const int x = int(std::lround(place.x)) + g->left;
    const int y = int(std::lround(place.base)) - g->top;
    if (y + g->rows <= 0 || y >= page.heightDots || x + g->width <= 0 || x >= page.widthDots) continue;
    laid_.push_back(Laid{g, x, y});
    top = std::min(top, std::max(y, 0));
    bottom = std::max(bottom, std::min(y + g->rows, page.heightDots) - 1);
  }
  return bottom >= top;
}

void TextDots::Draw(uint8_t* rows, size_t stride, int width, int firstRow, int count) const {
  const int rowBits = std::min(width, int(stride * 8));
  for (const Laid& l : laid_) {
    const Glyph& g = *l.glyph;
    const uint8_t* src = bitmaps_.data() + g.offset;
    const int r0 = std::max(0, firstRow - l.y), r1 = std::min(g.rows, firstRow + count - l.y);
    const bool clipped = l.x < 0 || l.x + g.width > rowBits;
    const int shift = l.x & 7;  // l.x >= 0 unless clipped
    for (int r = r0; r < r1; ++r) {
      const uint8_t* s = src + size_t(r) * size_t(g.pitch);
      uint8_t* d = rows + size_t(l.y + r - firstRow) * stride;
      if (clipped) {
        for (int i = 0; i < g.width; ++i) {
          const int x = l.x + i;
          if (x >= 0 && x < rowBits && (s[i >> 3] >> (7 - (i & 7)) & 1)) d[x >> 3] |= uint8_t(0x80u >> (x & 7));
        }
        continue;
      }
      uint8_t* o = d + (l.x >> 3);
      if (shift == 0) {
        for (int i = 0; i < g.pitch; ++i) o[i] |= s[i];
      } else {
        // The glyph's bits past its width are zero, so the byte after its
        // last one is only touched where it lies inside the row.
        const int lastByte = (l.x + g.width - 1) >> 3;
        for (int i = 0; i < g.pitch; ++i) {
          o[i] |= uint8_t(s[i] >> shift);
          if ((l.x >> 3) + i + 1 <= lastByte) o[i + 1] |= uint8_t(s[i] << (8 - shift));
        }
      }
    }
  }
}

}  // namespace vm::prn
