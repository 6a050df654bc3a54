/*
 * Draws figure elements, previews and marks through the view, and computes how the view moves.
 * Line and Label subtract the view origin and flip y but leave the division by the scale to the
 * layers below, while the crosshair divides first and draws on the device directly. Exclusive-or
 * drawing is undone by repeating the call, so a mark must be removed before the view, the scale or
 * smallCross changes.
 */
#include "figure/figure_screen.h"

#include <cmath>
#include <cstdio>

namespace vm {

const char* const FigureScreen::kMenuLabels[kMenuItems] = {"Circ ", "VMX  ", "Box  ", "Line ", "Free ", "Lsty ",
                                                           "Erase", "Parts", "Move ", "Trans", "Coord", "ReadF"};

void FigureScreen::AreaViewport() { drawing_.Device().SetViewport(kLeft, 0, kRight, kBottom, true); }

void FigureScreen::WholeViewport() {
  GraphicsDevice& dev = drawing_.Device();
  dev.SetViewport(0, 0, dev.MaxX(), dev.MaxY(), true);
}

void FigureScreen::Line(int x1, int y1, int x2, int y2, int style, int thickness, int colour, bool xorMode) {
  GraphicsDevice& dev = drawing_.Device();
  dev.SetLineStyle(style, 0xFFFF, thickness);
  dev.SetWriteMode(xorMode ? GraphicsDevice::kXorPut : GraphicsDevice::kCopyPut);
  drawing_.SetColour(colour);
  drawing_.Line(x1 - viewX, 399 + viewY - y1, x2 - viewX, 399 + viewY - y2);
  // Puts back copy mode and a thin solid line, so later device drawing does not inherit
  // exclusive-or or a pattern.
  dev.SetWriteMode(GraphicsDevice::kCopyPut);
  dev.SetLineStyle(GraphicsDevice::kSolidLine, 0xFFFF, 1);
}

void FigureScreen::Label(int x, int y, std::string_view text, int colour, bool xorMode) {
  if (text.empty()) return;
  labels_.DrawLabel(x - viewX, 399 + viewY - y, text, colour, xorMode);
}

void FigureScreen::Element(const Figure& fig, const FigureElement& e, int colour, bool xorMode) {
  if (e.IsLine()) {
    Line(e.x1, e.y1, e.x2, e.y2, e.LineStyle(), e.Thickness(), colour, xorMode);
  } else if (e.IsText() && e.x2 >= 1 && size_t(e.x2) <= fig.texts.size()) {
    Label(e.x1, e.y1, fig.texts[size_t(e.x2) - 1], colour, xorMode);
  }
}

void FigureScreen::AnchorMark(int ax, int ay) {
  if (smallCross) {
    // The first diagonal is split around the centre because the last one runs through it; crossing
    // there twice would cancel that dot in exclusive-or.
    Line(ax - 5, ay - 5, ax - 1, ay - 1, 0, 1, 2, true);
    Line(ax + 1, ay + 1, ax + 5, ay + 5, 0, 1, 2, true);
    Line(ax + 5, ay - 5, ax - 5, ay + 5, 0, 1, 2, true);
    return;
  }
  GraphicsDevice& dev = drawing_.Device();
  const int sx = ScreenX(ax), sy = ScreenY(ay);
  dev.SetLineStyle(GraphicsDevice::kSolidLine, 0xFFFF, 1);
  dev.SetWriteMode(GraphicsDevice::kXorPut);
  drawing_.SetColour(2);
  auto seg = [&dev](int x1, int y1, int x2, int y2) {
    if (x1 <= x2 && y1 <= y2) dev.Line(x1, y1, x2, y2);
  };
  seg(sx, kTop, sx, std::min(sy - 1, kBottom));
  seg(sx, std::max(sy + 1, kTop), sx, kBottom);
  if (sy >= kTop && sy <= kBottom) {
    seg(kLeft, sy, std::min(sx - 1, kRight), sy);
    seg(std::max(sx + 1, kLeft), sy, kRight, sy);
  }
  dev.SetWriteMode(GraphicsDevice::kCopyPut);
}

int ZoomStep(int scale, int x, int y, int& vx, int& vy) {
  auto rnd64 = [](double v) { return int(std::round(v)) * 64; };
  if (scale == 1) {
    // The point lands near the middle: x 700 gives round(61 / 64) * 64 = 64, hence screen column
    // (700 - 64) / 2 = 318.
    vx = rnd64((x - 639.0) / 64);
    vy = rnd64((y + 99.0) / 64);
    return 2;
  }
  if (scale == 2) {
    const int s = 4;
    // At scale 4 the origin starts from a fixed place and moves only until the point is inside the
    // area, so the point need not be centred.
    vx = -512;
    vy = 64;
    while (x - vx <= 1) vx -= 64;
    while (x - vx >= FigureScreen::kRight * s) vx += 64;
    while (399 + vy - y <= 16 * s) vy += 64;
    while (399 + vy - y >= (399 - FigureScreen::kTop) * s) vy -= 64;
    return 4;
  }
  vx = rnd64((x - 319.0) / 64);
  vy = rnd64((y - 199.0) / 64);
  return 1;
}

// The limit is tested before the step, so the origin can pass it: leftwards -960 still moves to
// -1024 and then stops.
void ScrollStep(int key, int& vx, int& vy) {
  switch (key) {
    case 1:
    case 22:
      if (vx >= -999) vx -= 64;
      break;
    case 2:
    case 6:
      if (vx < 1600) vx += 64;
      break;
    case 23:
      if (vy < 1000) vy += 64;
      break;
    case 26:
      if (vy >= -2999) vy -= 64;
      break;
    default:
      break;
  }
}

// One axis moves per call, x first. On the right edge the upper half does not scroll right: at
// scale 1, X 600 scrolls with Y 200 but not with Y 100.
bool EdgeScroll(int s, int x, int y, int& vx, int& vy) {
  const int X = x - vx, Y = 399 + vy - y;
  const int right = FigureScreen::kRight * s, height = (399 - FigureScreen::kTop) * s;
  if (X <= 0 || Y <= 0 || (X >= right && Y >= height / 2)) {
    if (X <= 0) vx -= 64;
    else if (X >= right) vx += 64;
    else vy += 64;
    return true;
  }
  if (Y >= height) {
    vy -= 64;
    return true;
  }
  return false;
}

std::string FigureStatusText(int ax, int ay, int px, int py) {
  const double dx = px - ax, dy = py - ay;
  const double dist = std::sqrt((dy + 1e-20) * (dy + 1e-20) + (dx + 1e-20) * (dx + 1e-20));
  double angle = 0;
  if (dx == 0 && dy > 0) {
    angle = 90;
  } else if (dx == 0 && dy < 0) {
    angle = 270;
  } else if (dx != 0) {
    // atan covers only -90 to 90 degrees, so the quadrant is added: dx -1, dy 1 gives -45 + 180 =
    // 135, and dx 1, dy -1 gives 315.
    angle = std::atan(dy / dx) * 57.29577951;
    if (dx < 0) angle += 180;
    else if (dy < 0) angle += 360;
  }
  char buf[96];
  std::snprintf(buf, sizeof buf, "O(%4d,%3d) P(%4d,%3d) R=%6.1f \x83\xC6=%5.1f\x81\x4B", ax, ay, px, py, dist, angle);
  return buf;
}

void FigureScreen::Status(int ax, int ay, int px, int py) {
  con_.CursorOff();
  con_.CursorTo(30, 25);
  con_.Write(FigureStatusText(ax, ay, px, py));
}

void FigureScreen::MenuBox(int item, int colour) {
  if (item < 1 || item > kMenuItems) return;
  GraphicsDevice& dev = drawing_.Device();
  const ViewportSettings saved = dev.GetViewport();
  WholeViewport();
  dev.SetLineStyle(GraphicsDevice::kSolidLine, 0xFFFF, 1);
  dev.SetWriteMode(GraphicsDevice::kCopyPut);
  drawing_.SetColour(colour);
  // Neighbouring boxes share an edge: item 1 spans y 8 to 40 and item 2 spans 40 to 72, so the box
  // drawn last colours row 40.
  dev.Rectangle(597, 32 * item - 24, 639, 32 * item + 8);
  dev.SetViewport(saved.left, saved.top, saved.right, saved.bottom, saved.clip);
}

void FigureScreen::ShowInput(const std::string& text, int from) {
  con_.CursorTo(from, 1);
  if (from >= 1 && size_t(from - 1) < text.size()) con_.Write(std::string_view(text).substr(size_t(from - 1)));
  con_.EraseEol();
}

}  // namespace vm
