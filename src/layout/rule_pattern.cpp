/*
 * Turns a pattern line into one code per column and answers where the stops, horizontal segments
 * and vertical rules lie by looking only at those codes, which Set replaces as a whole.
 */
#include "layout/rule_pattern.h"

#include "util/sjis.h"

namespace vm {
namespace {

uint8_t CodeOf(unsigned char c) {
  switch (c) {
    case '-': return kRuleSingle;
    case '=': return kRuleDouble;
    case '.': return kRuleDotted;
    case '+': return kRuleCross;
    case '#': return kRuleDoubleBar;
    case ':': return kRuleDottedBar;
    case '^': return kRuleStop;
    default: return kRuleNone;
  }
}

// Codes 0 to 2 and 3 to 5 both run single, double, dotted, so the remainder is the style: "#" is 4
// and gives 1, kDouble. Callers rule out 6 and 7 beforehand.
RuleStyle StyleOf(uint8_t code) { return static_cast<RuleStyle>(code % 3); }

}  // namespace

void RulePattern::Set(std::string_view line) {
  Clear();
  const size_t n = line.size() < static_cast<size_t>(kColumns) ? line.size() : kColumns;
  size_t i = 0;
  while (i < n) {
    const auto b = static_cast<unsigned char>(line[i]);
    if (IsLead(b)) {
      i += 2;  // both columns of a two-byte character stay without a rule
      continue;
    }
    codes[i] = CodeOf(b);
    ++i;
  }
}

int RulePattern::NextStop(int after) const {
  for (int k = after < 0 ? 1 : after + 1; k <= kColumns; ++k) {
    if (IsStop(codes[k - 1])) return k;
  }
  return 0;
}

bool RulePattern::Segment(int k, RuleStyle& style) const {
  const uint8_t c = Code(k);
  if (c <= kRuleDotted) {
    style = StyleOf(c);
    return true;
  }
  if (IsStop(c)) {
    // For a stop in column 127 this asks for column 128, which Code answers with kRuleNone, so no
    // segment runs past the pattern.
    const uint8_t next = Code(k + 1);
    if (next <= kRuleDottedBar) {
      style = StyleOf(next);
      return true;
    }
  }
  return false;
}

bool RulePattern::VerticalRule(int k, RuleStyle& style) const {
  const uint8_t c = Code(k);
  if (c < kRuleCross || c > kRuleDottedBar) return false;
  style = StyleOf(c);
  return true;
}

char RuleCodeChar(uint8_t code) {
  static constexpr char kChars[] = "-=.+#:^";
  return code < 7 ? kChars[code] : ' ';
}

}  // namespace vm
