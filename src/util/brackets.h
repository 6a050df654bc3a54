// Bracket matching, argument splitting and the bounded replace-all that the
// document language is built on.
#pragma once
#include <string>
#include <string_view>

namespace vm {

// Position of the bracket matching s[pos] (1-based); 0 if s[pos] is no
// bracket or the match is missing. One depth counter serves all three kinds.
int MatchBracket(std::string_view s, int pos);

// The n-th argument (from 1) of the bracket list opened at s[pos]; "," and
// "|" separate arguments at the top level. At most 255 bytes.
std::string GetArg(std::string_view s, int pos, int n);

// As GetArg, with `separators` naming the top-level separators (idxsort uses
// "," only).
std::string GetArgSep(std::string_view s, int pos, int n, std::string_view separators);

// Replaces every occurrence of pattern by replacement. Returns false when the
// search was cut short (the text was longer than 240 bytes at the start of a
// step, or the 50th search was reached): the caller then sets the error text
// "Err:#EXC(Params)".
bool ReplaceAll(std::string& s, std::string_view pattern, std::string_view replacement);

// The first fault in the pairing of "(" ")", "[" "]" and "{" "}" in line
// (double-byte characters are skipped whole; columns count bytes from 1):
// empty when every bracket has its partner, else for example
// "'(' at column 3 is closed by ']' at column 8", "'(' at column 5 is not
// closed" or "')' at column 4 has no '('".
// columnOffset is added to the columns named (for a part of a line).
std::string BracketFault(std::string_view line, size_t columnOffset = 0);

// The same for the formulas of an English-mode line, the groups "{@...}"
// and "@{...}" (running text around them may hold any brackets).
std::string FormulaBracketFault(std::string_view line);

// True if line equals word or begins with word followed by a blank.
bool IsCommand(std::string_view word, std::string_view line);

}  // namespace vm
