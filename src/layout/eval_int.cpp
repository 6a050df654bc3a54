/*
 * Reads macro arguments as numbers. IsNumberText and PlainInt are separate scanners that accept a
 * text only if it matches to its very end. EvalInt tries IsNumberText first, hands other texts to
 * the formula evaluator, then checks the range and rounds.
 */
#include "layout/eval_int.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "layout/layout_text.h"

namespace vm {

namespace {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsNumberText(std::string_view t, double* value) {
  size_t i = 0;
  const size_t n = t.size();
  while (i < n && t[i] == ' ') ++i;
  const size_t start = i;
  if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && IsDigit(t[i])) ++i, ++digits;
  if (i < n && t[i] == '.') {
    ++i;
    while (i < n && IsDigit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (t[i] == 'E' || t[i] == 'e')) {
    size_t j = i + 1;
    if (j < n && (t[j] == '+' || t[j] == '-')) ++j;
    size_t expDigits = 0;
    while (j < n && IsDigit(t[j])) ++j, ++expDigits;
    // An "E" without digits, as in "2E+", makes the whole text no number.
    if (expDigits == 0) return false;
    i = j;
  }
  const size_t end = i;
  while (i < n && t[i] == ' ') ++i;
  if (i != n) return false;
  if (value) {
    // strtod needs a terminated string, which a view does not promise.
    const std::string s(t.substr(start, end - start));
    *value = std::strtod(s.c_str(), nullptr);
  }
  return true;
}

bool PlainInt(std::string_view t, int* value) {
  size_t i = 0;
  const size_t n = t.size();
  while (i < n && t[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  long v = 0;
  size_t digits = 0;
  while (i < n && IsDigit(t[i])) {
    // Later digits are dropped once v is this large, so a long digit run cannot overflow; the
    // range test below still rejects it.
    if (v < 1000000000L) v = v * 10 + (t[i] - '0');
    ++i;
    ++digits;
  }
  while (i < n && t[i] == ' ') ++i;
  // The range is tested before the sign is applied, so -32767 passes and -32768 does not.
  if (digits == 0 || i != n || v > 32767) return false;
  if (value) *value = static_cast<int>(negative ? -v : v);
  return true;
}

int EvalInt(LayoutContext& ctx, std::string_view text, int dflt) {
  text = text.substr(0, 32);
  if (text.empty()) return dflt;
  double v = 0;
  if (!IsNumberText(text, &v)) {
    if (!ctx.evaluator || !ctx.evaluator->EvalFormula(ctx, text, v)) return dflt;
  }
  // The test comes before rounding, so 29999.6 passes and gives 30000 without an error.
  if (!(std::fabs(v) < 30000.0)) {  // also for a value that is not finite
    ctx.Fail("Err: Overflow.");
    return 30000;
  }
  return RoundHalfAway(v);
}

}  // namespace vm
