// Line output: one laid-out line made visible. Every line is drawn on the
// graphics screen, which doubles as the printer's raster; what is not plain
// printer text (formulas, rules, frames, symbols) goes to the printer as
// bit-image bands of those rows, and the printer-font characters, drawn in
// a colour the printed plane does not hold, go as printer text between the
// bands.
//
// A line wider than one raster row is drawn in strips: at its place on
// page 0 (dots 0-639), 584 dots to the left on page 1 (dots 584-1223) and,
// on paper wider than 1168 dots, once more 1168 dots to the left after the
// page-1 drawing has moved into page 0's second plane. The printed strips
// overlap by 28 columns.
//
// LineOutput lays each text line out (MeasureLine), and puts it on the page
// where the page flow (page_flow.h) lets it go: draws, prints and advances
// the vertical position (PutLine).
#pragma once
#include <string>
#include <string_view>

#include "config/settings.h"
#include "draw/draw_tree.h"
#include "format/line_strips.h"
#include "format/print_job_state.h"
#include "format/printer_text.h"
#include "format/screen_device.h"
#include "layout/box.h"
#include "layout/format_state.h"
#include "layout/layout_context.h"
#include "platform/console.h"
#include "platform/printer_port.h"

namespace vm {

class PrintPipeline;

// A laid-out line as a value: its tree at its row, with the strut, the
// answer wrap, the rule cells and the stretch applied, and its extent. The
// tree stays the line output's (FreeLine gives it back).
struct LaidLine {
  Box* root = nullptr;
  int top = 0, bottom = 0;  // the extent, screen dots
  int mode = kModeMath;     // the mode and SizeCode it was laid out in
  int size = 4;
  double stretch = 1.0;     // the line-end scaling applied (drawing spreads text by it)
  int left = 1;             // the line's left edge, where its layout began (scaled with the line)

  explicit operator bool() const { return root != nullptr; }
  int Height() const { return bottom - top; }
  // The right end, measured from the left edge: a root box of an operator
  // sits at the operator, not at the start of the line.
  int Right() const { return root ? left + root->width : 0; }
};

class LineOutput {
 public:
  LineOutput(PageSettings& settings, FormatterState& state, JobState& job, LayoutContext& layout,
             ScreenDevice& screen, GlyphPainter& painter, Console& console);

  // The printer bytes go here while the job prints (null: nothing printed).
  // With print threads, lines that only print are drawn and printed there
  // and everything reaches the port in document order.
  void SetPort(PrinterPort* port);
  PrinterPort* Port() const { return port_; }
  void SetPipeline(PrintPipeline* pipeline) { pipeline_ = pipeline; }
  // Waits until every line handed to the print threads is printed; a line
  // that failed there sets the error text as if it had failed here.
  void FinishLines();
  void SetDrawExtension(DrawExtension* extension) { drawExtension_ = extension; }
  // Where the shapes of printed lines go (the vector PDF), set before
  // SetPort; null: the lines print as dots only.
  void SetDrawingSink(DrawingSink* sink) { drawingSink_ = sink; }

  // What the reading loop asks of a job's output (through the page flow).
  void BeginJob();
  void PrinterStart();
  void PrinterReset();
  void PrinterProportional();
  void StopDialogue();

  // A line of the page at the screen row where it goes: laid out (with the
  // error in the line when it failed: then empty), for the page flow to
  // decide on the page break before it.
  LaidLine MeasureLine(std::string_view text, bool stretch, bool ruleRow);
  // Puts a measured line on the page: laid out again where it goes after a
  // break (or when it is collected), else moved there; drawn and printed,
  // or handed to the print threads; the vertical position advanced. The
  // line is freed.
  void PutLine(LaidLine& line, std::string_view text, bool ruleRow, bool topRule, bool stretch, bool broke);
  // An empty row of a rule block: its horizontal rule row drawn, and
  // printed as a band of its own when printBand.
  void PutRuleRow(bool printBand);

  // Prepares and lays out a line at screen row y (its top), applies the
  // strut, the answer wrap, the rule-block stretch or the line-end scaling,
  // and draws it when asked. Empty when nothing is laid out: the stop flag
  // is set, or the line failed (the error text then says why).
  LaidLine FormatLine(std::string_view text, int y, bool draw, bool stretch, bool ruleRow);
  // Frees a line that FormatLine made.
  void FreeLine(LaidLine& line);
  // Draws a laid-out line (at its place) on the strips it needs.
  void DrawLine(const LaidLine& line, bool ruleRow);
  // Prints a drawn line: half the gap, the bands and the printer text of
  // the collected list, the other half of the gap.
  void PrintLine(const LaidLine& line, int gap, bool ruleRow);
  // A paper feed of the page composition (sent for pages in the job's range
  // while printing); the screen position advances by the same.
  void PaperFeed(int dots, bool advanceScreen = true);

  // The raster row of a screen position in dots.
  int RasterRow(int y) const { return y / job_.scale + ScreenDevice::kViewportTop; }
  // Dots of screen a job can fill before the next screen.
  int ScreenDots() const { return ScreenDevice::kJobRows * job_.scale; }

  PrinterTextList& Texts() { return texts_; }
  GlyphPainter& Painter() { return painter_; }

 private:
  // Whether the line prints on paper as laid out now (a line that a print
  // thread could take).
  bool PrintsAsItStands(const LaidLine& line, bool ruleRow) const;
  // Hands a laid-out line to the print threads when nothing but the printer
  // sees it; false when it is to be drawn and printed here.
  // Hands the line to the print threads (its tree with it: line.root
  // becomes null); false when this thread prints it.
  bool HandOver(LaidLine& line, std::string_view text, bool ruleRow);
  void TakePipelineFailure();
  DrawContext MakeDrawContext(const LaidLine& line);
  // FormatLine without drawing.
  LaidLine LayOutLine(std::string_view text, int y, bool stretch, bool ruleRow);
  // How far right a line reaching `right` (with its rules in a rule block)
  // reaches.
  int Reach(int right, bool ruleRow) const;
  bool ThreeStrips(int reach) const { return vm::ThreeStrips(s_, job_.printing, reach); }
  StripLine StripOf(const LaidLine& line) const;
  void DrawRowRules(const LaidLine& line, bool topRule, int reach);
  void DrawHorizontalRules(int y, int reach);
  // Runs draw(shift, colour) once per strip with the page selected.
  template <typename F>
  void ForEachRuleStrip(int reach, F draw);
  void CheckPort();
  // Hands the shapes of a line about to print to the drawing sink, in
  // the order of the printer bytes.
  void SendDrawing(LineDrawing&& drawing);
  // A screen someone looks at shows what a recording job kept off its
  // raster: draw() runs again with the shapes going to the raster.
  template <typename F>
  void ShowOnScreen(F draw);
  bool PrintingPage() const;
  // Clears both pages below raster row `row` (as far as anything was drawn).
  void ClearBelow(int row);
  // Moves a line down by dy (its extent with it).
  void MoveLine(LaidLine& line, int dy);

  PageSettings& s_;
  FormatterState& st_;
  JobState& job_;
  LayoutContext& ctx_;
  ScreenDevice& screen_;
  GlyphPainter& painter_;
  Console& console_;
  PrinterPort* port_ = nullptr;
  PrintPipeline* pipeline_ = nullptr;
  bool handingOver_ = false;  // this job's lines may go to the print threads
  DrawExtension* drawExtension_ = nullptr;
  DrawingSink* drawingSink_ = nullptr;
  PrinterTextList texts_;
  PrintPainter printPainter_;
};

}  // namespace vm
