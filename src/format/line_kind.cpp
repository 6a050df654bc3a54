/*
 * Sorts document lines by their first one or two bytes and extracts the command text, so both
 * spellings of a command are matched alike.
 */
#include "format/line_kind.h"

#include "util/brackets.h"

namespace vm {

namespace {
bool IsBraceForm(std::string_view line) { return line.size() >= 2 && line[0] == '{' && line[1] == '!'; }
}  // namespace

LineKind ClassifyLine(std::string_view line) {
  // Tested first, because the next test reads line[0].
  if (line.empty()) return LineKind::kEmpty;
  if (line[0] == '!' || IsBraceForm(line)) return LineKind::kCommand;
  if (line == "'" || (line.size() >= 2 && line[0] == '\'' && line[1] == ' ')) return LineKind::kBlank;
  return LineKind::kText;
}

std::string_view CommandText(std::string_view line) {
  // "{!FMT}" has 6 bytes, so 4 are kept from offset 1: "!FMT". A bare "{!" gives an empty text.
  if (IsBraceForm(line)) return line.substr(1, line.size() - 2);
  return line;
}

std::string_view BlankLineText(bool englishMode) {
  return englishMode ? std::string_view("\x81\x40 {@diag(0)}") : std::string_view("\x81\x40 diag(0)");
}

bool IsCommandLine(std::string_view word, std::string_view line) { return IsCommand(word, CommandText(line)); }

}  // namespace vm
