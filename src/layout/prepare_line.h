// Preparation of a text line before it is laid out: dictionary substitution,
// the "|" marks of a rule block, a "*" in front of a symbol glued to a word,
// and the bracket nesting limits. Every text that the formatter expands
// (lines, named texts, function bodies, macro arguments) goes through here.
#pragma once
#include <string>
#include <string_view>

#include "layout/rule_pattern.h"

namespace vm {

// Capacity of the formatter's working copy of a line: preparation and
// expansion lengthen it, and the result is cut here.
constexpr size_t kWorkLineMax = 255;

// Dictionary substitution, supplied by the dictionary module. PrepareLine
// calls it first, in math mode only.
class DictionaryHook {
 public:
  virtual ~DictionaryHook() = default;
  // Rewrites text in place. Returns false when a substitution was cut short;
  // errorText then holds the message ("Err:#EXC(Params)").
  virtual bool ApplyDictionary(std::string& text, std::string& errorText) = 0;
};

// What PrepareLine needs to know about the formatter's state. Cheap to build
// per call; nothing in it is owned.
struct PrepareContext {
  bool englishMode = false;             // English mode: only the rule-block "|" conversion
  bool ruleBlock = false;               // inside "!Kei" ... "!KeiEnd"
  const RulePattern* pattern = nullptr; // the block's pattern (required when ruleBlock)
  DictionaryHook* dictionary = nullptr; // null: no dictionary
};

// Prepares line in place (result cut to kWorkLineMax bytes):
//   1. dictionary substitution (math mode);
//   2. in a rule block, the "|" conversion (ConvertRuleBars);
//   3. math mode: "*" in front of every "$" or "@" that directly follows a
//      letter A-Z/a-z or a two-byte character;
//   4. math mode: nesting limit over all brackets "([{" / ")]}" in one sum:
//      "Too Many Nest '(,{,['" when the sum from the start exceeds 10,
//      "Too Many Nest '),},]'" when the sum from the end falls below -10;
//   5. math mode in a rule block: each bracket kind balanced on its own,
//      "'(' expected." ... "']' expected." (the first failing test wins:
//      more ")" than "(", "}" than "{", "]" than "[", then more "(" than ")",
//      "{" than "}", "[" than "]").
// Returns true when the line is ready; false when an error was found, with
// the message put in errorText (which is not touched otherwise). The first
// error found wins; the line keeps what was done to it up to then.
// Walks Shift-JIS characters: a trail byte is never taken for "|", "$",
// "@" or a bracket; a lone lead byte at the end is one character.
bool PrepareLine(std::string& line, const PrepareContext& ctx, std::string& errorText);

// The "|" marks of a rule-block line: every " |" becomes "|"; then, left to
// right, each "|" is replaced by a jump to the next stop column k of the
// pattern, " gx(k) " in math mode or "{@gx(k)}" in English mode; once no
// stop column is left the remaining "|" are only removed. Result cut to
// kWorkLineMax bytes.
void ConvertRuleBars(std::string& line, const RulePattern& pattern, bool englishMode);

// The bracket nesting check of step 4 alone: empty when within the limits,
// else the message.
std::string_view NestingError(std::string_view line);

}  // namespace vm
