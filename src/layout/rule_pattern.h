// The rule pattern of a rule block ("!Kei" ... "!KeiEnd"): one code per
// half-width column, taken from the line after "!Kei". It tells where the
// vertical rules stand, which columns "|" marks jump to, and how the
// horizontal rule rows run.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace vm {

enum RuleCode : uint8_t {
  kRuleSingle = 0,      // "-"  single horizontal rule
  kRuleDouble = 1,      // "="  double horizontal rule
  kRuleDotted = 2,      // "."  dotted horizontal rule
  kRuleCross = 3,       // "+"  single vertical rule
  kRuleDoubleBar = 4,   // "#"  double vertical rule
  kRuleDottedBar = 5,   // ":"  dotted vertical rule
  kRuleStop = 6,        // "^"  a column stop without a rule
  kRuleNone = 7,        // anything else, and columns beyond the pattern
};

// Style of a horizontal rule segment.
enum class RuleStyle : uint8_t { kSingle, kDouble, kDotted };

struct RulePattern {
  static constexpr int kColumns = 127;

  std::array<uint8_t, kColumns> codes;

  RulePattern() { Clear(); }

  // Every column without a rule.
  void Clear() { codes.fill(kRuleNone); }

  // Codes from a pattern line, one per byte (a two-byte character covers two
  // half-width columns and carries no rule; its trail byte is never read as
  // a pattern character). Bytes beyond column 127 are ignored.
  void Set(std::string_view line);

  // Code of column k (1-based); kRuleNone outside 1..127.
  uint8_t Code(int k) const { return (k >= 1 && k <= kColumns) ? codes[k - 1] : uint8_t{kRuleNone}; }

  // A column that "|" marks jump to: "+", "#", ":" or "^".
  static bool IsStop(uint8_t code) { return code >= kRuleCross && code <= kRuleStop; }

  // The first stop column after column `after` (0 starts at the left edge);
  // 0 when none is left.
  int NextStop(int after) const;

  // Horizontal segment from the centre of column k to the centre of k + 1:
  // "-", "=", "." columns carry their own style; a stop column carries one
  // when the next column has a code 0..5 ("-"/"+" single, "="/"#" double,
  // "."/":" dotted, the style of that next column). False when column k has
  // no segment.
  bool Segment(int k, RuleStyle& style) const;

  // The vertical rule of column k: true for "+", "#", ":" (style single,
  // double, dotted).
  bool VerticalRule(int k, RuleStyle& style) const;
};

// Centre of half-width column k in dots from the line's left edge:
// (k - 0.5) * KW / 2.
inline double RuleColumnCentre(int k, int kw) { return (k - 0.5) * kw / 2.0; }

// The character of a code ("-", "=", ".", "+", "#", ":", "^"; blank for none).
char RuleCodeChar(uint8_t code);

}  // namespace vm
