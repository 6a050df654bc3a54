// The page flow: the reading loop's LineSink for a print job. It asks the
// line output to lay each line out, asks the page composer whether the
// page breaks before it (or the screen is full), lets the composer put the
// foot and the head of a break on the page through itself, and then has
// the line output put the line where it goes. The line output and the page
// composer know nothing of each other.
#pragma once
#include <string_view>

#include "config/settings.h"
#include "format/line_output.h"
#include "format/line_sink.h"
#include "format/page_composer.h"
#include "layout/format_state.h"

namespace vm {

class PageFlow : public LineSink, public PageLines {
 public:
  PageFlow(const PageSettings& settings, FormatterState& state, LineOutput& output, PageComposer& composer)
      : s_(settings), st_(state), out_(output), composer_(composer) {}

  // --- LineSink -----------------------------------------------------------
  void BeginJob() override;
  void PrinterStart() override { out_.PrinterStart(); }
  void PrinterReset() override { out_.PrinterReset(); }
  void PrinterProportional() override { out_.PrinterProportional(); }
  void ShowProgress() override;
  void OutputLine(std::string_view text, const RowInfo& row) override;
  void OutputRuleRow(bool printBand) override;
  void NewPage() override { composer_.NewPage(*this); }
  void FeedPaper(int dots) override;
  void StopDialogue() override { out_.StopDialogue(); }

  // --- PageLines: the page composer's heads, feet and feeds ---------------
  void PageLine(std::string_view text) override { Line(text, false, false, false); }
  void PageFeed(int dots, bool advanceScreen) override { out_.PaperFeed(dots, advanceScreen); }
  void FinishLines() override { out_.FinishLines(); }
  PrinterPort* Port() const override { return out_.Port(); }

 private:
  void Line(std::string_view text, bool ruleRow, bool topRule, bool stretch);

  const PageSettings& s_;
  FormatterState& st_;
  LineOutput& out_;
  PageComposer& composer_;
};

}  // namespace vm
