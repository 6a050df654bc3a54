#include "util/brackets.h"

#include <vector>

#include "util/sjis.h"
#include "util/sjis_scan.h"

namespace vm {
namespace {

constexpr size_t kShortMax = 255;
constexpr size_t kReplaceLimit = 240;
constexpr int kReplaceSearches = 50;

inline int BracketDelta(char c) {
  switch (c) {
    case '(':
    case '[':
    case '{':
      return 1;
    case ')':
    case ']':
    case '}':
      return -1;
    default:
      return 0;
  }
}

inline size_t Step(std::string_view s, size_t i) {
  return i + (IsLead(static_cast<unsigned char>(s[i])) ? 2 : 1);
}

constexpr sjis_scan::ByteSet kBrackets = sjis_scan::MakeSet("()[]{}");

// Forward search from the opening bracket at index open (0-based, on a
// character boundary); returns the 0-based index of the match or npos.
size_t MatchForward(std::string_view s, size_t open) {
  const size_t from = Step(s, open);
  sjis_scan::BoundaryTracker t(s, from);
  int depth = 1;
  for (size_t k = sjis_scan::FindInSet(s, from, kBrackets); k < s.size();
       k = sjis_scan::FindInSet(s, k + 1, kBrackets)) {
    if (!t.AtBoundary(k)) continue;
    depth += BracketDelta(s[k]);
    if (depth == 0) return k;
  }
  return std::string_view::npos;
}

// Backward search from the closing bracket at index close.
size_t MatchBackward(std::string_view s, size_t close) {
  int depth = -1;
  size_t k = close;
  while (k > 0) {
    --k;
    if (BracketDelta(s[k]) == 0) continue;
    // Brackets lie outside the lead ranges, so the runs looked at here
    // never overlap: the whole search stays linear.
    if (!sjis_scan::AtBoundary(s, k)) continue;
    depth += BracketDelta(s[k]);
    if (depth == 0) return k;
  }
  return std::string_view::npos;
}

}  // namespace

int MatchBracket(std::string_view s, int pos) {
  if (pos < 1 || static_cast<size_t>(pos) > s.size()) return 0;
  const size_t p = static_cast<size_t>(pos) - 1;
  const int kind = BracketDelta(s[p]);
  if (kind == 0) return 0;
  // A bracket-valued trail byte is never taken for a bracket.
  if (!sjis_scan::AtBoundary(s, p)) return 0;
  const size_t m = kind > 0 ? MatchForward(s, p) : MatchBackward(s, p);
  return m == std::string_view::npos ? 0 : static_cast<int>(m) + 1;
}

std::string GetArgSep(std::string_view s, int pos, int n, std::string_view separators) {
  if (pos < 1 || static_cast<size_t>(pos) > s.size() || n < 1) return std::string();
  const size_t p = static_cast<size_t>(pos) - 1;
  static constexpr sjis_scan::ByteSet kCommaBar = sjis_scan::MakeSet("()[]{},|");
  static constexpr sjis_scan::ByteSet kComma = sjis_scan::MakeSet("()[]{},");
  sjis_scan::ByteSet custom;  // filled only for unusual separators
  const sjis_scan::ByteSet* set = &custom;
  if (separators == ",|") {
    set = &kCommaBar;
  } else if (separators == ",") {
    set = &kComma;
  } else {
    custom = kBrackets;
    for (char c : separators) custom[static_cast<unsigned char>(c)] = true;
  }
  const sjis_scan::ByteSet& interesting = *set;
  // One pass with a depth counter: a nested group is skipped as a whole (as
  // jumping to its match would), and the closing bracket that brings the depth
  // back to 0 ends the list. Without a match the list runs to the end of s;
  // when s[pos] is no opening bracket (a whole line, pos 1), a closing
  // bracket at the top level is an ordinary character.
  const bool opened = BracketDelta(s[p]) > 0 && sjis_scan::AtBoundary(s, p);
  int depth = 1;
  int arg = 1;
  size_t argStart = Step(s, p);
  size_t argEnd = std::string_view::npos;
  sjis_scan::BoundaryTracker t(s, argStart < s.size() ? argStart : s.size());
  size_t k = sjis_scan::FindInSet(s, argStart, interesting);
  for (; k < s.size(); k = sjis_scan::FindInSet(s, k + 1, interesting)) {
    if (!t.AtBoundary(k)) continue;
    const char c = s[k];
    const int d = BracketDelta(c);
    if (d != 0) {
      if (depth + d == 0 && !opened) continue;
      depth += d;
      if (depth == 0) break;
    } else if (depth == 1) {
      if (arg == n) {
        argEnd = k;
        break;
      }
      ++arg;
      argStart = k + 1;
    }
  }
  if (arg != n) return std::string();
  if (argEnd == std::string_view::npos) argEnd = k < s.size() ? k : s.size();
  if (argStart >= argEnd) return std::string();
  std::string_view a = s.substr(argStart, argEnd - argStart);
  if (a.size() >= 2 && a[0] == '(') {
    const size_t m = MatchForward(a, 0);
    if (m == a.size() - 1) a = a.substr(1, a.size() - 2);
  }
  return std::string(a.substr(0, kShortMax));
}

std::string GetArg(std::string_view s, int pos, int n) { return GetArgSep(s, pos, n, ",|"); }

bool ReplaceAll(std::string& s, std::string_view pattern, std::string_view replacement) {
  if (pattern == replacement) return true;
  size_t cur = 0;  // 0-based start of the rest that is searched
  for (int search = 1;; ++search) {
    if (s.size() > kReplaceLimit) return false;
    if (cur > s.size()) return true;
    const int found = PosStr(pattern, std::string_view(s).substr(cur));
    if (found == 0) return true;
    const size_t at = cur + static_cast<size_t>(found) - 1;
    s.replace(at, pattern.size(), replacement);
    if (s.size() > kShortMax) s.resize(kShortMax);
    cur = at + replacement.size();
    if (search >= kReplaceSearches) return false;
  }
}

bool IsCommand(std::string_view word, std::string_view line) {
  if (line.size() < word.size() || line.compare(0, word.size(), word) != 0) return false;
  return line.size() == word.size() || line[word.size()] == ' ';
}

std::string BracketFault(std::string_view line, size_t columnOffset) {
  struct Open {
    char c;
    size_t column;
  };
  std::vector<Open> open;
  const auto partner = [](char c) { return c == '(' ? ')' : c == '[' ? ']' : '}'; };
  const auto at = [columnOffset](char c, size_t column) {
    return std::string("'") + c + "' at column " + std::to_string(column + columnOffset);
  };
  for (size_t i = 0; i < line.size(); i += IsLead(static_cast<unsigned char>(line[i])) ? 2 : 1) {
    const char c = line[i];
    if (c == '(' || c == '[' || c == '{') {
      open.push_back({c, i + 1});
    } else if (c == ')' || c == ']' || c == '}') {
      if (open.empty()) {
        const char want = c == ')' ? '(' : c == ']' ? '[' : '{';
        return at(c, i + 1) + " has no '" + want + "'";
      }
      const Open o = open.back();
      open.pop_back();
      if (partner(o.c) != c) return at(o.c, o.column) + " is closed by " + at(c, i + 1);
    }
  }
  if (!open.empty()) return at(open.front().c, open.front().column) + " is not closed";
  return std::string();
}

std::string FormulaBracketFault(std::string_view line) {
  for (size_t i = 0; i + 1 < line.size(); i += IsLead(static_cast<unsigned char>(line[i])) ? 2 : 1) {
    const bool open = (line[i] == '{' && line[i + 1] == '@') || (line[i] == '@' && line[i + 1] == '{');
    if (!open) continue;
    const size_t brace = line[i] == '{' ? i : i + 1;
    const size_t start = i + 2;  // the formula after "{@" or "@{"
    // The group ends at the brace that closes it, counting braces only.
    int depth = 1;
    size_t j = start;
    for (; j < line.size(); j += IsLead(static_cast<unsigned char>(line[j])) ? 2 : 1) {
      if (line[j] == '{') ++depth;
      if (line[j] == '}' && --depth == 0) break;
    }
    if (j >= line.size()) return "'{' at column " + std::to_string(brace + 1) + " is not closed";
    const std::string fault = BracketFault(line.substr(start, j - start), start);
    if (!fault.empty()) return fault;
    i = j;
  }
  return std::string();
}

}  // namespace vm
