// The lines a job from the command line writes on standard error.
#include "shell/job_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace vm {
namespace {

TEST(JobReport, LinesAreQuotedSoThatATerminalShowsThemAsTheyAre) {
  struct Case {
    std::string sjis;
    std::string quoted;
  } cases[] = {
      {"x^2+1", "\"x^2+1\""},
      {"\x8a\xbf\x8e\x9a", "\"\xe6\xbc\xa2\xe5\xad\x97\""},  // "漢字"
      {"a\x1b[2Jb\x07", "\"a^[[2Jb^G\""},                  // a terminal's commands stay inert
      {"end\x82", "\"end\\x82\""},                          // a lead byte without its trail
      {"\xa0\xfd", "\"\\xA0\\xFD\""},                       // bytes that are no character
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteLine(c.sjis), c.quoted) << c.quoted;
  EXPECT_EQ(ReportText("a \"b\"\x1b"), "a \"b\"^[");
}

TEST(JobReport, ErrorLineNamesTheLineItsTextAndTheReason) {
  std::FILE* sink = std::tmpfile();
  ASSERT_NE(sink, nullptr);
  JobReport report("docs/a.src", sink);
  FormatterState st;

  st.lineNo = 7;
  st.SetErrorWithNote("\x90\x94\x92\x6c", "division by zero");  // "数値"
  st.SetErrorInLine("calc(1/0) and a long rest that the 32-byte error text cannot hold");
  EXPECT_EQ(report.ErrorLine(st, 9, ""),
            "docs/a.src:7: error: \xe6\x95\xb0\xe5\x80\xa4 (division by zero) in "
            "\"calc(1/0) and a long rest that the 32-byte error text cannot hold\"");

  // A reason belongs to its own message only.
  FormatterState other;
  other.lineNo = 3;
  other.SetErrorWithNote("first", "division by zero");
  other.SetError("second");
  other.SetErrorInLine("y");
  EXPECT_EQ(report.ErrorLine(other, 3, ""), "docs/a.src:3: error: second in \"y\"");

  // An error of no line: where the job stood, and the printer's detail.
  FormatterState printer;
  printer.SetError("Printer error");
  EXPECT_EQ(report.ErrorLine(printer, 12, "no space left"),
            "docs/a.src:12: error: the print job failed: Printer error (no space left)");
  printer.SetError("Print command failed (exit 3)");
  EXPECT_EQ(report.ErrorLine(printer, 1, "exit 3"),
            "docs/a.src:1: error: the print job failed: Print command failed (exit 3)");

  // Warnings: one line each, a repeat on the same line said once.
  report.Warning(4, "unknown command line, skipped", "!Foobar");
  report.Warning(4, "unknown command line, skipped", "!Foobar");
  report.Warning(5, "unknown command line, skipped", "!Foobar");
  std::rewind(sink);
  char buf[512] = {};
  const size_t n = std::fread(buf, 1, sizeof buf - 1, sink);
  std::fclose(sink);
  EXPECT_EQ(std::string(buf, n),
            "docs/a.src:4: warning: unknown command line, skipped: \"!Foobar\"\n"
            "docs/a.src:5: warning: unknown command line, skipped: \"!Foobar\"\n");
}

}  // namespace
}  // namespace vm
