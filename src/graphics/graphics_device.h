// The graphics device: a BGI-style drawing device over a planar raster (the
// two-page 640 x 400 page raster, or fontedit's 1120 x 750 screen). Every
// drawing call works on the raster in memory, so the printer output can read
// the dots back and tests can look at them.
//
// Rules that callers rely on (the BGI conventions, made exact):
// - Coordinates are relative to the viewport's top left corner; with
//   clipping on, no dot outside the viewport changes, otherwise no dot
//   outside the screen. Clipping never changes which dots a shape has: a
//   clipped shape is the unclipped one with the outside dots left out.
// - Lines include both end points. Their dots do not depend on the direction
//   they are drawn in (the line pattern does: it starts at the first point).
//   Dot k of a line (k = 0 at the first point, counted along the longer
//   axis) is drawn when bit 15 - (k mod 16) of the pattern is set.
// - A thick line (thickness 3) is three parallel lines, one dot above and
//   below a line that is at least as wide as it is high, one dot left and
//   right of a steeper one. Curves are thickened the same way, dot by dot,
//   across their local direction.
// - Line, LineTo, LineRel, Rectangle, DrawPoly, Arc, Circle, Ellipse and the
//   outlines of FillPoly and Sector honour the write mode (copy,
//   exclusive-or, or, and, not of the drawing colour); every dot of one such
//   shape is written once, so an exclusive-or shape drawn twice vanishes.
//   LineTo and LineRel move the current position, Line and Rectangle do not.
// - Angles are whole degrees counter-clockwise from the right (3 o'clock);
//   an arc runs counter-clockwise from the start to the end angle (350 to 10
//   crosses 0; a difference of 360 or more is the whole curve). On an
//   ellipse the angle t stands for the point (rx cos t, -ry sin t), so an arc
//   of 0 to 90 always ends at the top. The arc is the run of curve dots from
//   the dot nearest the start direction to the dot nearest the end direction.
//   Sines come from a fixed table, so the result is the same everywhere.
// - Fills are scanline fills with the even-odd rule, dot centres on
//   integer coordinates: a dot is filled when its centre lies inside, an edge
//   counting for the rows from its upper end to just above its lower end.
//   FillPoly then draws the closed outline in the drawing colour and line
//   style, Sector its arc and both radii (solid, current thickness). Fill
//   patterns are opaque (clear pattern bits paint colour 0) and fixed to the
//   screen: row y uses pattern byte y mod 8, dot x bit 7 - x mod 8.
// - Device text is drawn from 16-dot character patterns (16 x 16 for a
//   two-byte character, 8 x 16 for a one-byte one) taken from a
//   PatternSource; only the set dots are drawn, in the drawing colour.
// - Images are GlyphImages: 16-bit width - 1 and height - 1, then for each
//   dot row one plane row of (width - 1) div 8 + 1 bytes per colour bit, in
//   the order 8, 4, 2, 1 (4, 2, 1 in the 8-colour mode), then two zero
//   bytes.
//
// Failures are return values and the BGI error code (GraphResult); nothing
// throws.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "graphics/hires_raster.h"
#include "graphics/page_raster.h"

namespace vm {

class DrawingRecorder;
struct DrawShape;

// Where device text gets its character patterns (the character generator).
class PatternSource {
 public:
  static constexpr int kPatternBytes = 34;
  virtual ~PatternSource() = default;
  // The pattern of a request code: a JIS code (row in the high byte, cell in
  // the low byte) for a two-byte character, the byte itself (high byte 0)
  // for a one-byte character. Written in the 34-byte form: height in units
  // of 8 dots, width in units of 8 dots (2 for a kanji, 1 for a one-byte
  // character), then the rows from the top, leftmost dot in bit 7. False
  // when the code has no pattern; the device then leaves the cell blank.
  virtual bool GetPattern(uint16_t code, uint8_t out[kPatternBytes]) = 0;
};

struct DevicePoint {
  int x = 0;
  int y = 0;
  bool operator==(const DevicePoint& o) const { return x == o.x && y == o.y; }
};

struct ViewportSettings {
  int left = 0, top = 0, right = 0, bottom = 0;  // screen coordinates
  bool clip = true;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

struct LineSettings {
  int style = 0;             // GraphicsDevice::kSolidLine ...
  uint16_t pattern = 0xFFFF; // the user pattern (style kUserBitLine)
  int thickness = 1;         // 1 or 3
};

struct FillSettings {
  int style = 1;  // GraphicsDevice::kSolidFill ...
  int colour = 15;
};

struct TextSettings {
  int font = 0;
  int direction = 0;  // 0 across; 1-7 turn or mirror each character (see SetTextStyle)
  int size = 1;
  int horiz = 0;      // kLeftText, kCenterText, kRightText
  int vert = 2;       // kBottomText, kCenterText, kTopText
};

struct ArcCoords {
  int x = 0, y = 0;            // centre
  int xStart = 0, yStart = 0;  // first dot of the last arc, ellipse or sector
  int xEnd = 0, yEnd = 0;      // its last dot
};

class GraphicsDevice {
 public:
  // Drivers (DetectGraph, RegisterBuiltinDriver, Open).
  static constexpr int kDetect = 0;
  static constexpr int kPc98 = 1;        // 640 x 400, two pages
  static constexpr int kPc98HiRes = 2;   // 1120 x 750, one page

  // Error codes (GraphResult).
  static constexpr int kGrOk = 0;
  static constexpr int kGrNoInitGraph = -1;
  static constexpr int kGrNotDetected = -2;
  static constexpr int kGrInvalidDriver = -4;
  static constexpr int kGrInvalidMode = -10;
  static constexpr int kGrError = -11;

  // Line styles and thicknesses.
  static constexpr int kSolidLine = 0;
  static constexpr int kDottedLine = 1;
  static constexpr int kCenterLine = 2;
  static constexpr int kDashedLine = 3;
  static constexpr int kUserBitLine = 4;
  static constexpr int kNormWidth = 1;
  static constexpr int kThickWidth = 3;

  // Fill styles: the standard BGI patterns, and kUserFill for SetFillPattern.
  static constexpr int kEmptyFill = 0;
  static constexpr int kSolidFill = 1;
  static constexpr int kLineFill = 2;
  static constexpr int kLtSlashFill = 3;
  static constexpr int kSlashFill = 4;
  static constexpr int kBkSlashFill = 5;
  static constexpr int kLtBkSlashFill = 6;
  static constexpr int kHatchFill = 7;
  static constexpr int kXHatchFill = 8;
  static constexpr int kInterleaveFill = 9;
  static constexpr int kWideDotFill = 10;
  static constexpr int kCloseDotFill = 11;
  static constexpr int kUserFill = 12;

  // Write modes of images (PutImage) and of outlines (SetWriteMode).
  static constexpr int kCopyPut = 0;
  static constexpr int kXorPut = 1;
  static constexpr int kOrPut = 2;
  static constexpr int kAndPut = 3;
  static constexpr int kNotPut = 4;

  // Text justification.
  static constexpr int kLeftText = 0;
  static constexpr int kCenterText = 1;
  static constexpr int kRightText = 2;
  static constexpr int kBottomText = 0;
  static constexpr int kTopText = 2;

  // A device on the normal screen, on the high-resolution screen, or on no
  // screen at all (detection then fails). The raster must outlive the
  // device. A new device is closed; Open starts it.
  explicit GraphicsDevice(PageRaster& raster);
  explicit GraphicsDevice(HiResRaster& raster);
  GraphicsDevice();

  // ---- Start and stop ----
  // The driver of the screen found: kPc98, kPc98HiRes, or kGrNotDetected.
  int DetectGraph() const;
  // Registers a built-in driver: kGrOk, or kGrInvalidDriver for an unknown one.
  int RegisterBuiltinDriver(int driver);
  // Opens the device in the driver's mode with 8 or 16 colours: clears the
  // whole raster and sets every setting to its default (full-screen
  // viewport with clipping, position (0, 0), colour and fill colour the
  // highest colour, solid fill, solid thin line, copy mode, pages 0, text
  // left/top, 1 x 1). kDetect takes the detected driver. Returns kGrOk or
  // the error (kGrNotDetected, kGrInvalidDriver, kGrInvalidMode for a
  // driver that is not this screen's or a colour count other than 8 or 16).
  int Open(int driver, int colours);
  // Back to the text screen alone; the raster keeps its dots.
  void Close();
  bool IsOpen() const { return open_; }
  // The last error code, then kGrOk again (as BGI's graphresult).
  int GraphResult();
  static std::string ErrorText(int code);

  // ---- Screen ----
  int MaxX() const { return view_.width - 1; }
  int MaxY() const { return view_.height - 1; }
  int Colours() const { return colours_; }            // 8 or 16
  int MaxColour() const { return colours_ - 1; }      // 7 or 15
  const RasterView& Raster() const { return view_; }
  int Driver() const { return driver_; }

  // ---- Pages ----
  // Page that drawing and reads go to, and the page shown; other numbers
  // than the raster's pages are refused (kGrError).
  void SetActivePage(int page);
  void SetVisualPage(int page);
  int ActivePage() const { return activePage_; }
  int VisualPage() const { return visualPage_; }
  void ClearDevice();  // whole active page to colour 0, position (0, 0); the viewport stays

  // ---- Drawn rows ----
  // Per page, the span of raster rows the device has drawn on since they
  // were last cleared, so that clearing a page touches only those rows.
  struct RowSpan {
    int first = 1 << 30, last = -(1 << 30);  // empty
    bool Empty() const { return first > last; }
  };
  RowSpan DrawnRows(int page) const;
  // Rows written to a page around the device (moved in from another
  // plane) count as drawn too.
  void MarkDrawn(int page, int first, int last);
  // Rows first..last of a page (held to the raster) to colour 0 in every
  // plane, as far as anything was drawn there.
  void ClearRows(int page, int first, int last);

  // ---- Viewport ----
  // Screen coordinates; a rectangle that is not inside the screen (or with
  // right < left or bottom < top) is refused (kGrError). Moves the current
  // position to (0, 0).
  void SetViewport(int left, int top, int right, int bottom, bool clip);
  ViewportSettings GetViewport() const { return vp_; }
  // Whether anything drawn between viewport columns x1..x2 can land inside
  // the clip window: drawing that cannot is work for nothing.
  bool ColumnsVisible(int x1, int x2) const {
    return Ready() && int64_t(vp_.left) + x2 >= clipL_ && int64_t(vp_.left) + x1 <= clipR_;
  }
  // The viewport to colour 0 (always the whole viewport, whatever the
  // clipping flag); current position (0, 0).
  void ClearViewport();

  // ---- Current position ----
  void MoveTo(int x, int y);
  void MoveRel(int dx, int dy);
  int GetX() const { return cpX_; }
  int GetY() const { return cpY_; }

  // ---- Colours and styles ----
  void SetColour(int colour);  // 0-15 (in the 8-colour mode the intensity bit never reaches the raster)
  int GetColour() const { return colour_; }
  // style 0-4; pattern used for style 4; thickness 1 or 3. Anything else is
  // refused (kGrError) and the old settings stay.
  void SetLineStyle(int style, uint16_t pattern, int thickness);
  LineSettings GetLineSettings() const { return line_; }
  // The 16-bit pattern actually drawn for the current style.
  uint16_t LinePattern() const;
  void SetWriteMode(int mode);  // kCopyPut .. kNotPut; others refused
  int GetWriteMode() const { return writeMode_; }
  // The planes that drawing writes, bit p for plane p (all by default);
  // the others keep what they hold. For a raster that only the printer
  // reads, which reads two planes. Clearing clears every plane.
  void SetPlaneMask(unsigned mask) { planeMask_ = mask; }
  unsigned PlaneMask() const { return planeMask_; }
  void SetFillStyle(int style, int colour);  // 0-11 or 12 (the user pattern set last); others refused
  void SetFillPattern(const uint8_t pattern[8], int colour);  // style becomes kUserFill
  FillSettings GetFillSettings() const { return fill_; }
  std::array<uint8_t, 8> GetFillPattern() const { return userPattern_; }
  // The eight bytes of a standard fill style (kEmptyFill .. kCloseDotFill).
  static std::array<uint8_t, 8> StandardFillPattern(int style);

  // ---- Recording ----
  // While a recorder is set, every line, rectangle, polygon, arc, sector,
  // fill and bar is offered to it first (in absolute raster dots, with the
  // colours and styles in force); a shape it takes leaves no dots. Null:
  // none (not owned).
  void SetRecorder(DrawingRecorder* recorder) { recorder_ = recorder; }
  DrawingRecorder* Recorder() const { return recorder_; }
  // Offers a shape whose kind and points are set: the device's colour,
  // write mode, page, line and fill are filled in. True when it was taken.
  bool Offer(DrawShape& shape) const;

  // ---- Dots ----
  int GetPixel(int x, int y) const;  // 0 outside the screen; not clipped to the viewport
  void PutPixel(int x, int y, int colour);  // copy, clipped

  // ---- Lines and curves ----
  void Line(int x1, int y1, int x2, int y2);
  void LineTo(int x, int y);
  void LineRel(int dx, int dy);
  void Rectangle(int left, int top, int right, int bottom);
  // Lines from each point to the next (closed only when the caller repeats
  // the first point).
  void DrawPoly(const std::vector<DevicePoint>& points);
  void Arc(int x, int y, int startAngle, int endAngle, int radius);
  void Circle(int x, int y, int radius);
  void Ellipse(int x, int y, int startAngle, int endAngle, int xRadius, int yRadius);
  ArcCoords GetArcCoords() const { return arc_; }

  // ---- Fills ----
  // Fills the closed polygon (the last point joined to the first), then
  // draws its closed outline. Fewer than 2 points draw nothing.
  void FillPoly(const std::vector<DevicePoint>& points);
  // Elliptic pie slice: filled, then outlined (arc and the two radii).
  void Sector(int x, int y, int startAngle, int endAngle, int xRadius, int yRadius);
  void PieSlice(int x, int y, int startAngle, int endAngle, int radius);
  // Filled rectangle with the fill settings, no outline; corners in any order.
  void Bar(int left, int top, int right, int bottom);

  // ---- Images ----
  // Bytes of the image of a rectangle (corners inclusive) in the current
  // colour mode: height x planes x ((width - 1) div 8 + 1) + 6.
  size_t ImageSize(int left, int top, int right, int bottom) const;
  // Reads the rectangle (corners in any order, relative to the viewport,
  // not clipped; dots off the screen read as 0) into image. False, nothing
  // written, when capacity is smaller than ImageSize.
  bool GetImage(int left, int top, int right, int bottom, uint8_t* image, size_t capacity) const;
  // Puts an image with its top left dot at (x, y) in a write mode. Only the
  // image's own dots change (not the padding bits of its last byte); dots
  // outside the clipping area are left out. False (nothing drawn) when the
  // size is too small for what the header announces, or for a mode out of
  // 0-4.
  bool PutImage(int x, int y, const uint8_t* image, size_t size, int mode);

  // ---- Text ----
  void SetPatternSource(PatternSource* source) { patterns_ = source; }
  PatternSource* GetPatternSource() const { return patterns_; }
  void SetTextJustify(int horiz, int vert);  // 0-2 each
  // font 0 only; direction 0-7 is an orientation code applied to each
  // character: 1 quarter turn left, 2 half turn, 3 quarter turn right,
  // 4 mirror left to right, 5 mirror about the main diagonal, 6 mirror top
  // to bottom, 7 mirror about the other diagonal. Under 1 and 5 the text
  // runs upwards, under 3 and 7 downwards, otherwise to the right. size 1-10
  // multiplies the magnification (0 is taken as 1).
  void SetTextStyle(int font, int direction, int size);
  // Character magnification mx/dx across, my/dy down (all at least 1).
  void SetUserCharSize(int mx, int dx, int my, int dy);
  void GetUserCharSize(int& mx, int& dx, int& my, int& dy) const;
  TextSettings GetTextSettings() const { return text_; }
  // Draws a Shift-JIS text. The justification places the text's box (on
  // the screen, after turning): left: x is its first column; centre: its
  // middle (x - width div 2); right: x - width. Top: y is its first row;
  // centre: y - height div 2; bottom: y - height.
  void OutTextXY(int x, int y, std::string_view text);
  // At the current position; a left-justified text running to the right
  // moves it by its width.
  void OutText(std::string_view text);
  // Length along the writing direction and extent across it, in dots.
  int TextWidth(std::string_view text) const;
  int TextHeight(std::string_view text) const;

 private:
  struct CurvePoint {
    int x, y;        // relative to the centre, y downwards
    bool flatRun;    // the curve runs nearer the horizontal here
  };

  void Reset();
  bool Ready() const { return open_ && view_.Valid(); }
  int WritePlanes() const { return colours_ == 8 ? 3 : 4; }
  bool Writes(int plane) const { return (planeMask_ >> plane) & 1; }
  // Absolute screen dot, clipped, write mode applied.
  void Plot(int ax, int ay, int colour, int mode);
  bool InClip(int ax, int ay) const {
    return ax >= clipL_ && ax <= clipR_ && ay >= clipT_ && ay <= clipB_;
  }
  void UpdateClip();
  // Screen coordinate of a viewport coordinate, kept within +-2^30 so that
  // no sum or product below can overflow (such points are far off screen).
  int ScreenX(int x) const { return Clamp30(int64_t(vp_.left) + x); }
  int ScreenY(int y) const { return Clamp30(int64_t(vp_.top) + y); }
  static int Clamp30(int64_t v) { return int(v < -(int64_t(1) << 30) ? -(int64_t(1) << 30) : v > (int64_t(1) << 30) ? (int64_t(1) << 30) : v); }
  // Dots of a line in absolute coordinates (pattern and thickness applied),
  // limited to the clipping area, appended to out.
  void LineDots(int ax1, int ay1, int ax2, int ay2, uint16_t pattern, int thickness, std::vector<DevicePoint>& out) const;
  void DrawDots(std::vector<DevicePoint>& dots);
  // A line within one row, drawn as spans; false when it is not solid.
  bool DrawRowLine(int ax1, int ax2, int ay, uint16_t pattern, int thickness);
  void DrawLineAbs(int ax1, int ay1, int ax2, int ay2);
  // The closed curve of an ellipse about (0, 0), counter-clockwise from 0
  // degrees, each dot once.
  static void EllipseRing(int rx, int ry, std::vector<CurvePoint>& ring);
  // Indices of the arc's first and last dot in the ring; full when the arc
  // is the whole ring.
  static void ArcRange(const std::vector<CurvePoint>& ring, int rx, int ry, int startAngle, int endAngle,
                       size_t& first, size_t& last, bool& full);
  void CurveDots(int cx, int cy, const std::vector<CurvePoint>& ring, size_t first, size_t last, bool full,
                 std::vector<DevicePoint>& out) const;
  // The same dots put straight onto the raster in the write mode, for every
  // mode but exclusive-or (where a dot met twice must flip once).
  void PlotCurve(int cx, int cy, const std::vector<CurvePoint>& ring, size_t first, size_t last, bool full);
  // The ring and arc range of a radius pair and angles, kept from earlier
  // arcs: a formula's brackets draw the same few arcs over and over, and
  // both depend on nothing else.
  struct ArcSpan {
    size_t first = 0, last = 0;
    bool full = false;
    // The box around the arc's dots, relative to the centre.
    int left = 0, right = 0, top = 0, bottom = 0;
  };
  // Whether any dot of the arc about (cx, cy) (absolute), thickened as the
  // line is, lies inside the clipping area.
  bool ArcReachesClip(int cx, int cy, const ArcSpan& span) const;
  const std::vector<CurvePoint>& CachedRing(int rx, int ry);
  ArcSpan CachedArcRange(const std::vector<CurvePoint>& ring, int rx, int ry, int startAngle, int endAngle);
  void DrawEllipseArc(int x, int y, int startAngle, int endAngle, int rx, int ry, bool sector);
  // Fills the polygon given in absolute coordinates with the fill settings.
  void FillPolygonAbs(const std::vector<DevicePoint>& pts);
  void FillSpan(int ay, int axl, int axr, const std::array<uint8_t, 8>& pattern, int colour);
  std::array<uint8_t, 8> CurrentFillPattern() const;
  void DrawTextAbs(int ax, int ay, std::string_view text);
  bool ZeroOutsideDrawn() const;
  // Every plane of a page to colour 0, nothing drawn there any more.
  void ClearWholePage(int page);
  void Touch(int page, int first, int last) { Touch(page, first, last, planeMask_); }
  void Touch(int page, int first, int last, unsigned planes) {
    RowSpan& s = drawn_[size_t(page)];
    if (first < s.first) s.first = first;
    if (last > s.last) s.last = last;
    drawnPlanes_[size_t(page)] |= planes;
  }

  // The page raster drawn on, if it is one. While zeroKnown_ holds and no
  // one else has had a way to write to it since accessesSeen_, its dots are
  // all colour 0 outside the rows noted in drawn_.
  PageRaster* raster_ = nullptr;
  bool zeroKnown_ = false;
  uint64_t accessesSeen_ = 0;
  RasterView view_{};
  std::vector<RowSpan> drawn_;  // one a page
  // A page's planes written since its drawn rows were last none: the
  // others hold no dot.
  std::vector<unsigned> drawnPlanes_;
  int detected_ = kGrNotDetected;
  bool registered_ = false;
  bool open_ = false;
  int driver_ = 0;
  int result_ = kGrOk;
  int colours_ = 16;
  int activePage_ = 0;
  int visualPage_ = 0;
  ViewportSettings vp_{};
  int clipL_ = 0, clipT_ = 0, clipR_ = 0, clipB_ = 0;
  int cpX_ = 0, cpY_ = 0;
  int colour_ = 15;
  LineSettings line_{};
  int writeMode_ = kCopyPut;
  FillSettings fill_{};
  std::array<uint8_t, 8> userPattern_{};
  ArcCoords arc_{};
  TextSettings text_{};
  int mx_ = 1, dx_ = 1, my_ = 1, dy_ = 1;
  PatternSource* patterns_ = nullptr;
  DrawingRecorder* recorder_ = nullptr;
  unsigned planeMask_ = ~0u;
  std::vector<DevicePoint> scratch_;  // dots of the shape being drawn
  std::vector<DevicePoint> curveDots_;  // dots of the arc being drawn
  std::map<std::pair<int, int>, std::vector<CurvePoint>> rings_;
  std::map<std::array<int, 4>, ArcSpan> arcSpans_;
};

}  // namespace vm
