// The layout of the drawing and device macros: graphics inside a line
// (straight lines, arcs, polygons, included figures, cell diagonals, leader
// lines) and marks that reach outside the page (contents and index entries,
// raw printer bytes). The macro interpreter hands their calls here; their
// boxes are drawn by DrawMacroBox (draw/macro_draw.h).
//
// Boxes made here (positions in printer dots, as every box):
//   diag     kBoxDiag:     B = the text; text = the style digits
//   line     kBoxLine:     A, C = the end points (empty boxes); text = the style
//   arc      kBoxArc:      parameter children, relative to the box: A = angles
//                          (x start, y end), B = the centre's offset from the
//                          box's x and y, C = radii (x, y); text = the style
//   poly     kBoxPoly:     A = the first point, each point's C the next one;
//                          text = the argument that ended the point list
//   linec    kBoxLeader:   A = left text, C = right text, a leader between;
//                          text = the style (kBoxSequence with a polygon in B
//                          when the style is not a plain integer)
//   figure   kBoxFigure:   parameter children: A = window origin (sx, sy),
//                          C = box size (w, h); text = the figure text
//   contents kBoxContents, index kBoxIndex: B = the text
//   PrnCtrl  kBoxPrnCtrl:  text = the decoded bytes
//   data     an empty kBoxSequence box
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "layout/box.h"
#include "layout/layout_context.h"
#include "layout/macros.h"

namespace vm {

// Where the contents and index marks of a collecting print job go. The
// macros hand every mark they lay out to it; the collector decides (from
// the job) whether the line being output is collected.
class MarkCollector {
 public:
  virtual ~MarkCollector() = default;
  virtual void Contents(std::string_view text) = 0;
  virtual void Index(std::string_view term, std::string_view reading) = 0;
};

// A line style text: upper-cased, at most 8 characters. Its first
// character gives the thickness ("3" three dots, else one), its second the
// pattern (0 solid, 1 dotted, 2 centre, 3 dashed, 4 three dots on and five
// off, anything else solid). "A" puts an arrowhead at a line's second end,
// "AA" at both; a style of arrowheads alone ("A", "AA") draws no line. For
// arcs "A>" puts one at the end angle, "<A" at the start angle, and "S"
// fills the sector.
struct LineStyle {
  static constexpr size_t kTextMax = 8;
  static constexpr uint16_t kThreeOnFiveOff = 0xE0E0;

  int thickness = 1;
  int deviceStyle = 0;       // GraphicsDevice::kSolidLine ... kUserBitLine
  uint16_t pattern = 0xFFFF; // the user pattern of deviceStyle kUserBitLine
  bool shaft = true;         // a line draws its shaft
  bool headAtEnd = false;    // line: "A"
  bool headAtStart = false;  // line: "AA"
  bool arcHeadAtEnd = false;    // arc: "A>"
  bool arcHeadAtStart = false;  // arc: "<A"
  bool sector = false;          // arc: "S"
};

// The style text as stored: upper-cased and cut to 8.
std::string LineStyleText(std::string_view style);
LineStyle ParseLineStyle(std::string_view text);

// Arrowheads of lines and arcs are this many dots long.
constexpr int kArrowLength = 16;

// The vertical extent of an arc about its centre (top <= 0 <= bottom is
// not required): top is -ry when the arc passes 90 degrees, else -ry times
// the larger sine of its end angles (rounded); bottom likewise with 270
// degrees; a sector includes the centre.
void ArcExtent(int a1, int a2, int ry, bool sector, int& top, int& bottom);

// Lays out a call of "diag", "line", "arc", "poly", "figure", "linec",
// "contents", "index", "PrnCtrl" or "data" into g.box; false (nothing done)
// for any other name.
bool LayoutDrawingMacro(LayoutContext& ctx, GroupState& g);

}  // namespace vm
