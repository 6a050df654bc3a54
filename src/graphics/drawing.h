// The drawing layer between the formatter and the graphics device. The
// formatter lays pages out in printer dots and draws them both on the printer
// raster (scale 1) and reduced on the screen preview (scale 2 or 4): every
// primitive here takes printer dots and divides them by the preview scale
// (integer division, truncating toward zero) before they reach the device.
// It also builds the composite shapes of formulas (bracket arcs, rounded
// boxes, arrowheads, polygons), owns the drawing state the glyph and text
// drawing read, and puts images with the clipping they need.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/drawing_record.h"
#include "graphics/graphics_device.h"
#include "platform/console.h"

namespace vm {

// The points of a polygon read from a formula's point list, in printer dots.
struct PointChain {
  std::vector<DevicePoint> points;
  int height = 0;        // largest y minus smallest y
  bool polygon = false;  // set when at least one point was read
  std::string text;      // the last argument looked at (12 characters at most)
};

// The number an argument text stands for (the formatter's integer
// evaluation). Empty texts never reach it: they count as 3000.
using PointNumber = std::function<int(std::string_view)>;

// Reads the arguments of the bracket list opened at text[pos] (1-based) in
// pairs, x then y, and stops at the first pair whose x text is empty or
// whose x or y is 3000 or more; that pair's x text becomes the chain's text.
// Each pair read gives the point (x + headX, y). When any point was read,
// all points are moved vertically so that the smallest y is baseLine, and
// the chain is marked as a polygon with the spread of y as its height.
PointChain PointChainFromList(std::string_view text, int pos, int baseLine, int headX, const PointNumber& number);

class Drawing {
 public:
  static constexpr size_t kLoadBufferBytes = 2064;
  static constexpr int kFillPatterns = 15;

  explicit Drawing(GraphicsDevice& device);

  GraphicsDevice& Device() { return device_; }
  const GraphicsDevice& Device() const { return device_; }

  // ---- Start ----
  // Detects and opens the device. On failure writes "PC98: " and the
  // device's error text (registration) or "Graphics init error: " and the
  // error text (opening), each followed by CR LF, and returns 1, the exit
  // code the program ends with; 0 on success.
  int StartGraphicsDevice(Console& console, int colours = 16);
  // Write mode 2 (or); the highest colour becomes the current and the
  // default colour; the colour mode is taken from the device; the load
  // buffer is cleared.
  void Start();

  // ---- State ----
  int Scale() const { return scale_; }
  // 1, 2 or 4; other values are refused (false) and the scale stays.
  bool SetScale(int scale);
  int WriteMode() const { return writeMode_; }  // the image write mode, 0-4
  void SetWriteMode(int mode);                  // values outside 0-4 are ignored
  int CurrentColour() const { return currentColour_; }
  int HighestColour() const { return highestColour_; }
  int DefaultColour() const { return defaultColour_; }
  int ColourMode() const { return colourMode_; }  // 8 or 16
  // The x origin: the printer dot that lands at the viewport's left edge
  // (0 after start). A line wider than the screen is drawn strip by strip
  // with the origin at each strip's first dot, and every primitive, image
  // and text here takes x less the origin before it divides by the scale:
  // exactly what the same drawing of a tree moved that far left would do,
  // without moving it.
  int OriginX() const { return originX_; }
  void SetOriginX(int dots) { originX_ = dots; }
  // A printer-dot position as the device takes it: x less the origin, then
  // divided by the scale; y divided by the scale.
  int DeviceX(int x) const { return S(originX_ == 0 ? x : Shifted(x)); }
  int DeviceY(int y) const { return S(y); }
  // The one block for GlyphImages shared by the glyph loader, the glyph
  // drawing and the pattern text.
  uint8_t* LoadBuffer() { return loadBuffer_.data(); }
  const uint8_t* LoadBuffer() const { return loadBuffer_.data(); }

  // ---- Scaled primitives (printer dots) ----
  void Line(int x1, int y1, int x2, int y2);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void LineRel(int dx, int dy);
  void Rectangle(int x1, int y1, int x2, int y2);
  void Ellipse(int x, int y, int startAngle, int endAngle, int xRadius, int yRadius);
  void Sector(int x, int y, int startAngle, int endAngle, int xRadius, int yRadius);
  // A filled rectangle in the fill settings, without an outline.
  void Bar(int x1, int y1, int x2, int y2);

  // ---- Composite shapes (printer dots) ----
  // An arc through (x1, y1) ending at (x2, y2) and at its mirror image
  // about the line y = y1; nothing when x1 = x2 or y1 = y2 (after scaling).
  void BracketArc(int x1, int y1, int x2, int y2);
  // Four sides and four quarter arcs of radius r; thick switches to the
  // solid line of thickness 3 and leaves it set.
  void RoundedBox(int x1, int y1, int x2, int y2, int r, bool thick);
  // Two strokes of length about f at the tip (x2, y2) of the shaft from
  // (x1, y1), in the solid line of thickness t, which stays set.
  void Arrowhead(int x1, int y1, int x2, int y2, int thickness, int length);
  // User fill with pattern number 0-14 (any other number is 0) and colour.
  void SetFillStyle(int pattern, int colour);
  static const std::array<uint8_t, 8>& FillPattern(int number);
  // Fills the polygon of the points (fewer than 2: nothing).
  void FillPolygon(const std::vector<DevicePoint>& points);
  // Lines from the first point through the others, not closed.
  void Outline(const std::vector<DevicePoint>& points);

  // ---- Images and screen ----
  // Puts an image at the scaled point, clipped to the viewport: rows above
  // the top are dropped and rows cut at the right edge, changing the image
  // in place (capacity is the size of the memory it is in). The device
  // clips what is left of the viewport or below it. Planes per dot row
  // follow the colour mode (4, or 3 in the 8-colour mode).
  void PutImage(int x, int y, uint8_t* image, size_t capacity, int mode);
  // Offers the device's recorder an outline glyph of w x h dots whose
  // image, turned by the orientation code `rotation`, would go with its top
  // left at (x, y) (printer dots, at full size only); true when it took it,
  // and the image is then not put.
  bool OfferGlyph(int x, int y, int w, int h, const std::shared_ptr<const GlyphOutline>& outline, int rotation = 0);
  // Whether printer-dot columns x1..x2 reach the visible part of the page.
  bool ColumnsVisible(int x1, int x2) const { return device_.ColumnsVisible(DeviceX(x1), DeviceX(x2)); }
  // Viewport to the whole screen, then clear it.
  void ClearScreen();
  // A solid thin rectangle on the edge of the current viewport, colour 1
  // when flag is set, else 2; colour and line style are restored after.
  void PageFrame(bool flag);
  // Sets the device colour and remembers it as the current colour.
  void SetColour(int colour);

 private:
  // Printing draws at scale 1: no division there.
  int S(int v) const { return scale_ == 1 ? v : v / scale_; }
  // x less the origin, kept within +-2^30 (such points lie far off the
  // screen).
  int Shifted(int x) const {
    const int64_t v = int64_t(x) - originX_;
    constexpr int64_t kLimit = int64_t(1) << 30;
    return int(v < -kLimit ? -kLimit : v > kLimit ? kLimit : v);
  }

  GraphicsDevice& device_;
  int scale_ = 2;
  int originX_ = 0;
  int writeMode_ = GraphicsDevice::kOrPut;
  int currentColour_ = 15;
  int highestColour_ = 15;
  int defaultColour_ = 15;
  int colourMode_ = 16;
  std::array<uint8_t, kLoadBufferBytes> loadBuffer_{};
};

}  // namespace vm
