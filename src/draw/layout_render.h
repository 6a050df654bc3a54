// One laid-out line drawn on a page raster of its own and written as a PNG:
// the picture of a formula (velmora --render) and the drawing tests.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "draw/draw_tree.h"
#include "fonts/pattern_text.h"
#include "graphics/drawing.h"
#include "graphics/graphics_device.h"
#include "graphics/page_raster.h"
#include "layout/box.h"

namespace vm {

class GlyphCache;
class CharPatternSource;
class PatternCache;
class DevicePatterns;

// Glyphs from the glyph cache and text from the character patterns, drawn
// through the drawing layer as the line output draws them.
// The drawing of every glyph painter: a glyph image (in a buffer of
// `capacity` bytes, turned in place by the rotation code) put at (x, y) in
// the drawing layer's write mode; a text from the character patterns
// turned by the rotation code. A glyph with an outline is offered to the
// device's recorder first, and not put when it is taken.
void PutGlyphImage(Drawing& drawing, uint8_t* image, size_t capacity, int x, int y, int rotation,
                   const std::shared_ptr<const GlyphOutline>& outline = nullptr);
void DrawPatternText(Drawing& drawing, PatternText& text, int x, int y, std::string_view s, int sizeCode,
                     int rotation);

class CachePainter : public GlyphPainter {
 public:
  CachePainter(GlyphCache& cache, Drawing& drawing, PatternCache& patterns);
  bool DrawGlyph(std::string_view name, int sizeCode, int x, int y, int rotation, int& width, int& height,
                 std::string& errorText) override;
  bool GlyphSize(std::string_view name, int sizeCode, int& width, int& height, std::string& errorText) override;
  void DrawText(int x, int y, std::string_view text, int sizeCode, int rotation) override;

 private:
  GlyphCache& cache_;
  Drawing& drawing_;
  PatternText text_;
};

class LineRenderer {
 public:
  static constexpr int kMargin = 8;  // dots of white around the line, at scale 1

  // patterns: the character generator; null takes the platform's.
  LineRenderer(const PageSettings& settings, GlyphCache& cache, CharPatternSource* patterns = nullptr);
  ~LineRenderer();

  // Moves the tree so that its top left lies kMargin dots into the page and
  // draws it at the drawing scale (1, 2 or 4) in mode (0 math, 2 English),
  // on a cleared page unless clear is false. False with the error text (a
  // missing glyph) in error.
  bool Render(Box& root, int mode, int scale, std::string& error, bool printing = false, bool clear = true);

  // The part of page 0 that the line covers (plus the margin), in colours
  // that read on white: colour 0 white, the normal colour black, printer-font
  // text dark blue, answers red. magnify > 1 makes every dot a square of
  // magnify x magnify pixels.
  bool WritePng(const std::string& hostPath, int magnify = 1);
  bool EncodePng(std::vector<uint8_t>& png, int magnify = 1);

  const PageRaster& Raster() const { return raster_; }
  // The covered region in screen dots.
  int Left() const { return left_; }
  int TopRow() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  void TakeInDrawnDots();

  const PageSettings& settings_;
  GlyphCache& cache_;
  std::unique_ptr<CharPatternSource> ownPatterns_;
  CharPatternSource* patterns_;
  std::unique_ptr<PatternCache> patternCache_;
  std::unique_ptr<DevicePatterns> devicePatterns_;
  PageRaster raster_;
  GraphicsDevice device_;
  Drawing drawing_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

}  // namespace vm
