#include "format/page_flow.h"

#include <string>

#include "format/line_kind.h"

namespace vm {

void PageFlow::BeginJob() {
  out_.BeginJob();
  composer_.BeginPass();
}

void PageFlow::ShowProgress() {
  // A page that a break left waiting begins before the first line that
  // puts something on it, so that the line sees the page's position.
  if (!composer_.Pending()) return;
  const std::string& line = st_.current;
  bool outputs = false;
  switch (ClassifyLine(line)) {
    case LineKind::kText:
    case LineKind::kBlank: outputs = true; break;
    case LineKind::kEmpty: outputs = st_.ruleMode; break;
    case LineKind::kCommand:
      outputs = IsCommandLine("!Feed", line) || IsCommandLine("!Kei", line) || IsCommandLine("!KeiEnd", line);
      break;
  }
  if (outputs) composer_.EnsurePage(*this);
}

void PageFlow::FeedPaper(int dots) {
  if (st_.stopFlag) return;
  if (st_.page.vpos != PageState::kNoPage) composer_.EnsurePage(*this);
  out_.PaperFeed(dots);
}

void PageFlow::OutputLine(std::string_view text, const RowInfo& row) {
  Line(text, row.ruleBlock && !st_.page.breakInProgress, row.topRule, true);
}

void PageFlow::Line(std::string_view text, bool ruleRow, bool topRule, bool stretch) {
  // Measure first: the page may have to break before the line. Laid out
  // where it goes unless the page breaks, so that it need not be moved.
  LaidLine line = out_.MeasureLine(text, stretch, ruleRow);
  if (!line) return;
  const int h = line.Height();
  bool broke = false;
  if (!st_.page.breakInProgress) {
    if (composer_.Pending()) {
      composer_.EnsurePage(*this);
      broke = true;
    }
    if (composer_.PageFull(h)) {
      composer_.NewPage(*this);
      composer_.EnsurePage(*this);
      broke = true;
    }
  }
  if (!broke && st_.page.screenRow + h + s_.LI > out_.ScreenDots()) composer_.NextScreen();
  out_.PutLine(line, text, ruleRow, topRule, stretch, broke);
}

void PageFlow::OutputRuleRow(bool printBand) {
  if (st_.stopFlag || st_.HasError()) return;
  // A rule block at the very start begins the first page before its rule.
  if (st_.page.vpos == PageState::kNoPage) composer_.NewPage(*this);
  composer_.EnsurePage(*this);
  if (st_.page.screenRow + 2 + s_.LI > out_.ScreenDots()) composer_.NextScreen();
  out_.PutRuleRow(printBand);
}

}  // namespace vm
