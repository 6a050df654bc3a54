// The kinds of document line and the text of a command line.
#pragma once
#include <string_view>

namespace vm {

enum class LineKind {
  kCommand,  // begins with "!", or the brace form "{!...}"; never prints
  kBlank,    // exactly "'" or begins with "' ": one empty output line
  kEmpty,    // no bytes: ends a paragraph; a rule row inside a rule block
  kText,     // everything else: laid out and output
};

LineKind ClassifyLine(std::string_view line);

// The command of a command line: the brace form loses its first and last
// character; any other line is returned as it is.
std::string_view CommandText(std::string_view line);

// The text a blank line prints as: a full-width space, a blank and
// "diag(0)" ("{@diag(0)}" in English mode).
std::string_view BlankLineText(bool englishMode);

// IsCommand(word, ...) on the command text of a line, so the brace form
// counts too.
bool IsCommandLine(std::string_view word, std::string_view line);

}  // namespace vm
