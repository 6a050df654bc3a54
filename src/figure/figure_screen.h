// The figure editor's screen: the drawing area with its view (scroll
// origin and drawing scale), the menu column, the input line and the
// status row, and the drawing of figure elements, previews and the anchor
// mark on the graphics screen.
//
//   input line     text row 1 (at most 80 bytes)
//   drawing area   screen dots x 0..593, y 18..399
//   menu           text column 76, item i on text row 2 i; its box spans
//                  x 597..639, y 32 i - 24 .. 32 i + 8
//   status row     text row 25: the file name from column 1, the
//                  coordinates from column 30
//
// A figure point (x, y) lies at screen ((x - view x) div s, (399 + view y
// - y) div s) for the drawing scale s; the drawing layer does the division.
#pragma once
#include <string>
#include <string_view>

#include "figure/figure_labels.h"
#include "figure/figure_model.h"
#include "graphics/drawing.h"
#include "platform/console.h"

namespace vm {

struct FigureFrame {
  int x = 100, y = 80, width = 400, height = 240;
};

class FigureScreen {
 public:
  static constexpr int kLeft = 0;
  static constexpr int kTop = 18;
  static constexpr int kRight = 593;
  static constexpr int kBottom = 399;
  static constexpr int kMenuItems = 12;
  static constexpr int kMenuColumn = 76;
  static constexpr int kPreviewColour = 14;
  // The menu labels, item 1 first.
  static const char* const kMenuLabels[kMenuItems];

  FigureScreen(Console& con, Drawing& drawing, LabelImager& labels) : con_(con), drawing_(drawing), labels_(labels) {}

  Console& Con() { return con_; }
  Drawing& Draw() { return drawing_; }
  LabelImager& Labels() { return labels_; }
  int Scale() const { return drawing_.Scale(); }

  // The view origin (multiples of 64), the flags of the grid and of the
  // anchor mark, the highlighted menu item, the frame of the figure call.
  int viewX = 0, viewY = 0;
  bool grid = true;
  bool smallCross = true;
  int highlighted = 5;
  FigureFrame frame;

  // Screen dot of a figure point, and the figure point of a screen dot.
  int ScreenX(int x) const { return (x - viewX) / Scale(); }
  int ScreenY(int y) const { return (399 + viewY - y) / Scale(); }
  int FigureX(int sx) const { return sx * Scale() + viewX; }
  int FigureY(int sy) const { return 399 + viewY - sy * Scale(); }

  // The viewport of the drawing area's columns (whole height), or the
  // whole screen.
  void AreaViewport();
  void WholeViewport();

  // A line between figure points in a line style (0-3), thickness (1, 3)
  // and colour, in exclusive-or or drawn over.
  void Line(int x1, int y1, int x2, int y2, int style, int thickness, int colour, bool xorMode);
  // A label text at a figure point.
  void Label(int x, int y, std::string_view text, int colour, bool xorMode);
  // A line element in its own style, or a text element with its text.
  void Element(const Figure& fig, const FigureElement& e, int colour, bool xorMode);
  // The anchor mark in exclusive-or, colour 2: a small cross or a
  // crosshair over the drawing area (the anchor's own dot left out).
  void AnchorMark(int ax, int ay);
  // The coordinate status at column 30 of row 25.
  void Status(int ax, int ay, int px, int py);
  // A menu item's box in a colour.
  void MenuBox(int item, int colour);
  // The input line: text from column `from` on (1-based byte), the rest of
  // row 1 erased.
  void ShowInput(const std::string& text, int from = 1);

 private:
  Console& con_;
  Drawing& drawing_;
  LabelImager& labels_;
};

// The view's moves, for a point (x, y) and the view origin (vx, vy):
//   ZoomStep     TAB: scale 1 -> 2 -> 4 -> 1 with the view the point needs;
//                returns the new scale
//   ScrollStep   one step of the scroll keys ^A ^V (left), ^B ^F (right),
//                ^W (up), ^Z (down), each within its limit
//   EdgeScroll   the step when the point touches an edge of the drawing
//                area; false when it does not
int ZoomStep(int scale, int x, int y, int& vx, int& vy);
void ScrollStep(int key, int& vx, int& vy);
bool EdgeScroll(int scale, int x, int y, int& vx, int& vy);

// "O(ax,ay) P(px,py) R=dist θ=angle゜": anchor and point in 4 and 3
// columns, the distance in 6 columns and the angle (0 to 360,
// counter-clockwise from the right) in 5, each with one decimal.
std::string FigureStatusText(int ax, int ay, int px, int py);

}  // namespace vm
