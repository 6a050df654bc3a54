/*
 * Draws one laid-out box tree on a page raster of its own and turns the covered part into a PNG.
 * Render shifts the tree into the page, hands it to DrawTree with a CachePainter and notes the
 * extents; EncodePng then widens them to the dots really drawn and copies that region, so it needs
 * a Render before it. Glyphs and texts met by DrawTree come back through CachePainter to
 * PutGlyphImage and DrawPatternText. Raster, device and drawing layer live as long as the
 * LineRenderer, so a Render that does not clear adds to the earlier picture.
 */
#include "draw/layout_render.h"

#include <algorithm>
#include <cstring>

#include "fonts/glyph_cache.h"
#include "fonts/glyph_draw.h"
#include "fonts/glyph_image.h"
#include "graphics/png_writer.h"
#include "layout/layout_context.h"
#include "platform/char_patterns.h"
#include "util/sjis.h"

namespace vm {

CachePainter::CachePainter(GlyphCache& cache, Drawing& drawing, PatternCache& patterns)
    : cache_(cache), drawing_(drawing), text_(drawing, patterns) {}

bool CachePainter::GlyphSize(std::string_view name, int sizeCode, int& width, int& height, std::string& errorText) {
  if (!cache_.GetGlyph(name, sizeCode, errorText)) return false;
  const uint8_t* img = cache_.Files().Image();
  width = ImageWidth(img);
  height = ImageHeight(img);
  return true;
}

bool CachePainter::DrawGlyph(std::string_view name, int sizeCode, int x, int y, int rotation, int& width,
                             int& height, std::string& errorText) {
  if (!cache_.GetGlyph(name, sizeCode, errorText)) return false;
  uint8_t* img = cache_.Files().Image();
  const size_t cap = kLoadBufferBytes;
  // The size is read before PutGlyphImage, which may turn the image in this same buffer; the
  // caller is promised the size before turning.
  width = ImageWidth(img);
  height = ImageHeight(img);
  // Outlines are only taken by a recorder (the vector PDF).
  PutGlyphImage(drawing_, img, cap, x, y, rotation, drawing_.Device().Recorder() ? cache_.LastOutline() : nullptr);
  return true;
}

void CachePainter::DrawText(int x, int y, std::string_view text, int sizeCode, int rotation) {
  DrawPatternText(drawing_, text_, x, y, text, sizeCode, rotation);
}

void PutGlyphImage(Drawing& drawing, uint8_t* image, size_t capacity, int x, int y, int rotation,
                   const std::shared_ptr<const GlyphOutline>& outline) {
  if (outline && capacity >= 4) {
    // Orient leaves an image over 64 x 64 dots as it is.
    const int w = ImageWidth(image), h = ImageHeight(image);
    // The recorder must get the turn that the dots would get: with rotation 3 a glyph of 40 x 20
    // dots is offered with turn 3, one of 70 x 20 with turn 0.
    const int turn = rotation >= 1 && rotation <= 7 && w <= kMatrixDots && h <= kMatrixDots ? rotation : 0;
    if (drawing.OfferGlyph(x, y, w, h, outline, turn)) return;
  }
  if (rotation >= 1 && rotation <= 7) Orient(image, capacity, rotation);
  vm::DrawGlyph(drawing, x, y, image, capacity, drawing.WriteMode());
}

void DrawPatternText(Drawing& drawing, PatternText& text, int x, int y, std::string_view s, int sizeCode,
                     int rotation) {
  GraphicsDevice& dev = drawing.Device();
  dev.SetTextStyle(0, rotation >= 1 && rotation <= 7 ? rotation : 0, 1);
  text.DrawText(x, y, s, sizeCode);
  // The device is shared with all later drawing, so size and direction go back to plain; otherwise
  // the next text would inherit this rotation.
  dev.SetUserCharSize(1, 1, 1, 1);
  dev.SetTextStyle(0, 0, 1);
}

// ---- LineRenderer ----

LineRenderer::LineRenderer(const PageSettings& settings, GlyphCache& cache, CharPatternSource* patterns)
    : settings_(settings), cache_(cache), patterns_(patterns), device_(raster_), drawing_(device_) {
  if (!patterns_) {
    ownPatterns_ = std::make_unique<ShinonomePatterns>();
    patterns_ = ownPatterns_.get();
  }
  // Both objects are built on *patterns_, so the choice between the caller's source and the own
  // one must be settled first.
  patternCache_ = std::make_unique<PatternCache>(*patterns_);
  devicePatterns_ = std::make_unique<DevicePatterns>(*patterns_);
  device_.Open(GraphicsDevice::kDetect, 16);
  device_.SetPatternSource(devicePatterns_.get());
  drawing_.Start();
}

// Defined here because the header only forward-declares the types its unique_ptr members delete.
LineRenderer::~LineRenderer() = default;

bool LineRenderer::Render(Box& root, int mode, int scale, std::string& error, bool printing, bool clear) {
  if (!drawing_.SetScale(scale)) {
    error = "bad scale";
    return false;
  }
  if (clear) raster_.Clear();
  device_.SetActivePage(0);
  device_.SetViewport(0, 0, PageRaster::kWidth - 1, PageRaster::kHeight - 1, true);
  const int top = Top(&root), bottom = Bottom(&root);
  int leftMost = root.x;
  // The leftmost box: operator boxes stand at their glyph, not at their start.
  std::vector<const Box*> stack{&root};
  while (!stack.empty()) {
    const Box* b = stack.back();
    stack.pop_back();
    leftMost = std::min(leftMost, b->x);
    for (const Box* k : {b->A, b->B, b->C})
      if (k) stack.push_back(k);
  }
  // The boxes are in printer dots, so the margin is multiplied by the scale: at scale 2 it is 16
  // printer dots, which the drawing layer divides back to 8 on the page.
  ShiftTree(&root, kMargin * scale - leftMost, kMargin * scale - top);
  CachePainter painter(cache_, drawing_, *patternCache_);
  DrawContext dc(drawing_, painter, settings_, error);
  dc.printing = printing;
  dc.reduced = scale > 1;
  if (settings_.crtDig8) dc.UseDig8Colours();
  DrawTree(dc, mode, root.size, &root);
  int rightMost = root.x + root.width;
  left_ = 0;
  top_ = 0;
  width_ = std::min(PageRaster::kWidth, (rightMost - std::min(leftMost, root.x)) / scale + 2 * kMargin + 1);
  width_ = std::max(width_, 2 * kMargin);
  // The shift leaves bottom - top unchanged, so the values from before it still serve: rows 100 to
  // 139 at scale 2 give 40 / 2 + 16 = 36.
  height_ = std::min(PageRaster::kHeight, (bottom - top + 1) / scale + 2 * kMargin);
  // error is not cleared in this method, so the caller must pass it in empty to get true.
  return error.empty();
}

void LineRenderer::TakeInDrawnDots() {
  // What was drawn outside the measured extents (a glyph taller than its
  // box, a bracket arc) still belongs to the picture.
  for (int yy = 0; yy < PageRaster::kHeight; ++yy) {
    for (int xb = 0; xb < PageRaster::kRowBytes; ++xb) {
      uint8_t any = 0;
      for (int p = 0; p < PageRaster::kPlanes; ++p) any |= raster_.Row(0, p, yy)[xb];
      if (!any) continue;
      // Finds the rightmost dot of the byte: 0x30 stops at last = 3, so in byte 5 the dot is 43
      // and the width grows to at least 52. The loop ends because a zero byte was skipped above.
      int last = 7;
      while (!(any & (0x80 >> last))) --last;
      width_ = std::max(width_, std::min(PageRaster::kWidth, xb * 8 + last + kMargin + 1));
      height_ = std::max(height_, std::min(PageRaster::kHeight, yy + kMargin + 1));
    }
  }
}

bool LineRenderer::EncodePng(std::vector<uint8_t>& png, int magnify) {
  TakeInDrawnDots();
  const int m = std::max(1, magnify);
  const int w = width_ * m, h = height_ * m;
  const int rowBytes = (w + 7) / 8;
  std::vector<uint8_t> bits(size_t(rowBytes) * size_t(h) * 4, 0);
  RasterView view{bits.data(), w, h, rowBytes, 4, 1};
  for (int p = 0; p < 4; ++p) {
    for (int yy = 0; yy < height_; ++yy) {
      const uint8_t* src = raster_.Row(0, p, top_ + yy);
      if (m == 1) {
        std::memcpy(view.Row(0, p, yy), src, size_t(rowBytes));
        continue;
      }
      // One enlarged row is built dot by dot and then copied m - 1 times below itself. With m = 3,
      // dot 5 becomes dots 15 to 17, which straddle bytes 1 and 2.
      uint8_t* dst = view.Row(0, p, yy * m);
      for (int x = 0; x < width_; ++x) {
        if (!(src[x >> 3] & (0x80 >> (x & 7)))) continue;
        for (int k = 0; k < m; ++k) dst[(x * m + k) >> 3] |= static_cast<uint8_t>(0x80 >> ((x * m + k) & 7));
      }
      for (int k = 1; k < m; ++k) std::memcpy(view.Row(0, p, yy * m + k), dst, size_t(rowBytes));
    }
  }
  Palette pal;
  for (auto& e : pal) e = PaletteEntry{96, 96, 96};
  pal[0] = PaletteEntry{255, 255, 255};
  // Each pair holds the 16-colour number and its 8-colour counterpart from DrawContext, so one
  // palette serves both settings.
  pal[15] = pal[7] = PaletteEntry{0, 0, 0};
  pal[11] = pal[3] = PaletteEntry{0, 0, 170};
  pal[12] = pal[4] = PaletteEntry{200, 0, 0};
  pal[2] = PaletteEntry{0, 140, 0};
  return EncodePagePng(view, 0, pal, png);
}

bool LineRenderer::WritePng(const std::string& hostPath, int magnify) {
  std::vector<uint8_t> png;
  return EncodePng(png, magnify) && WritePngFile(hostPath, png);
}

}  // namespace vm
