// What a print job run from the command line says on standard error, one
// line each, in the form compilers use so that editors can jump to it:
//
//   FILE:LINE: warning: unknown command line, skipped: "!Foobar"
//   FILE:LINE: warning: unbalanced brackets: '(' at column 5 is not closed: "sqrt(x"
//   FILE:LINE: error: 数値かセル名の誤り (division by zero) in "calc(1/0)"
//
// FILE is the document's host path as the user typed it; the offending
// line is quoted whole (the screen's error text is cut to 32 bytes). A
// warning that repeats on the same line (a second copy) is said once.
#pragma once
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "layout/format_state.h"

namespace vm {

// A document line as a report quotes it: in double quotes, UTF-8, with the
// bytes that would steer a terminal shown instead of sent (util/visible_text.h).
std::string QuoteLine(std::string_view sjis);
// The same without the quotes: a message of the formatter as a report shows it.
std::string ReportText(std::string_view sjis);

class JobReport : public JobDiagnostics {
 public:
  JobReport(std::string file, std::FILE* out) : file_(std::move(file)), out_(out) {}

  void Warning(int lineNo, std::string_view message, std::string_view line) override;

  // The line that reports the error a job ended with (no line end).
  // lastLine: the line the job reached; detail: a longer reason (a printer
  // that failed), may be empty.
  std::string ErrorLine(const FormatterState& state, int lastLine, std::string_view detail) const;

  int Warnings() const { return static_cast<int>(said_.size()); }

 private:
  std::string file_;
  std::FILE* out_;
  std::set<std::pair<int, std::string>> said_;
};

}  // namespace vm
