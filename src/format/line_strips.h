// One laid-out line on a screen raster and out to the printer: the strips a
// wide line is drawn in, and the bands and printer text of the drawn rows.
// The formatter's own screen does this for every line it shows; print
// threads do it on screens of their own for lines that only print.
#pragma once
#include "config/settings.h"
#include "draw/draw_tree.h"
#include "format/printer_text.h"
#include "format/screen_device.h"
#include "layout/box.h"
#include "layout/rule_pattern.h"
#include "platform/printer_port.h"
#include "printer/bands.h"

namespace vm {

// Where the strips of a wide line lie (dots of the line).
struct StripGeometry {
  static constexpr int kPage1Shift = 584;   // page 1 starts this far right
  static constexpr int kThirdShift = 1168;  // the third strip, on wide paper
  static constexpr int kPage1From = 611;    // a line wider than this is drawn on page 1 too
  static constexpr int kImageMax = 630;     // up to this width one page prints alone
  static constexpr int kWidePaper = 1168;   // wider paper prints in three strips
  // The printed strips, in raster columns: page 0 up to column 611, then
  // from column 28 (line dot 612) of page 0's second plane or page 1, up to
  // column 639 of page 1.
  static constexpr int kFirstRight = 611;
  static constexpr int kNextLeft = 28;
  static constexpr int kLastRight = 639;
};

// While a job prints, the printer-font characters reach the paper as
// printer text and never as dots (their colour is outside the printed
// plane), so drawing them on the screen raster is left out: it is most of
// the drawing of a page. Everything else goes to the painter as it is.
class PrintPainter : public GlyphPainter {
 public:
  PrintPainter(GlyphPainter& inner, Drawing& drawing) : inner_(inner), drawing_(drawing) {}
  void SetTextColour(int colour) { textColour_ = colour; }
  bool DrawGlyph(std::string_view name, int sizeCode, int x, int y, int rotation, int& width, int& height,
                 std::string& errorText) override {
    return inner_.DrawGlyph(name, sizeCode, x, y, rotation, width, height, errorText);
  }
  bool GlyphSize(std::string_view name, int sizeCode, int& width, int& height, std::string& errorText) override {
    return inner_.GlyphSize(name, sizeCode, width, height, errorText);
  }
  void DrawText(int x, int y, std::string_view text, int sizeCode, int rotation) override;

 private:
  GlyphPainter& inner_;
  Drawing& drawing_;
  int textColour_ = 11;
};

// A laid-out line as the strips see it.
struct StripLine {
  int mode = 0;  // 0 math, 1 text, 2 English
  int size = 4;
  int top = 0;     // its extent in screen dots
  int bottom = 0;
  int scale = 1;   // the drawing scale of the job
  bool printing = false;
};

// The raster row of a screen position in dots.
inline int StripRasterRow(int y, int scale) { return y / scale + ScreenDevice::kViewportTop; }

inline int LineRightOf(const Box* root) { return root ? root->x + root->width : 0; }

// A line reaching `reach` dots is printed in three strips.
inline bool ThreeStrips(const PageSettings& s, bool printing, int reach) {
  return printing && s.PW > StripGeometry::kWidePaper && reach >= StripGeometry::kWidePaper;
}

// The line style of a rule of a rule block.
void RuleLineStyle(GraphicsDevice& dev, RuleStyle style);

// The vertical rules of a rule-block row from top to bottom (printer dots),
// `shift` dots to the left of their columns; a double rule has its second
// line `step` dots to the right. The solid single style is left set.
void DrawVerticalRules(Drawing& d, const RulePattern& p, int kw, int shift, int top, int bottom, int step);

// While it lasts (when `on`), drawing writes only the plane the bands of a
// drawn line are taken from, the red one: for a line drawn for the printer
// alone, on a screen nobody looks at and with nothing drawn that reads the
// raster back (a figure). The bands read page 0's green plane too, but
// only for the middle strip of wide paper, which DrawStrips copies there
// from page 1's red plane over whatever the green plane held.
class PrinterPlanesOnly {
 public:
  PrinterPlanesOnly(GraphicsDevice& dev, bool on) : dev_(dev), saved_(dev.PlaneMask()) {
    if (on) dev_.SetPlaneMask(1u << PlaneOfCode(kPlaneCodeRed));
  }
  ~PrinterPlanesOnly() { dev_.SetPlaneMask(saved_); }
  PrinterPlanesOnly(const PrinterPlanesOnly&) = delete;
  PrinterPlanesOnly& operator=(const PrinterPlanesOnly&) = delete;

 private:
  GraphicsDevice& dev_;
  unsigned saved_;
};

// Draws the tree on page 0 and, when it is wide (or a rule-block row), on
// page 1 and in page 0's second plane as its strips need; page 0 is active
// afterwards. The strips are drawn with the drawing's x origin moved, so
// the tree itself never moves.
void DrawStrips(ScreenDevice& screen, DrawContext& dc, const Box* root, const StripLine& line, bool ruleRow,
                const PageSettings& s, int reach);

// Prints raster rows r0..r1 of a line wider than one page as bands of its
// strips: three (page 0, page 0's second plane, page 1) when threeStrips,
// else two (page 0, page 1).
void PrintStripBands(PrinterPort& port, ScreenDevice& screen, int r0, int r1, bool threeStrips, PrnFamily family);

// Prints raster rows of screen dots first..last as bands of the strips the
// line needs.
void PrintStripRows(PrinterPort& port, ScreenDevice& screen, const PageSettings& s, const StripLine& line, int first,
                    int last, int reach, bool ruleRow);

// The shapes a recording screen kept of a line whose raster rows from the
// line's top to its bottom are printed (ruleRow and reach as for the
// strips), taken from its recorder.
LineDrawing TakeLineDrawing(ScreenDevice& screen, const PageSettings& s, const StripLine& line, int reach,
                            bool ruleRow);
// The columns of a line the strips print: one page, two or three strips.
int PrintedColumns(bool oneImage, bool threeStrips);

// The drawing context of a line of a job: answers as the job shows them,
// the preview's reduction, the line's stretch, the 8-colour screen's
// colours. A printing job draws through the print painter (which leaves
// out what has the printer-font text colour), a preview through `plain`.
DrawContext LineDrawContext(Drawing& drawing, PrintPainter& printPainter, GlyphPainter& plain, const PageSettings& s,
                            std::string& errorText, const StripLine& line, bool answers, double stretch);

// The printer text of a line (its items on rows top..bottom, sorted) as a
// job prints it.
void CollectLineText(const Box* root, const PageSettings& s, const StripLine& line, bool answers, bool twoPass,
                     PrinterTextList& texts);

// Prints a drawn line: half the gap, the bands between the rows of printer
// text and the text itself (in two passes under "!Alt2P"), the other half
// of the gap.
void PrintDrawnLine(PrinterPort& port, ScreenDevice& screen, const PrinterTextList& texts, const PageSettings& s,
                    bool twoPass, const StripLine& line, int reach, int gap, bool ruleRow);

}  // namespace vm
