/*
 * Turns one drawing or device macro call into the contents of g.box. LayoutDrawingMacro picks a
 * handler by name, and the handler sets the box's kind, text and size and hangs points, parameters
 * or laid-out texts on its A, B and C links. Errors are not returned but left in the context, so
 * the handlers that evaluate coordinates test ctx.Failed() before they touch the box.
 * ParseLineStyle and ArcExtent are shared helpers that Arc combines to find its height.
 */
#include "layout/drawing_macros.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/drawing.h"
#include "graphics/graphics_device.h"
#include "layout/eval_int.h"
#include "layout/layout_metrics.h"
#include "layout/layout_text.h"
#include "util/scan.h"
#include "util/sjis.h"

namespace vm {

namespace {

constexpr double kPi = 3.14159265358979323846;

// An empty box for an end point or a parameter.
Box* NewPoint(LayoutContext& ctx, int x, int y) {
  // When the pool gives no box, the caller links a null child and the error stays in the context.
  Box* p = ctx.pool.New();
  if (!p) {
    ctx.Fail("Mem.Over.");
    return nullptr;
  }
  p->kind = kBoxSequence;
  p->x = x;
  p->y = y;
  return p;
}

// Whether the arc from a1 counter-clockwise to a2 passes the angle.
bool Passes(int a1, int a2, int angle) {
  // A full turn has to be caught here: the modulo below would reduce a sweep of 360 to 0.
  if ((long long)a2 - a1 >= 360) return true;
  // Both distances are counter-clockwise from a1 and brought into 0..359. For an arc from 300 to
  // 60 the span is 120; angle 0 lies 60 on and is passed, angle 90 lies 150 on and is not.
  const int span = ((a2 - a1) % 360 + 360) % 360;
  const int off = ((angle - a1) % 360 + 360) % 360;
  return off <= span;
}

double SinDeg(int a) { return std::sin(double(a % 360) * kPi / 180.0); }

// ---- Layout of the macros ----

void Diag(LayoutContext& ctx, GroupState& g) {
  Box* b = g.box;
  int count = 0;
  if (!PlainInt(g.Arg(1), &count)) {
    ctx.Fail("in diag()");
    return;
  }
  int style = 0;
  // A missing or non-integer style counts as 0.
  if (!PlainInt(g.Arg(2), &style)) style = 0;
  const int kw = ctx.settings.KW;
  b->kind = kBoxDiag;
  b->SetText(std::to_string(style));
  LayoutText(ctx, g.Arg(3), g.mode, g.size, g.x, g.y, b->B);
  // The count is in half KW steps: with KW 48, a count of 5 gives 120.
  b->width = kw * count / 2;
  b->height = g.H;
  // Only the box moves left by a quarter of KW; its text was laid out at g.x.
  b->x = g.x - kw / 4;
}

void Line(LayoutContext& ctx, GroupState& g) {
  Box* b = g.box;
  const int x1 = EvalInt(ctx, g.Arg(1), 0), y1 = EvalInt(ctx, g.Arg(2), 0);
  const int x2 = EvalInt(ctx, g.Arg(3), 0), y2 = EvalInt(ctx, g.Arg(4), 0);
  if (ctx.Failed()) return;
  b->kind = kBoxLine;
  b->SetText(LineStyleText(g.Arg(5)));
  b->A = NewPoint(ctx, g.x + x1, g.y + y1);
  b->C = NewPoint(ctx, g.x + x2, g.y + y2);
  // The box spans both end points inclusively: y1 = 10 and y2 = 4 give y = g.y + 4 and height 7.
  b->y = g.y + std::min(y1, y2);
  b->height = std::abs(y2 - y1) + 1;
  b->width = 0;
}

void Arc(LayoutContext& ctx, GroupState& g) {
  Box* b = g.box;
  const int cx = EvalInt(ctx, g.Arg(1), 0), cy = EvalInt(ctx, g.Arg(2), 0);
  const int a1 = EvalInt(ctx, g.Arg(3), 0);
  // An empty end angle repeats the start angle, and an empty ry below repeats rx, which makes a
  // circle. The start angle and rx must therefore be evaluated first.
  const int a2 = EvalInt(ctx, g.Arg(4), a1);
  const int rx = EvalInt(ctx, g.Arg(5), 0);
  const int ry = EvalInt(ctx, g.Arg(6), rx);
  if (ctx.Failed()) return;
  const std::string style = LineStyleText(g.Arg(7));
  int top = 0, bottom = 0;
  ArcExtent(a1, a2, ry, ParseLineStyle(style).sector, top, bottom);
  b->kind = kBoxArc;
  b->SetText(style);
  // top counts from the centre, negative upwards. Angles 0 to 90 with ry 50 give top -50 and
  // bottom 0, so the box starts 50 above the centre and is 51 high.
  b->y = g.y + cy + top;
  b->height = bottom - top + 1;
  b->width = 0;
  b->A = NewPoint(ctx, a1, a2);
  // The centre is kept relative to the box, whose y already includes top; -top leads back down to
  // the centre.
  b->B = NewPoint(ctx, cx, -top);
  b->C = NewPoint(ctx, rx, ry);
}

void Poly(LayoutContext& ctx, GroupState& g) {
  Box* b = g.box;
  const PointChain chain =
      PointChainFromList(g.t, g.m, g.y, g.x, [&ctx](std::string_view t) { return EvalInt(ctx, t, 3000); });
  // A list that gives no polygon leaves g.box as it was.
  if (ctx.Failed() || !chain.polygon) return;
  b->kind = kBoxPoly;
  b->SetText(CutSJ(chain.text, Box::kTextMax));
  b->height = chain.height;
  b->width = 0;
  // slot is the link to fill next: first the box's A, then each point's C, which keeps the points
  // in list order.
  Box** slot = &b->A;
  for (const DevicePoint& p : chain.points) {
    Box* point = NewPoint(ctx, p.x, p.y);
    // The points linked so far stay in the chain; NewPoint has already set the error.
    if (!point) return;
    *slot = point;
    slot = &point->C;
  }
}

void Figure(LayoutContext& ctx, GroupState& g) {
  Box* b = g.box;
  const std::string file = g.Arg(1);
  // These defaults also apply when an argument's formula cannot be evaluated, not just when it is
  // empty.
  const int sx = EvalInt(ctx, g.Arg(2), 100), sy = EvalInt(ctx, g.Arg(3), 80);
  const int w = EvalInt(ctx, g.Arg(4), 400), h = EvalInt(ctx, g.Arg(5), 240);
  if (ctx.Failed()) return;
  b->kind = kBoxFigure;
  b->SetText(CutSJ(file, Box::kTextMax));
  b->width = w;
  b->height = h;
  b->A = NewPoint(ctx, sx, sy);
  b->C = NewPoint(ctx, w, h);
}

void Leader(LayoutContext& ctx, GroupState& g) {
  Box* b = g.box;
  int count = 0;
  // The width counts half double-byte advances: an advance of 40 and a count of 21 give 420.
  // Without a plain integer it is PW.
  const int width =
      PlainInt(g.Arg(1), &count) ? DoubleByteAdvance(g.size, ctx.settings) * count / 2 : ctx.settings.PW;
  const std::string style = g.Arg(2);
  LayoutText(ctx, g.Arg(3), g.mode, g.size, g.x, g.y, b->A);
  LayoutText(ctx, g.Arg(4), g.mode, g.size, g.x, g.y, b->C);
  if (ctx.Failed()) return;
  const int right = g.x + width;
  // The right text was laid out at g.x and is moved so that it ends at right: with width 400 and a
  // text 60 wide it shifts by 340.
  ShiftTree(b->C, right - WidthOf(b->C) - g.x, 0);
  b->width = width;
  const int start = g.x + WidthOf(b->A), end = right - WidthOf(b->C);
  // An empty style is not a plain integer either, so it takes the polygon path.
  if (PlainInt(style)) {
    b->kind = kBoxLeader;
    b->SetText(LineStyleText(style));
    b->height = g.H;
    return;
  }
  // A polygon fills the gap between the two texts.
  b->kind = kBoxSequence;
  b->ClearText();
  // A missing text counts as g.y on both sides, so with neither text the polygon has height 0.
  const int top = std::min(b->A ? Top(b->A) : g.y, b->C ? Top(b->C) : g.y);
  const int bottom = std::max(b->A ? Bottom(b->A) : g.y, b->C ? Bottom(b->C) : g.y);
  const int gap = end - start, h = bottom - top;
  // The corners are relative to start and top. A gap of 200, height 40 and style "X" give
  // "poly(0,0,200,0,200,40,0,40,04PX)".
  const std::string poly = "poly(0,0," + std::to_string(gap) + ",0," + std::to_string(gap) + "," +
                           std::to_string(h) + ",0," + std::to_string(h) + ",04P" + style + ")";
  LayoutText(ctx, poly, g.mode, g.size, start, top, b->B);
}

void Marked(LayoutContext& ctx, GroupState& g, bool index) {
  Box* b = g.box;
  b->kind = index ? kBoxIndex : kBoxContents;
  b->SetText(index ? "index" : "contents");
  const std::string text = g.Arg(1);
  LayoutText(ctx, text, g.mode, g.size, g.x, g.y, b->B);
  if (ctx.Failed()) return;
  b->width = WidthOf(b->B);
  // A layout made only to calculate a value must not enter marks. The collector gets the argument
  // as written, not the laid-out box.
  if (ctx.marks && !ctx.calculating) {
    if (index)
      ctx.marks->Index(text, g.Arg(2));
    else
      ctx.marks->Contents(text);
  }
}

void PrnCtrl(GroupState& g) {
  Box* b = g.box;
  b->kind = kBoxPrnCtrl;
  b->SetText(DecodeCodes(g.Inside()));
  b->width = 0;
}

}  // namespace

// Upper-casing matters to ParseLineStyle, which looks for capital "A" and "S" only.
std::string LineStyleText(std::string_view style) { return CutSJ(UpperSJ(style), LineStyle::kTextMax); }

LineStyle ParseLineStyle(std::string_view text) {
  LineStyle s;
  // Thickness and pattern are read by position, the marks below anywhere in the text. "31A>" gives
  // three dots, dotted, with an arrowhead at the end.
  if (!text.empty() && text[0] == '3') s.thickness = 3;
  if (text.size() >= 2) {
    switch (text[1]) {
      case '1': s.deviceStyle = GraphicsDevice::kDottedLine; break;
      case '2': s.deviceStyle = GraphicsDevice::kCenterLine; break;
      case '3': s.deviceStyle = GraphicsDevice::kDashedLine; break;
      case '4':
        s.deviceStyle = GraphicsDevice::kUserBitLine;
        s.pattern = LineStyle::kThreeOnFiveOff;
        break;
      default: break;
    }
  }
  // Arrowhead marks alone draw the heads without the line; a style that
  // also gives a thickness or pattern ("3A", "31AA") draws both.
  const bool onlyHeads = !text.empty() && text.find_first_not_of('A') == std::string_view::npos;
  // The parser does not know the shape, so line and arc fields are both filled: "A>" sets
  // headAtEnd as well as arcHeadAtEnd.
  s.headAtStart = text.find("AA") != std::string_view::npos;
  s.headAtEnd = text.find('A') != std::string_view::npos;
  s.shaft = !onlyHeads;
  s.arcHeadAtEnd = text.find("A>") != std::string_view::npos;
  s.arcHeadAtStart = text.find("<A") != std::string_view::npos;
  s.sector = text.find('S') != std::string_view::npos;
  return s;
}

void ArcExtent(int a1, int a2, int ry, bool sector, int& top, int& bottom) {
  const double s1 = SinDeg(a1), s2 = SinDeg(a2);
  // Without the peak in between, the higher end point decides. Angles 30 to 60 with ry 100 give
  // top -87 and bottom -50; a sector stretches bottom to 0.
  top = Passes(a1, a2, 90) ? -ry : -RoundHalfAway(ry * std::max(s1, s2));
  bottom = Passes(a1, a2, 270) ? ry : RoundHalfAway(ry * std::max(-s1, -s2));
  if (sector) {
    top = std::min(top, 0);
    bottom = std::max(bottom, 0);
  }
  // A negative ry can turn the two around, and the height bottom - top + 1 needs them in order.
  if (bottom < top) std::swap(top, bottom);
}

// True means that the name was recognised, not that the layout succeeded; the caller finds errors
// in ctx.
bool LayoutDrawingMacro(LayoutContext& ctx, GroupState& g) {
  const std::string_view name = g.Name();
  if (name == "diag") {
    Diag(ctx, g);
  } else if (name == "line") {
    Line(ctx, g);
  } else if (name == "arc") {
    Arc(ctx, g);
  } else if (name == "poly") {
    Poly(ctx, g);
  } else if (name == "figure") {
    Figure(ctx, g);
  } else if (name == "linec") {
    Leader(ctx, g);
  } else if (name == "contents") {
    Marked(ctx, g, false);
  } else if (name == "index") {
    Marked(ctx, g, true);
  } else if (name == "PrnCtrl") {
    PrnCtrl(g);
  } else if (name == "data") {
    g.box->kind = kBoxSequence;
    g.box->ClearText();
    g.box->width = 0;
  } else {
    return false;
  }
  return true;
}

}  // namespace vm
