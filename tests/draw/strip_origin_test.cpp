// A strip of a wide line is drawn with the drawing's x origin at the strip:
// the same dots, and for the vector PDF the same recorded shapes, as the
// line's tree moved left by as much and drawn without an origin. Every kind
// of shape a line draws (glyph images, pattern text, rules, built brackets,
// radicals, frames and fills, the drawing macros) is drawn across the edge
// of a strip, on the printer raster and reduced for the preview, where
// coordinates left of the strip divide toward zero.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../layout/layout_test_support.h"
#include "draw/draw_tree.h"
#include "draw/layout_render.h"
#include "fonts/glyph_image.h"
#include "fonts/pattern_text.h"
#include "graphics/drawing.h"
#include "graphics/drawing_record.h"
#include "graphics/graphics_device.h"
#include "platform/char_patterns.h"
#include "util/little_endian.h"

namespace vm {
namespace {

// Every character an inked pattern whose dots show any shift.
class StripedPatterns : public CharPatternSource {
 public:
  bool GetPattern(uint16_t code, CharPattern& out) override {
    out.fill(0);
    const bool kanji = code > 0xFF;
    out[0] = 2;
    out[1] = kanji ? 2 : 1;
    for (size_t i = 2; i < out.size(); ++i) out[i] = uint8_t(0x93 ^ (i * 7) ^ code);
    return true;
  }
};

// Glyphs as images of their measured size with a slanted pattern, put
// through the glyph drawing; text from the striped patterns.
class ImagePainter : public GlyphPainter {
 public:
  ImagePainter(Drawing& d, PatternCache& patterns) : d_(d), text_(d, patterns) {}
  bool DrawGlyph(std::string_view name, int size, int x, int y, int rot, int& w, int& h, std::string& err) override {
    if (!GlyphSize(name, size, w, h, err)) return false;
    uint8_t* img = d_.LoadBuffer();
    MakeBlankImage(img, Drawing::kLoadBufferBytes, w, h);
    const int c = (w - 1) / 8 + 1;
    for (int r = 0; r < h; ++r)
      for (int k = 0; k < w; ++k)
        if ((r + 2 * k) % 3 == 0)
          for (int p = 0; p < 4; ++p) img[4 + size_t((r * 4 + p) * c + k / 8)] |= uint8_t(0x80 >> (k % 8));
    PutGlyphImage(d_, img, Drawing::kLoadBufferBytes, x, y, rot);
    return true;
  }
  bool GlyphSize(std::string_view name, int size, int& w, int& h, std::string& err) override {
    return glyphs_.PainterGlyph(name, size, w, h, err);
  }
  void DrawText(int x, int y, std::string_view text, int size, int rot) override {
    DrawPatternText(d_, text_, x, y, text, size, rot);
  }

 private:
  Drawing& d_;
  PatternText text_;
  layout_test::FakeGlyphs glyphs_;
};

struct Canvas {
  std::unique_ptr<PageRaster> raster = std::make_unique<PageRaster>();
  GraphicsDevice device{*raster};
  Drawing drawing{device};
  StripedPatterns source;
  PatternCache patterns{source};
  DevicePatterns devicePatterns{source};
  ImagePainter painter{drawing, patterns};
  LineRecorder recorder;
  std::string error;

  Canvas(int scale, bool record) {
    device.Open(GraphicsDevice::kDetect, 16);
    device.SetPatternSource(&devicePatterns);
    drawing.Start();
    drawing.SetScale(scale);
    device.SetViewport(0, 10, PageRaster::kWidth - 1, PageRaster::kHeight - 1, true);
    if (record) device.SetRecorder(&recorder);
  }
  // Draws the tree with the drawing's origin at `origin`, recording (when
  // on) with the strip's shift added back.
  void Draw(const Box* root, int origin, int shift, const PageSettings& s) {
    drawing.SetOriginX(origin);
    if (device.Recorder()) recorder.BeginPass(0, shift);
    DrawContext dc(drawing, painter, s, error);
    dc.printing = true;
    DrawTree(dc, kModeMath, 4, root);
    drawing.SetOriginX(0);
  }
  size_t InkedBytes() const {
    size_t n = 0;
    for (int p = 0; p < PageRaster::kPlanes; ++p) {
      const uint8_t* bits = raster->Plane(0, p);
      for (size_t i = 0; i < size_t(PageRaster::kPlaneBytes); ++i) n += bits[i] != 0;
    }
    return n;
  }
  bool SameDots(const Canvas& o) const {
    for (int p = 0; p < PageRaster::kPlanes; ++p)
      if (std::memcmp(raster->Plane(0, p), o.raster->Plane(0, p), size_t(PageRaster::kPlaneBytes)) != 0) return false;
    return true;
  }
};

struct StripCase {
  const char* line;
  int at;  // the line's left, in printer dots
  bool shapes = true;  // it draws lines, arcs or fills (recorded as shapes)
};

const StripCase kCases[] = {
    {"(a/b)^2+sqrt(x+y)-[c/d]", 560},
    {"bra(44,a/b) box(x) box2(y) rbox(zw) rbox2(uv)", 530},
    {"int(0,1,x) sum(k=1,n,k^2) 漢字x_{i} @Ab", 565},
    {"漢字漢字 x_{漢字漢字} y_{z_{漢字漢字漢字}} B16(漢字漢字漢字) B32(漢字漢字) bai(漢字) rotft(1,漢字x)", 548, false},
    {"line(0,0,120,30,3A) arc(30,30,0,180,30,20,A>) arc(60,30,30,150,30,30,S)", 550},
    {"poly(0,0,60,0,30,40,0,0,13P) poly(0,0,50,20,90,0,) diag(6,3,) linec(20,11,T,12)", 540},
    {"(x/(y/z))^{(1/2)} rbox2(abc)", 1130},
};

TEST(StripOrigin, AStripDrawnAtAnOriginIsTheTreeMovedLeft) {
  for (const int scale : {1, 2}) {
    for (const int origin : {584, 1168}) {
      for (const StripCase& sc : kCases) {
        if (sc.at < origin - 300) continue;  // nothing of it would reach the strip
        for (const bool record : {false, true}) {
          const std::string what = std::string(sc.line) + " scale " + std::to_string(scale) + " origin " +
                                   std::to_string(origin) + (record ? " recorded" : "");
          layout_test::Session s;
          Box* root = s->LayoutLine(hostfs::Utf8ToSjis(sc.line), false);
          ASSERT_NE(root, nullptr) << what << ": " << s->state.errorText;
          ShiftTree(root, sc.at - root->x, 60 - Top(root));
          Canvas atOrigin(scale, record), moved(scale, record);
          atOrigin.Draw(root, origin, origin, s->settings);
          ShiftTree(root, -origin, 0);
          moved.Draw(root, 0, origin, s->settings);
          s->Free(root);
          EXPECT_EQ(atOrigin.error, "") << what;
          EXPECT_TRUE(atOrigin.SameDots(moved)) << what;
          if (record) {
            const std::vector<DrawShape> a = atOrigin.recorder.Take(), b = moved.recorder.Take();
            EXPECT_EQ(a.empty(), !sc.shapes) << what;
            EXPECT_TRUE(a == b) << what;
          } else {
            EXPECT_GT(atOrigin.InkedBytes(), 20u) << what;  // the strip shows part of the line
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace vm
