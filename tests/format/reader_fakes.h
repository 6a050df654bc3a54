// A test double for the document reader: a line sink that records what the
// reading loop asks for (and keeps the page state the way the line output
// and page composition do).
#pragma once
#include <string>
#include <vector>

#include "format/line_sink.h"
#include "layout/format_state.h"
#include "platform/console.h"

namespace vm::reader_test {

// Records one event per call, e.g. "line:x+1", "rule:band", "page", "feed:9".
class RecordingSink : public LineSink {
 public:
  explicit RecordingSink(FormatterState& st, int lineHeight = 20) : st_(st), h_(lineHeight) {}

  void BeginJob() override { events.push_back("begin"); }
  void PrinterStart() override { events.push_back("prn-start"); }
  void PrinterReset() override { events.push_back("prn-reset"); }
  void PrinterProportional() override {
    events.push_back(std::string("prop:") + (st_.propMode ? "on" : "off") + ":" + std::to_string(st_.propOffset));
  }
  void OutputLine(std::string_view text, const RowInfo& row) override {
    // The first line begins a page: the vertical position starts beyond any page.
    if (st_.page.vpos > pageHeight) NewPage();
    std::string e = "line:" + std::string(text);
    if (row.ruleBlock) e += row.topRule ? "|top" : "|row";
    if (recordEnglish) e += st_.englishMode ? "|E" : "|M";
    events.push_back(e);
    ++st_.page.linesOnPage;
    st_.page.vpos += h_;
    if (failOn == text) st_.SetError("Bad line");
  }
  void OutputRuleRow(bool printBand) override { events.push_back(printBand ? "rule:band" : "rule:screen"); }
  void NewPage() override {
    events.push_back("page");
    st_.page.linesOnPage = 0;
    st_.page.vpos = 0;
    ++st_.page.pageCounter;
  }
  void FeedPaper(int dots) override { events.push_back("feed:" + std::to_string(dots)); }
  void TableLine(std::string_view line) override { events.push_back("table:" + std::string(line)); }
  void StopDialogue() override {
    events.push_back("stop-dialogue");
    if (console != nullptr) console->ClearHeldKey();  // the dialogue reads the key
    st_.stopRequest = false;
  }

  std::vector<std::string> events;
  std::string failOn = "\x01";  // a text that sets the error text
  bool recordEnglish = false;
  int pageHeight = 1000;
  Console* console = nullptr;

 private:
  FormatterState& st_;
  int h_;
};

}  // namespace vm::reader_test
