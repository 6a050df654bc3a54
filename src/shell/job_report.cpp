#include "shell/job_report.h"

#include "platform/host_fs.h"

namespace vm {
namespace {

void AppendHex(std::string& out, unsigned char c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\x%02X", c);
  out += buf;
}

// Shift-JIS text as UTF-8 for a terminal: control bytes (and, in a quote,
// '"' and the backslash) escaped, a byte without a character shown as \xNN.
void AppendText(std::string& out, std::string_view sjis, bool quoted) {
  for (size_t i = 0; i < sjis.size();) {
    const unsigned char b = static_cast<unsigned char>(sjis[i]);
    if (b < 0x80) {
      if (quoted && (b == '"' || b == '\\')) {
        out += '\\';
        out += static_cast<char>(b);
      } else if (b < 0x20 || b == 0x7F) {
        AppendHex(out, b);
      } else {
        out += static_cast<char>(b);
      }
      ++i;
      continue;
    }
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    const size_t n = lead && i + 1 < sjis.size() ? 2 : 1;
    bool ok = false;
    const std::string ch = hostfs::SjisToUtf8(sjis.substr(i, n), &ok);
    if (ok && !ch.empty()) {
      out += ch;
    } else {
      for (size_t k = 0; k < n; ++k) AppendHex(out, static_cast<unsigned char>(sjis[i + k]));
    }
    i += n;
  }
}

}  // namespace

std::string QuoteLine(std::string_view sjis) {
  std::string out = "\"";
  AppendText(out, sjis, true);
  out += '"';
  return out;
}

std::string ReportText(std::string_view sjis) {
  std::string out;
  AppendText(out, sjis, false);
  return out;
}

void JobReport::Warning(int lineNo, std::string_view message, std::string_view line) {
  if (!said_.emplace(lineNo, std::string(message)).second) return;
  const std::string text = file_ + ":" + std::to_string(lineNo) + ": warning: " + std::string(message) + ": " +
                           QuoteLine(line) + "\n";
  std::fputs(text.c_str(), out_);
  std::fflush(out_);
}

std::string JobReport::ErrorLine(const FormatterState& st, int lastLine, std::string_view detail) const {
  const bool ofLine = !st.errorLine.empty() || st.errorLineNo > 0;
  const int lineNo = ofLine ? st.errorLineNo : lastLine;
  std::string out = file_ + ":" + std::to_string(lineNo < 1 ? 1 : lineNo) + ": error: ";
  const std::string message = ofLine ? st.errorMessage : st.errorText;
  if (!ofLine) out += "the print job failed: ";
  out += ReportText(message);
  if (!st.errorNote.empty() && message == st.errorNoteOf) out += " (" + st.errorNote + ")";
  if (ofLine) out += " in " + QuoteLine(st.errorLine);
  // A detail the message already holds is not said twice.
  if (!detail.empty() && out.find(detail) == std::string::npos) out += " (" + std::string(detail) + ")";
  return out;
}

}  // namespace vm
