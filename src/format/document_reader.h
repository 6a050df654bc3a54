// The formatter's reading of a document: taking line after line, applying
// command lines to the formatter state, catching the state up to a line in
// the middle of a document, and the reading loop of a print job.
#pragma once
#include <string>
#include <string_view>

#include "config/prn_family.h"
#include "config/settings.h"
#include "format/line_sink.h"
#include "layout/document_lines.h"
#include "layout/format_state.h"
#include "platform/console.h"

namespace vm {

struct FormatRangeRequest {
  int firstLine = 1;       // the block to format (clamped to the document)
  int lastLine = 0;
  int firstPage = -2000;   // the job's page range; the loop ends after lastPage
  int lastPage = 2000;
  bool printing = false;   // output goes to the printer
};

class DocumentReader {
 public:
  DocumentReader(const DocumentLines& doc, PageSettings& settings, FormatterState& state)
      : doc_(doc), settings_(settings), st_(state) {}

  // The reading loop of a print job over req's block. Ends at the end of the
  // block, on an error text, when the page counter passes the last page, or
  // on ESC ("User Stop"). A non-empty error text is shown in reverse red at
  // the end. Returns true when it ended without an error text.
  bool FormatRange(const FormatRangeRequest& req, LineSink& sink, Console& console);

  // current := next; next := the following line of the range, or empty with
  // the end flag set.
  void NextLine();

  // Brings the modes to what they are at line n: from line 1 (after
  // restoring the saved settings) when n lies before the known position,
  // otherwise from there; then the rule block around n.
  void CatchUp(int n);

  // Forget the known position, so the next CatchUp scans from line 1.
  void ResetCatchUp() { st_.catchUpLine = FormatterState::kCatchUpUnknown; }

  // One line as the loop handles it (the current line): command, blank,
  // empty or text.
  void HandleCurrentLine(LineSink& sink);

  // A command line's effect (both command groups). line is the whole line
  // (the brace form is accepted).
  void ApplyCommand(std::string_view line, LineSink& sink);

  // The "!FMT" proportional words: "Prop-" off, else "Prop" on with the
  // offset after "Prop+".
  void ApplyProportional(std::string_view line);

 private:
  // A warning on the current line, when the state has somewhere to send it.
  void Warn(std::string_view message);
  void OutputText(std::string_view text, LineSink& sink);
  void OutputEmptyRuleRow(LineSink& sink);
  void ResetModes();
  void FindRuleBlock(int n);

  const DocumentLines& doc_;
  PageSettings& settings_;
  FormatterState& st_;
  bool printing_ = false;
};

// The printer reset sent at the end of a range: ESC "@" for VP, ESC "c" "1"
// for PR and NM, nothing for the screen.
std::string_view PrinterResetBytes(PrnFamily family);

}  // namespace vm
