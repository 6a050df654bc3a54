// What the reading loop hands its lines to: the line output, the page
// composition and the printer. The reader decides what happens and in which
// order; a LineSink does it. The print job's implementation (the page flow,
// page_flow.h) draws, breaks pages and sends printer bytes; tests record
// the calls.
#pragma once
#include <string_view>

namespace vm {

// How a text line stands in the document.
struct RowInfo {
  bool ruleBlock = false;  // a row of a rule block: no LI gap, vertical rules over its height
  bool topRule = false;    // rule block: draw the horizontal rule row at its top edge
};

class LineSink {
 public:
  virtual ~LineSink() = default;

  // Start of FormatRange: clear both graphics planes, set the viewport.
  virtual void BeginJob() {}
  // Printing only: the printer's start sequence, right after BeginJob.
  virtual void PrinterStart() {}
  // Printing only: the printer reset at the end of the range (ESC "@" for
  // VP, ESC "c" "1" for PR and NM; see PrinterResetBytes).
  virtual void PrinterReset() {}
  // Printing only: switch the printer's proportional mode to the
  // formatter's (FormatterState::propMode, propOffset).
  virtual void PrinterProportional() {}

  // The progress line, once per document line read.
  virtual void ShowProgress() {}

  // A text line (blank lines arrive as their replacement text), unprepared:
  // the line output prepares, lays out, breaks the page when it is full,
  // prints and advances the vertical position. A failure goes into the
  // formatter's error text.
  virtual void OutputLine(std::string_view text, const RowInfo& row) = 0;

  // An empty row of a rule block: its horizontal rule row is drawn on the
  // screen; printBand says whether it reaches the paper as a band of its own.
  virtual void OutputRuleRow(bool printBand) = 0;

  // "!PageNew" on a page that holds a line: the page break (foot, feed,
  // head). It must leave the page state of the new page: line count 0,
  // vertical position, page counter advanced.
  virtual void NewPage() = 0;

  // Paper feed of dots (> 0) for "!Feed" and "!KeiEnd"; the reader keeps
  // the vertical position itself.
  virtual void FeedPaper(int dots) = 0;

  // A "!Table" line: the table after it is calculated (the cell cache is
  // cleared).
  virtual void TableLine(std::string_view /*line*/) {}

  // Printing only: a key was pressed (stop request); the stop dialogue
  // runs and clears the request.
  virtual void StopDialogue() {}
};

}  // namespace vm
