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
// LineOutput is the reading loop's LineSink for a print job: it lays each
// text line out, breaks the page when it is full (through the page
// composer), draws, prints and advances the vertical position.
#pragma once
#include <string>
#include <string_view>

#include "config/settings.h"
#include "format/box.h"
#include "format/draw_tree.h"
#include "format/format_state.h"
#include "format/layout_context.h"
#include "format/line_strips.h"
#include "format/line_sink.h"
#include "format/print_job_state.h"
#include "format/printer_text.h"
#include "format/screen_device.h"
#include "platform/console.h"
#include "platform/printer_port.h"

namespace vm {

class PageComposer;
class PrintPipeline;

class LineOutput : public LineSink {
 public:
  LineOutput(PageSettings& settings, FormatterState& state, JobState& job, LayoutContext& layout,
             ScreenDevice& screen, GlyphPainter& painter, Console& console);

  void SetComposer(PageComposer* composer) { composer_ = composer; }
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

  // --- LineSink -----------------------------------------------------------
  void BeginJob() override;
  void PrinterStart() override;
  void PrinterReset() override;
  void PrinterProportional() override;
  void OutputLine(std::string_view text, const RowInfo& row) override;
  void OutputRuleRow(bool printBand) override;
  void ShowProgress() override;
  void NewPage() override;
  void FeedPaper(int dots) override;
  void StopDialogue() override;

  // A head or foot line: laid out, drawn and printed as any line, never
  // stretched, never part of a rule block, never an answer.
  void OutputPageLine(std::string_view text);

  // Prepares and lays out a line at screen row y (its top), applies the
  // strut, the answer wrap, the rule-block stretch or the line-end scaling,
  // and draws it when asked. Null when nothing is laid out: the stop flag
  // is set, or the line failed (the error text then says why).
  Box* FormatLine(std::string_view text, int y, bool draw, bool stretch, bool ruleRow);
  // Frees a line that FormatLine made.
  void FreeLine(Box*& root);
  // Draws a laid-out tree (at its place) on the strips it needs.
  void DrawLine(Box* root, bool ruleRow);
  // Prints a drawn line: half the gap, the bands and the printer text of
  // the collected list, the other half of the gap.
  void PrintLine(const Box* root, int gap, bool ruleRow);
  // A paper feed of the page composition (sent for pages in the job's range
  // while printing); the screen position advances by the same.
  void PaperFeed(int dots, bool advanceScreen = true);

  // The raster row of a screen position in dots.
  int RasterRow(int y) const { return y / job_.scale + ScreenDevice::kViewportTop; }
  // Dots of screen a job can fill before the next screen.
  int ScreenDots() const { return ScreenDevice::kJobRows * job_.scale; }

  PrinterTextList& Texts() { return texts_; }
  GlyphPainter& Painter() { return painter_; }
  int LineSize() const { return lineSize_; }
  // The largest line height the last OutputLine measured (tests).
  int LastHeight() const { return lastHeight_; }

 private:
  void OutputLineImpl(std::string_view text, bool ruleRow, bool topRule, bool stretch);
  // Hands a laid-out line to the print threads when nothing but the printer
  // sees it; false when it is to be drawn and printed here.
  bool HandOver(const Box* tree, std::string_view text, bool ruleRow);
  void TakePipelineFailure();
  DrawContext MakeDrawContext(const Box* root, double stretch);
  int LineRight(const Box* root) const;
  // LayOutLine is FormatLine without drawing and with the stretch and the
  // move to its row only noted; SettleLine applies them.
  Box* LayOutLine(std::string_view text, int y, bool stretch, bool ruleRow);
  void SettleLine(Box* root);
  // How far right the line (with its rules in a rule block) reaches.
  int Reach(const Box* root, bool ruleRow) const;
  bool ThreeStrips(int reach) const { return vm::ThreeStrips(s_, job_.printing, reach); }
  StripLine StripOf(const Box* root) const;
  void DrawRowRules(const Box* root, bool topRule, int reach);
  void DrawHorizontalRules(int y, int reach);
  // Runs draw(shift, colour) once per strip with the page selected.
  template <typename F>
  void ForEachRuleStrip(int reach, F draw);
  void CheckPort();
  bool PrintingPage() const;
  // Clears both pages below raster row `row` (as far as anything was drawn).
  void ClearBelow(int row);
  // Top and Bottom of the line laid out last, without walking it again.
  int TopOf(const Box* root) const;
  int BottomOf(const Box* root) const;
  void MoveLine(Box* root, int dx, int dy);

  PageSettings& s_;
  FormatterState& st_;
  JobState& job_;
  LayoutContext& ctx_;
  ScreenDevice& screen_;
  GlyphPainter& painter_;
  Console& console_;
  PageComposer* composer_ = nullptr;
  PrinterPort* port_ = nullptr;
  PrintPipeline* pipeline_ = nullptr;
  bool handingOver_ = false;  // this job's lines may go to the print threads
  DrawExtension* drawExtension_ = nullptr;
  PrinterTextList texts_;
  PrintPainter printPainter_;
  const Box* extentRoot_ = nullptr;
  const Box* pendingRoot_ = nullptr;  // the line whose stretch and move wait
  double pendingScale_ = 1.0;
  int pendingDy_ = 0;
  int extentTop_ = 0, extentBottom_ = 0;
  int lineSize_ = 4;
  int lineMode_ = kModeMath;
  double lineStretch_ = 1.0;
  int lastHeight_ = 0;
};

// Multiplies every x position and width of the tree by factor (rounded);
// the parameter children of arcs and figures stay.
void ScaleTreeX(Box* root, double factor);

}  // namespace vm
