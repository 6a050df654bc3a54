#include "shell/job_report.h"

#include "platform/host_fs.h"
#include "util/visible_text.h"

namespace vm {

std::string QuoteLine(std::string_view sjis) { return "\"" + ReportText(sjis) + "\""; }

std::string ReportText(std::string_view sjis) {
  // Shown while it is Shift-JIS, so that a trail byte is never taken for a
  // control; then UTF-8 for the terminal.
  return hostfs::SjisToUtf8(VisibleSjis(sjis));
}

void JobReport::Warning(int lineNo, std::string_view message, std::string_view line) {
  if (!said_.emplace(lineNo, std::string(message)).second) return;
  const std::string text = VisibleUtf8(file_) + ":" + std::to_string(lineNo) + ": warning: " + std::string(message) +
                           ": " + QuoteLine(line) + "\n";
  std::fputs(text.c_str(), out_);
  std::fflush(out_);
}

std::string JobReport::ErrorLine(const FormatterState& st, int lastLine, std::string_view detail) const {
  const bool ofLine = !st.errorLine.empty() || st.errorLineNo > 0;
  const int lineNo = ofLine ? st.errorLineNo : lastLine;
  std::string out = VisibleUtf8(file_) + ":" + std::to_string(lineNo < 1 ? 1 : lineNo) + ": error: ";
  const std::string message = ofLine ? st.errorMessage : st.errorText;
  if (!ofLine) out += "the print job failed: ";
  out += ReportText(message);
  if (!st.errorNote.empty() && message == st.errorNoteOf) out += " (" + st.errorNote + ")";
  if (ofLine) out += " in " + QuoteLine(st.errorLine);
  // A detail the message already holds is not said twice.
  if (!detail.empty() && out.find(detail) == std::string::npos) out += " (" + VisibleUtf8(std::string(detail)) + ")";
  return out;
}

}  // namespace vm
