/*
 * Draws lines, shapes and images on a GraphicsDevice, with DeviceX and S turning the caller's
 * coordinates into device ones. StartGraphicsDevice opens the device and Start then reads its
 * colours and sets the drawing state, so they run in that order. Shapes are worked out either
 * before scaling, as in Arrowhead, or in device units, as in BracketArc; one method must not mix
 * the two. PointChainFromList stands apart: it turns a text list into points without touching a
 * device.
 */
#include "graphics/drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "util/brackets.h"
#include "util/little_endian.h"

namespace vm {

namespace {

constexpr uint8_t kFillTable[Drawing::kFillPatterns][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // 0
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // 1
    {0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00},  // 2
    {0x10, 0x20, 0x40, 0x80, 0x01, 0x02, 0x04, 0x08},  // 3
    {0x30, 0x60, 0xC0, 0x81, 0x03, 0x06, 0x0C, 0x18},  // 4
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // 5
    {0x81, 0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03},  // 6
    {0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08, 0x08},  // 7
    {0x90, 0x60, 0x60, 0x90, 0x09, 0x06, 0x06, 0x09},  // 8
    {0x00, 0xC1, 0x22, 0x1C, 0x00, 0x00, 0x00, 0x00},  // 9
    {0x00, 0x04, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00},  // 10
    {0x00, 0x00, 0x44, 0x00, 0x00, 0x00, 0x11, 0x00},  // 11
    {0x00, 0x44, 0x00, 0x11, 0x00, 0x44, 0x00, 0x11},  // 12
    {0x00, 0x55, 0x00, 0xAA, 0x00, 0x55, 0x00, 0xAA},  // 13
    {0x01, 0x01, 0x02, 0x04, 0x04, 0x04, 0x02, 0x01},  // 14
};

// Built once, on the first call, and kept for the life of the program, so the references
// FillPattern hands out stay valid.
const std::array<std::array<uint8_t, 8>, Drawing::kFillPatterns>& FillTable() {
  static const auto table = [] {
    std::array<std::array<uint8_t, 8>, Drawing::kFillPatterns> t{};
    for (int i = 0; i < Drawing::kFillPatterns; ++i) std::copy(kFillTable[i], kFillTable[i] + 8, t[size_t(i)].begin());
    return t;
  }();
  return table;
}

// Keeps coordinates within +-2^29, so that a coordinate plus a radius never
// overflows (such points lie far off the screen anyway).
int Sat(int64_t v) {
  constexpr int64_t kLimit = int64_t(1) << 29;
  return int(v < -kLimit ? -kLimit : v > kLimit ? kLimit : v);
}

// Rounded to the nearest integer, halves away from zero.
int Rnd(double v) {
  constexpr double kLimit = double(int64_t(1) << 29);
  return int(std::lround(v < -kLimit ? -kLimit : v > kLimit ? kLimit : v));
}


// Doubles as the end mark: a missing y takes this value, and a coordinate at or above it ends the
// chain.
constexpr int kEmptyNumber = 3000;
constexpr int kMaxChainPoints = 1000;
constexpr size_t kChainTextBytes = 12;

}  // namespace

// Reads the arguments in pairs, x at odd and y at even places, until one ends the list, then moves
// the chain so that its smallest y lies on baseLine. With y values 10 and 30 and baseLine 100 the
// points get 100 and 120, and the height is 20. x is only shifted by headX.
PointChain PointChainFromList(std::string_view text, int pos, int baseLine, int headX, const PointNumber& number) {
  PointChain chain;
  for (int k = 1; int(chain.points.size()) < kMaxChainPoints; k += 2) {
    const std::string xText = GetArg(text, pos, k);
    // Stored before the tests, so that text ends up holding the start of the last x argument
    // looked at, even one that gave no point; it is empty when the list simply ran out.
    chain.text = xText.substr(0, kChainTextBytes);
    if (xText.empty()) break;
    const std::string yText = GetArg(text, pos, k + 1);
    const int x = number(xText);
    const int y = yText.empty() ? kEmptyNumber : number(yText);
    if (x >= kEmptyNumber || y >= kEmptyNumber) break;
    chain.points.push_back(DevicePoint{Sat(int64_t(x) + headX), y});
  }
  if (!chain.points.empty()) {
    int lo = chain.points.front().y, hi = lo;
    for (const DevicePoint& p : chain.points) lo = std::min(lo, p.y), hi = std::max(hi, p.y);
    for (DevicePoint& p : chain.points) p.y = Sat(int64_t(p.y) + baseLine - lo);
    chain.height = Sat(int64_t(hi) - lo);
    chain.polygon = true;
  }
  return chain;
}

Drawing::Drawing(GraphicsDevice& device) : device_(device) {}

// ---- Start ----

int Drawing::StartGraphicsDevice(Console& console, int colours) {
  const int driver = device_.DetectGraph();
  if (driver == GraphicsDevice::kPc98) {
    const int r = device_.RegisterBuiltinDriver(driver);
    if (r < 0) {
      console.Write("PC98");
      console.Write(": ");
      console.Write(GraphicsDevice::ErrorText(r));
      console.Write("\r\n");
      return 1;
    }
  }
  const int r = device_.Open(driver < 0 ? GraphicsDevice::kDetect : driver, colours);
  if (r != GraphicsDevice::kGrOk) {
    console.Write("Graphics init error: ");
    console.Write(GraphicsDevice::ErrorText(r));
    console.Write("\r\n");
    return 1;
  }
  return 0;
}

void Drawing::Start() {
  loadBuffer_.fill(0);
  writeMode_ = GraphicsDevice::kOrPut;
  highestColour_ = device_.MaxColour();
  currentColour_ = defaultColour_ = highestColour_;
  device_.SetColour(highestColour_);
  colourMode_ = device_.Colours();
}

// ---- State ----

bool Drawing::SetScale(int scale) {
  if (scale != 1 && scale != 2 && scale != 4) return false;
  scale_ = scale;
  return true;
}

void Drawing::SetWriteMode(int mode) {
  if (mode >= GraphicsDevice::kCopyPut && mode <= GraphicsDevice::kNotPut) writeMode_ = mode;
}

void Drawing::SetColour(int colour) {
  device_.SetColour(colour);
  currentColour_ = colour;
}

// ---- Scaled primitives ----

void Drawing::Line(int x1, int y1, int x2, int y2) { device_.Line(DeviceX(x1), S(y1), DeviceX(x2), S(y2)); }
void Drawing::MoveTo(int x, int y) { device_.MoveTo(DeviceX(x), S(y)); }
void Drawing::LineTo(int x, int y) { device_.LineTo(DeviceX(x), S(y)); }
void Drawing::LineRel(int dx, int dy) { device_.LineRel(S(dx), S(dy)); }
void Drawing::Rectangle(int x1, int y1, int x2, int y2) { device_.Rectangle(DeviceX(x1), S(y1), DeviceX(x2), S(y2)); }
void Drawing::Bar(int x1, int y1, int x2, int y2) { device_.Bar(DeviceX(x1), S(y1), DeviceX(x2), S(y2)); }

void Drawing::Ellipse(int x, int y, int startAngle, int endAngle, int xRadius, int yRadius) {
  device_.Ellipse(DeviceX(x), S(y), startAngle, endAngle, S(xRadius), S(yRadius));
}

void Drawing::Sector(int x, int y, int startAngle, int endAngle, int xRadius, int yRadius) {
  device_.Sector(DeviceX(x), S(y), startAngle, endAngle, S(xRadius), S(yRadius));
}

// ---- Composite shapes ----

void Drawing::BracketArc(int x1, int y1, int x2, int y2) {
  x1 = DeviceX(x1), y1 = S(y1), x2 = DeviceX(x2), y2 = S(y2);
  if (x1 == x2 || y1 == y2) return;
  const double dx = double(x2) - x1, dy = double(y2) - y1;
  // The circle through both points with its centre level with (x1, y1),
  // and the angle the arc spans at that centre.
  const int r = Rnd((dy * dy + dx * dx) / (2 * std::fabs(dx)));
  // Twice the angle between the chord and the vertical, in degrees. For dx = 10 and dy = 30, r is
  // 1000 / 20 = 50, atan(1/3) is 18.43 degrees and u becomes 36.
  const int u = int(std::fabs(std::atan(dx / (double(y1) - y2))) * 360 / M_PI);
  if (x1 < x2) {
    device_.Arc(Sat(int64_t(x1) + r), y1, 180 - u, 180 + u, r);
  } else {
    // The centre now lies to the left and the arc crosses angle 0, so it is drawn as two pieces
    // that meet at (x1, y1).
    device_.Arc(Sat(int64_t(x1) - r), y1, 0, u, r);
    device_.Arc(Sat(int64_t(x1) - r), y1, 360 - u, 360, r);
  }
}

void Drawing::RoundedBox(int x1, int y1, int x2, int y2, int r, bool thick) {
  x1 = Sat(DeviceX(x1)), y1 = Sat(S(y1)), x2 = Sat(DeviceX(x2)), y2 = Sat(S(y2)), r = Sat(S(r));
  auto side = [&]() {
    if (thick) device_.SetLineStyle(GraphicsDevice::kSolidLine, 0xFF, GraphicsDevice::kThickWidth);
  };
  side();
  // Clockwise from the left side: the lines stop r short of the corners and quarter arcs close the
  // gaps. Angles count counterclockwise from the right, so 90 to 180 is the top left.
  device_.Line(x1, y1 + r, x1, y2 - r);
  device_.Arc(x1 + r, y1 + r, 90, 180, r);
  side();
  device_.Line(x1 + r, y1, x2 - r, y1);
  device_.Arc(x2 - r, y1 + r, 0, 90, r);
  side();
  device_.Line(x2, y1 + r, x2, y2 - r);
  device_.Arc(x2 - r, y2 - r, 270, 360, r);
  side();
  device_.Line(x1 + r, y2, x2 - r, y2);
  device_.Arc(x1 + r, y2 - r, 180, 270, r);
}

void Drawing::Arrowhead(int x1, int y1, int x2, int y2, int thickness, int length) {
  const double dx = double(x2) - x1, dy = double(y2) - y1;
  const double len = std::sqrt(dx * dx + dy * dy);
  if (len < 0.1) return;
  const double ux = dx / len, uy = dy / len;
  const double c = std::cos(0.3), s = std::sin(0.3), f = length;
  // The direction turned by 0.3 radians, about 17 degrees, to either side and measured back from
  // the tip at (x2, y2). From (0, 0) to (100, 0) with length 10 the barbs end at (90, 3) and (90,
  // -3).
  const int ax = Sat(int64_t(x2) - Rnd(f * (c * ux + s * uy))), ay = Sat(int64_t(y2) - Rnd(f * (c * uy - s * ux)));
  const int bx = Sat(int64_t(x2) - Rnd(f * (c * ux - s * uy))), by = Sat(int64_t(y2) - Rnd(f * (c * uy + s * ux)));
  // This style stays set on the device; a caller that needs its own must set it again.
  device_.SetLineStyle(GraphicsDevice::kSolidLine, 0xFFFF,
                       thickness == GraphicsDevice::kThickWidth ? GraphicsDevice::kThickWidth
                                                                : GraphicsDevice::kNormWidth);
  Line(x2, y2, ax, ay);
  Line(x2, y2, bx, by);
}

const std::array<uint8_t, 8>& Drawing::FillPattern(int number) {
  if (number < 0 || number >= kFillPatterns) number = 0;
  return FillTable()[size_t(number)];
}

void Drawing::SetFillStyle(int pattern, int colour) { device_.SetFillPattern(FillPattern(pattern).data(), colour); }

void Drawing::FillPolygon(const std::vector<DevicePoint>& points) {
  if (points.size() < 2) return;
  std::vector<DevicePoint> scaled;
  scaled.reserve(points.size());
  for (const DevicePoint& p : points) scaled.push_back(DevicePoint{DeviceX(p.x), S(p.y)});
  device_.FillPoly(scaled);
}

// The last point is not joined to the first; for a closed figure the list has to repeat it.
void Drawing::Outline(const std::vector<DevicePoint>& points) {
  if (points.empty()) return;
  MoveTo(points[0].x, points[0].y);
  for (size_t i = 1; i < points.size(); ++i) LineTo(points[i].x, points[i].y);
}

// ---- Images and screen ----

void Drawing::PutImage(int x, int y, uint8_t* image, size_t capacity, int mode) {
  // Clipping at the top and right is done inside the caller's buffer, so afterwards a clipped
  // image holds just the part that was kept.
  if (image == nullptr || capacity < 4) return;
  x = DeviceX(x), y = S(y);
  const ViewportSettings vp = device_.GetViewport();
  if (y >= vp.Height() || x >= vp.Width()) return;
  int w = ReadLe16(image) + 1, h = ReadLe16(image + 2) + 1;
  const int planes = colourMode_ == 8 ? 3 : 4;
  int c = (w - 1) / 8 + 1;
  // The header is not taken at its word: an image whose size would run past the buffer is left
  // undrawn.
  if (capacity < 4 + size_t(h) * planes * c) return;
  auto closeImage = [&]() {
    // Works from the current h and c, so it must be called after these are updated.
    const size_t end = 4 + size_t(h) * planes * c;
    if (end + 2 <= capacity) image[end] = image[end + 1] = 0;
  };
  if (y < 0) {
    if (y + h <= 0) return;
    const int drop = -y;
    std::memmove(image + 4, image + 4 + size_t(drop) * planes * c, size_t(h - drop) * planes * c);
    h -= drop;
    WriteLe16(image + 2, uint16_t(h - 1));
    closeImage();
    y = 0;
  }
  if (x + w > vp.Width()) {
    const int w2 = vp.Width() - x;
    const int c2 = (w2 - 1) / 8 + 1;
    // Keeps the dots left of the edge in the last byte: w2 = 10 gives 2 bytes and the mask 0xC0,
    // two dots.
    const uint8_t lastMask = uint8_t(0xFF << (7 - ((w2 - 1) & 7)));
    // Rows are packed front to back to the narrower width; the target never runs past its source,
    // so no row is overwritten before it is moved.
    for (int k = 0; k < h * planes; ++k) {
      uint8_t* dst = image + 4 + size_t(k) * c2;
      std::memmove(dst, image + 4 + size_t(k) * c, size_t(c2));
      dst[c2 - 1] &= lastMask;
    }
    w = w2, c = c2;
    WriteLe16(image, uint16_t(w - 1));
    closeImage();
  }
  device_.PutImage(x, y, image, 4 + size_t(h) * planes * c, mode);
}

bool Drawing::OfferGlyph(int x, int y, int w, int h, const std::shared_ptr<const GlyphOutline>& outline,
                         int rotation) {
  if (!outline || !device_.Recorder() || scale_ != 1 || w <= 0 || h <= 0 || rotation < 0 || rotation > 7) return false;
  const ViewportSettings vp = device_.GetViewport();
  DrawShape s;
  s.kind = DrawShape::Kind::kGlyph;
  // Made absolute by adding the viewport's corner; y needs no S, because a scale other than 1 was
  // refused above.
  s.points = {DevicePoint{Sat(int64_t(vp.left) + DeviceX(x)), Sat(int64_t(vp.top) + y)}};
  s.width = w;
  s.height = h;
  s.rotation = rotation;
  s.glyph = outline;
  // In the drawing colour (the device's), as its image would be.
  return device_.Offer(s);
}

void Drawing::ClearScreen() {
  // Widened first, because ClearViewport clears just the current viewport, which stays the full
  // screen afterwards.
  device_.SetViewport(0, 0, device_.MaxX(), device_.MaxY(), true);
  device_.ClearViewport();
}

void Drawing::PageFrame(bool flag) {
  // Saved here and put back at the end, so the frame leaves the device's style and colour as they
  // were; currentColour_ is not touched.
  const LineSettings line = device_.GetLineSettings();
  const int colour = device_.GetColour();
  const ViewportSettings vp = device_.GetViewport();
  device_.SetLineStyle(GraphicsDevice::kSolidLine, 0xFFFF, GraphicsDevice::kNormWidth);
  device_.SetColour(flag ? 1 : 2);
  device_.Rectangle(0, 0, vp.Width() - 1, vp.Height() - 1);
  device_.SetColour(colour);
  device_.SetLineStyle(line.style, line.pattern, line.thickness);
}

}  // namespace vm
