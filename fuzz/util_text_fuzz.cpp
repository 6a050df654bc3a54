// Arbitrary bytes through the Shift-JIS text helpers, with checks that hold
// for every input: results stay inside the text, matches are symmetric,
// capacities are kept and nothing is found inside a two-byte character.
//
// Input: byte 0 a position, byte 1 an argument number, byte 2 the pattern
// length; then the pattern, a 00h byte is the replacement's end, the rest
// the text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "util/brackets.h"
#include "util/scan.h"
#include "util/sjis.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool IsBracket(char c) {
  return c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}';
}

// Brute-force search over character boundaries.
int SlowPosStr(std::string_view pat, std::string_view s) {
  for (size_t i = 0; i <= s.size();) {
    if (s.size() - i >= pat.size() && s.compare(i, pat.size(), pat) == 0) return static_cast<int>(i) + 1;
    if (i == s.size()) break;
    i += vm::IsLead(static_cast<unsigned char>(s[i])) ? 2 : 1;
  }
  return 0;
}

// Reference walks, character by character from the start, for the fast scans.
int SlowCharClass(std::string_view s, int pos) {
  if (pos < 1 || static_cast<size_t>(pos) > s.size()) return 0;
  size_t i = 0;
  while (i < static_cast<size_t>(pos) - 1) i += vm::IsLead(static_cast<unsigned char>(s[i])) ? 2 : 1;
  if (i > static_cast<size_t>(pos) - 1) return 2;
  return vm::IsLead(static_cast<unsigned char>(s[i])) ? 1 : 0;
}

int SlowPosChar(unsigned char c, std::string_view s) {
  for (size_t i = 0; i < s.size(); i += vm::IsLead(static_cast<unsigned char>(s[i])) ? 2 : 1) {
    if (static_cast<unsigned char>(s[i]) == c) return static_cast<int>(i) + 1;
  }
  return 0;
}

int Delta(char c) {
  if (c == '(' || c == '[' || c == '{') return 1;
  if (c == ')' || c == ']' || c == '}') return -1;
  return 0;
}

int SlowMatch(std::string_view s, int pos) {
  if (pos < 1 || static_cast<size_t>(pos) > s.size() || Delta(s[pos - 1]) == 0) return 0;
  if (SlowCharClass(s, pos) == 2) return 0;
  std::vector<size_t> starts;
  for (size_t i = 0; i < s.size(); i += vm::IsLead(static_cast<unsigned char>(s[i])) ? 2 : 1) starts.push_back(i);
  size_t at = 0;
  while (starts[at] != static_cast<size_t>(pos) - 1) ++at;
  int depth = Delta(s[pos - 1]);
  const bool fwd = depth > 0;
  for (size_t q = at; fwd ? q + 1 < starts.size() : q > 0;) {
    q = fwd ? q + 1 : q - 1;
    depth += Delta(s[starts[q]]);
    if (depth == 0) return static_cast<int>(starts[q]) + 1;
  }
  return 0;
}

// GetArg as a jump from each nested group to its match.
std::string SlowGetArg(std::string_view s, int pos, int n, std::string_view seps) {
  if (pos < 1 || static_cast<size_t>(pos) > s.size() || n < 1) return std::string();
  const size_t p = static_cast<size_t>(pos) - 1;
  const int m = SlowMatch(s, pos);
  const size_t end = (Delta(s[p]) > 0 && m > 0) ? static_cast<size_t>(m) - 1 : s.size();
  std::vector<std::string> args(1);
  size_t q = p + (vm::IsLead(static_cast<unsigned char>(s[p])) ? 2 : 1);
  while (q < end) {
    const char c = s[q];
    if (Delta(c) > 0) {
      const int mm = SlowMatch(s, static_cast<int>(q) + 1);
      const size_t to = mm > 0 ? static_cast<size_t>(mm) : end;
      args.back() += std::string(s.substr(q, (to < end ? to : end) - q));
      q = to;
      continue;
    }
    if (seps.find(c) != std::string_view::npos) {
      args.emplace_back();
      ++q;
      continue;
    }
    const size_t step = vm::IsLead(static_cast<unsigned char>(c)) ? 2 : 1;
    args.back() += std::string(s.substr(q, step));
    q += step;
  }
  if (static_cast<size_t>(n) > args.size()) return std::string();
  std::string a = args[static_cast<size_t>(n) - 1];
  if (a.size() >= 2 && a[0] == '(' && SlowMatch(a, 1) == static_cast<int>(a.size())) a = a.substr(1, a.size() - 2);
  return a.substr(0, 255);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int pos = data[0];
  const int n = data[1] % 12;
  const size_t patLen = data[2] % 8;
  std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
  if (rest.size() > 4096) rest = rest.substr(0, 4096);
  const std::string_view pattern = rest.substr(0, patLen);
  rest = rest.substr(pattern.size());
  const size_t zero = rest.find('\0');
  const std::string_view replacement = zero == std::string_view::npos ? std::string_view() : rest.substr(0, zero);
  const std::string_view text = zero == std::string_view::npos ? rest : rest.substr(zero + 1);
  const int len = static_cast<int>(text.size());

  // MatchBracket: 0, or a bracket at a character boundary whose match is pos.
  const int m = vm::MatchBracket(text, pos);
  Check(m == SlowMatch(text, pos));
  Check(m >= 0 && m <= len);
  if (m != 0) {
    Check(IsBracket(text[m - 1]) && vm::CharClass(text, m) != 2 && m != pos);
    Check(vm::MatchBracket(text, m) == pos);
  }

  // GetArg: at most 255 bytes, always a piece of the text.
  for (const char* seps : {",|", ","}) {
    const std::string a = vm::GetArgSep(text, pos, n, seps);
    if (SlowCharClass(text, pos) != 2) Check(a == SlowGetArg(text, pos, n, seps));
    Check(a.size() <= 255);
    if (!a.empty()) Check(text.find(a) != std::string_view::npos);
  }

  // PosStr: the first match at a character boundary, as the slow search finds it.
  const int p = vm::PosStr(pattern, text);
  Check(p == SlowPosStr(pattern, text));
  if (p > 0) Check(vm::CharClass(text, p) != 2);

  // ReplaceAll: bounded; a text over 240 bytes is left alone, others never
  // grow past a short string.
  const std::string before(text.substr(0, 300));
  std::string s = before;
  const bool replaced = vm::ReplaceAll(s, pattern, replacement);
  if (before.size() > 240) Check(!replaced == (pattern != replacement) && s == before);
  else Check(s.size() <= 255);

  // KeyInt: the default or a 16-bit integer.
  const int k = vm::KeyInt(pattern, text, 99999);
  Check(k == 99999 || (k >= -32768 && k <= 32767));

  std::string line(text);
  vm::KeyText(pattern, line);
  Check(line.size() <= 40 || line == text);
  Check(vm::IntText(k, n, ' ').size() <= 12);
  Check(vm::DecodeCodes(text).size() <= 12);
  Check(vm::HexVal(text) >= 0);
  const std::string up = vm::UpperSJ(text);
  Check(up.size() == text.size());
  for (int i = 1; i <= len; ++i) {
    const int cls = vm::CharClass(text, i);
    Check(cls == SlowCharClass(text, i));
    const char c = text[i - 1];
    Check(up[i - 1] == ((cls == 0 && c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c));
  }
  Check(vm::PosChar(data[0], text) == SlowPosChar(data[0], text));
  return 0;
}
