// What a page's drawing is made of, as shapes rather than dots: a recorder
// on the graphics device is told every line, rectangle, polygon, arc,
// sector, bar and outline glyph before their dots are drawn, and may take
// the shape instead (its dots are then left out of the raster). The
// vector PDF draws the shapes it is given and prints what is left on the
// raster (pictures, character patterns, edited glyphs) as dots.
//
// Coordinates are absolute raster dots of the page the shape was drawn on
// (the viewport's offset added), with the line shift of the drawing pass
// added back (LineRecorder), so that every strip of a wide line records
// the same shapes at the same places.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "graphics/graphics_device.h"

namespace vm {

// Where a glyph came from: the character of an outline face whose pen
// origin, at the pixel size, lies PEN-X dots right of the glyph image's
// left and whose baseline is above image row baselineRow.
struct GlyphOutline {
  std::string facePath;  // the face file, a host path
  uint32_t codepoint = 0;
  int pixelSize = 0;
  int penX = 0;
  int baselineRow = 0;
};

struct DrawShape {
  enum class Kind : uint8_t {
    kLine,       // points[0] to points[1]
    kRectangle,  // corners points[0], points[1]: four lines
    kPolyline,   // lines from each point to the next
    kFillPoly,   // the closed polygon filled, then its closed outline
    kArc,        // an elliptic arc about points[0]: rx, ry, startAngle, endAngle
    kSector,     // the same as a filled pie slice, outlined
    kBar,        // corners points[0], points[1] filled, no outline
    kGlyph,      // an outline glyph with its image's top left at points[0]
  };
  Kind kind = Kind::kLine;
  std::vector<DevicePoint> points;
  int rx = 0, ry = 0, startAngle = 0, endAngle = 0;
  int colour = 15;
  int writeMode = GraphicsDevice::kCopyPut;
  int page = 0;
  uint16_t linePattern = 0xFFFF;  // the pattern actually drawn
  int thickness = 1;
  // The fill (kFillPoly, kSector, kBar): its colour and 8 x 8 pattern, fixed
  // to the raster (row y uses byte y mod 8, dot x bit 7 - x mod 8).
  int fillColour = 15;
  std::array<uint8_t, 8> fillPattern{};
  // kGlyph: the image's size (before it is turned), where it came from and
  // the orientation code it is turned by (0 none, 1-7 as Orient turns it).
  int width = 0, height = 0;
  int rotation = 0;
  std::shared_ptr<const GlyphOutline> glyph;

  bool Filled() const { return kind == Kind::kFillPoly || kind == Kind::kSector || kind == Kind::kBar; }
  bool Outlined() const { return kind != Kind::kBar && kind != Kind::kGlyph; }
  bool operator==(const DrawShape& o) const;
  size_t Hash() const;
};

// Told of every shape the device is about to draw while it is set.
class DrawingRecorder {
 public:
  virtual ~DrawingRecorder() = default;
  // True when the shape is taken: the device then draws none of its dots
  // (its other effects, such as the current position, stay).
  virtual bool Record(const DrawShape& shape) = 0;
};

// The shapes of one printed line and where the printer takes its rows from.
struct LineDrawing {
  int firstRow = 0, lastRow = 0;  // the raster rows the bands print
  int columns = 0;                // line dots 0 .. columns - 1 are printed
  std::vector<DrawShape> shapes;
  bool Empty() const { return shapes.empty(); }
};

// Takes the drawings of printed lines, each just before the printer bytes
// of that line.
class DrawingSink {
 public:
  virtual ~DrawingSink() = default;
  virtual void TakeDrawing(LineDrawing&& drawing) = 0;
};

// The recorder of a line's drawing passes: between BeginPass and EndPass it
// takes the shapes drawn on the pass's page in a colour that lands in the
// printed plane (colour & planeMask), in the copy or or mode, and keeps
// each once with the pass's shift added back; outside a pass it takes none.
class LineRecorder : public DrawingRecorder {
 public:
  // The printed plane of a page: colour bit 4; the middle strip of wide
  // paper waits in the plane of bit 2.
  static constexpr int kPrintedPlane = 4;
  static constexpr int kMiddlePlane = 2;

  void BeginPass(int page, int shift, int planeMask = kPrintedPlane);
  void EndPass() { inPass_ = false; }
  bool Record(const DrawShape& shape) override;

  // The shapes kept since the last Take (or Clear), in the order drawn.
  std::vector<DrawShape> Take();
  void Clear();
  bool Empty() const { return shapes_.empty(); }

 private:
  struct Key {
    const std::vector<DrawShape>* list;
    size_t index;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const { return (*k.list)[k.index].Hash(); }
  };
  struct KeyEq {
    bool operator()(const Key& a, const Key& b) const { return (*a.list)[a.index] == (*b.list)[b.index]; }
  };

  bool inPass_ = false;
  int page_ = 0, shift_ = 0, mask_ = kPrintedPlane;
  std::vector<DrawShape> shapes_;
  std::unordered_set<Key, KeyHash, KeyEq> seen_;
};

}  // namespace vm
