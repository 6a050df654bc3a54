/*
 * Lays out a number as fixed-point text for "round" and "roundp". LayoutMacro offers the call to
 * the next extension first; what that leaves goes through Value for the number, FixedText for the
 * digits and LayoutText for the box.
 */
#include "layout/page_macros.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "layout/eval_int.h"
#include "layout/layout_text.h"
#include "util/scan.h"

namespace vm {
namespace {

std::string_view Trim(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

bool IsSettingName(std::string_view n) {
  static constexpr std::string_view kNames[] = {"LI", "LH", "KW", "EW", "US", "LM", "PW", "PH", "PG", "PP"};
  return std::find(std::begin(kNames), std::end(kNames), n) != std::end(kNames);
}

void Round(LayoutContext& ctx, GroupState& g, bool english) {
  Box* b = g.box;
  const double v = PageMacros::Value(ctx, g.Arg(1));
  const int decimals = std::clamp(EvalInt(ctx, g.Arg(2), 0), 0, 10);
  const int width = std::clamp(EvalInt(ctx, g.Arg(3), 0), 0, 20);
  const std::string text = PageMacros::FixedText(v, decimals, width);
  b->kind = kBoxSequence;
  LayoutText(ctx, text, english ? kModeEnglish : g.mode, g.size, g.x, g.y, b->B);
  if (ctx.Failed()) return;
  b->width = WidthOf(b->B);
  b->y = Top(b->B);
  b->height = Bottom(b->B) - b->y + 1;
}

}  // namespace

// The first reading that fits wins, so a plain number or a setting name never reaches the
// evaluator. A text that nothing can read counts as 0.
double PageMacros::Value(LayoutContext& ctx, std::string_view text) {
  text = Trim(text);
  double v = 0;
  if (IsNumberText(text, &v)) return v;
  if (IsSettingName(text)) return SettingsValue(text, ctx.settings, ctx.state.page);
  if (ctx.evaluator && !text.empty() && ctx.evaluator->EvalFormula(ctx, text, v)) return v;
  return 0;
}

std::string PageMacros::FixedText(double value, int decimals, int width) {
  decimals = std::clamp(decimals, 0, 10);
  width = std::clamp(width, 0, 20);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, value);
  std::string t = buf;
  // "-0" is no number a reader writes.
  if (t.find_first_not_of(" -0.") == std::string::npos && t.find('-') != std::string::npos) {
    // The blank keeps the alignment: -0.001 with 2 decimals in width 6 becomes "  0.00". In width
    // 0 it would make the text too long, so it is removed, giving "0.00".
    const size_t minus = t.find('-');
    t[minus] = ' ';
    if (t.size() > static_cast<size_t>(width)) t.erase(minus, 1);
  }
  return t;
}

bool PageMacros::LayoutMacro(LayoutContext& ctx, GroupState& g) {
  if (next_ && next_->LayoutMacro(ctx, g)) return true;
  const std::string_view name = g.Name();
  // During a calculation the call is declined, and BuiltIn then lays it out as an ordinary call.
  if ((name == "round" || name == "roundp") && !ctx.calculating) {
    Round(ctx, g, name == "roundp");
    return true;
  }
  return false;
}

}  // namespace vm
