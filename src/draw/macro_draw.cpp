#include "draw/macro_draw.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/drawing.h"
#include "graphics/graphics_device.h"
#include "layout/drawing_macros.h"
#include "layout/eval_int.h"
#include "layout/layout_text.h"
#include "util/scan.h"
#include "util/sjis.h"

namespace vm {

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- Drawing ----

class StyleScope {
 public:
  StyleScope(Drawing& d, const LineStyle& s) : d_(d) {
    d_.Device().SetLineStyle(s.deviceStyle, s.pattern, s.thickness);
  }
  ~StyleScope() { d_.Device().SetLineStyle(GraphicsDevice::kSolidLine, 0xFFFF, GraphicsDevice::kNormWidth); }

 private:
  Drawing& d_;
};

void DrawLine(DrawContext& dc, const Box& b) {
  if (!b.A || !b.C) return;
  const LineStyle s = ParseLineStyle(b.Text());
  Drawing& d = dc.drawing;
  const int x1 = b.A->x, y1 = b.A->y, x2 = b.C->x, y2 = b.C->y;
  StyleScope scope(d, s);
  if (s.shaft) d.Line(x1, y1, x2, y2);
  if (s.headAtEnd) d.Arrowhead(x1, y1, x2, y2, s.thickness, kArrowLength);
  if (s.headAtStart) d.Arrowhead(x2, y2, x1, y1, s.thickness, kArrowLength);
}

// An arrowhead at the point of angle a of an ellipse, pointing along the
// curve: forwards (counter-clockwise) or backwards.
void ArcHead(Drawing& d, int cx, int cy, int rx, int ry, int a, bool forwards, int thickness) {
  const double t = double(a % 360) * kPi / 180.0;
  const int tipX = cx + RoundHalfAway(rx * std::cos(t)), tipY = cy - RoundHalfAway(ry * std::sin(t));
  // Direction of travel on the screen (y downwards) for growing angles.
  double dx = -rx * std::sin(t), dy = -ry * std::cos(t);
  if (!forwards) dx = -dx, dy = -dy;
  const double len = std::sqrt(dx * dx + dy * dy);
  if (len < 1e-9) return;
  const int tailX = tipX - RoundHalfAway(100 * dx / len), tailY = tipY - RoundHalfAway(100 * dy / len);
  d.Arrowhead(tailX, tailY, tipX, tipY, thickness, kArrowLength);
}

void DrawArc(DrawContext& dc, const Box& b) {
  if (!b.A || !b.B || !b.C) return;
  const LineStyle s = ParseLineStyle(b.Text());
  Drawing& d = dc.drawing;
  const int a1 = b.A->x, a2 = b.A->y;
  const int cx = b.x + b.B->x, cy = b.y + b.B->y;
  const int rx = b.C->x, ry = b.C->y;
  StyleScope scope(d, s);
  if (s.sector) {
    d.Device().SetFillStyle(GraphicsDevice::kSolidFill, d.CurrentColour());
    d.Sector(cx, cy, a1, a2, rx, ry);
  } else {
    d.Ellipse(cx, cy, a1, a2, rx, ry);
  }
  if (s.arcHeadAtEnd) ArcHead(d, cx, cy, rx, ry, a2, true, s.thickness);
  if (s.arcHeadAtStart) ArcHead(d, cx, cy, rx, ry, a1, false, s.thickness);
}

// The polygon's text: leading digits are a fill pattern (0-14) and "P"
// fills the polygon with it (its outline drawn around); without "P" the
// points are joined by lines, not closed.
void DrawPoly(DrawContext& dc, const Box& b) {
  std::vector<DevicePoint> points;
  for (const Box* p = b.A; p && points.size() < 4096; p = p->C) points.push_back({p->x, p->y});
  Drawing& d = dc.drawing;
  const std::string_view text = b.Text();
  int pattern = 0;
  size_t i = 0;
  while (i < text.size() && i < 2 && text[i] >= '0' && text[i] <= '9') pattern = pattern * 10 + (text[i++] - '0');
  const bool fill = UpperSJ(text).find('P') != std::string::npos;
  d.Device().SetLineStyle(GraphicsDevice::kSolidLine, 0xFFFF, GraphicsDevice::kNormWidth);
  if (fill) {
    d.SetFillStyle(pattern, d.CurrentColour());
    d.FillPolygon(points);
  } else {
    d.Outline(points);
  }
}

void DrawLeader(DrawContext& dc, int mode, int size, const Box& b) {
  DrawTree(dc, mode, size, b.A);
  DrawTree(dc, mode, size, b.C);
  // From the end of the left text to the start of the right one. A box's
  // x is not always its left edge (an operator's box stands at its glyph),
  // so both ends come from the widths: the left text starts at the box's
  // x, the right one ends at the box's end.
  const int start = b.x + WidthOf(b.A);
  const int end = b.x + b.width - WidthOf(b.C);
  if (end <= start) return;
  const LineStyle s = ParseLineStyle(b.Text());
  StyleScope scope(dc.drawing, s);
  const int y = b.y + b.height / 2;
  dc.drawing.Line(start, y, end, y);
}

void DrawDiag(DrawContext& dc, int mode, int size, const Box& b) {
  int style = 0;
  PlainInt(b.Text(), &style);
  Drawing& d = dc.drawing;
  const bool thick = style >= 4 && style <= 6;
  const int kind = thick ? style - 3 : style;
  if (kind >= 1 && kind <= 3) {
    d.Device().SetLineStyle(GraphicsDevice::kSolidLine, 0xFFFF,
                            thick ? GraphicsDevice::kThickWidth : GraphicsDevice::kNormWidth);
    // Corner to corner of the box: its left and right edge, its first and
    // last row.
    const int x1 = b.x, y1 = b.y, x2 = b.x + b.width, y2 = b.y + std::max(b.height - 1, 0);
    if (kind & 1) d.Line(x1, y1, x2, y2);
    if (kind & 2) d.Line(x1, y2, x2, y1);
    d.Device().SetLineStyle(GraphicsDevice::kSolidLine, 0xFFFF, GraphicsDevice::kNormWidth);
  }
  DrawTree(dc, mode, size, b.B);
}

void DrawFigure(DrawContext& dc, int mode, int size, const Box& b) {
  Drawing& d = dc.drawing;
  if (!dc.printing && b.width > 0 && b.height > 0) {
    d.Device().SetLineStyle(GraphicsDevice::kDottedLine, 0xFFFF, GraphicsDevice::kNormWidth);
    d.Rectangle(b.x, b.y, b.x + b.width - 1, b.y + b.height - 1);
    d.Device().SetLineStyle(GraphicsDevice::kSolidLine, 0xFFFF, GraphicsDevice::kNormWidth);
  }
  if (dc.extension) dc.extension->DrawBox(dc, mode, size, b);
}

}  // namespace

void DrawMacroBox(DrawContext& dc, int mode, int size, const Box& b) {
  switch (b.kind) {
    case kBoxDiag: DrawDiag(dc, mode, size, b); break;
    case kBoxLine: DrawLine(dc, b); break;
    case kBoxArc: DrawArc(dc, b); break;
    case kBoxPoly: DrawPoly(dc, b); break;
    case kBoxLeader: DrawLeader(dc, mode, size, b); break;
    case kBoxFigure: DrawFigure(dc, mode, size, b); break;
    case kBoxPrnCtrl:  // its bytes go to the printer with the printer text
    default: break;
  }
}

}  // namespace vm
