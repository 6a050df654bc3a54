/*
 * Turns calculation macros into text and lays that text out in the macro's own box. LayoutMacro
 * wraps the context and the long-lived CalcState in a Calc, CalcMacroText evaluates the arguments
 * and picks text and mode, and LayoutText builds the tree under the box. A name not handled here
 * goes on to the next extension in the chain. Because the CalcState outlives each call, remembered
 * cell values and failure flags carry over between macros until something clears them.
 */
#include "table/calc_macros.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "format/print_job.h"
#include "layout/eval_int.h"
#include "layout/layout_text.h"
#include "table/number_text.h"
#include "util/sjis.h"

namespace vm {

namespace {

constexpr size_t kReferenceMax = 200;
constexpr size_t kRankRangeMax = 16;

// The part of t from character `start`, `count` characters long; with
// bytes, count bytes, and a two-byte character cut at either end becomes a
// blank.
std::string Mid(std::string_view t, int start, int count, bool bytes) {
  std::string out;
  if (count <= 0) return out;
  // A start below 1 moves to 1 without shortening count: start -2, count 3 gives characters 1 to
  // 3.
  if (start < 1) start = 1;
  if (bytes) {
    if (static_cast<size_t>(start) > t.size()) return out;
    out = std::string(t.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count)));
    if (out.empty()) return out;
    // Class 2 here means the cut begins on the second byte of a character, and class 1 at the last
    // byte means its partner was left behind; half a character must not reach the layout.
    if (CharClass(t, start) == 2) out.front() = ' ';
    if (CharClass(t, start + static_cast<int>(out.size()) - 1) == 1) out.back() = ' ';
    return out;
  }
  int index = 0;
  for (size_t i = 0; i < t.size();) {
    // A lead byte that ends the text has no partner and counts as one character, which keeps
    // substr and i within the text.
    const size_t len = IsLead(static_cast<unsigned char>(t[i])) && i + 1 < t.size() ? 2 : 1;
    ++index;
    if (index >= start + count) break;
    if (index >= start) out.append(t.substr(i, len));
    i += len;
  }
  return out;
}

double NowPart(Clock& clock, int part) {
  if (part >= 1 && part <= 4) {
    const CalendarDate d = clock.Today();
    switch (part) {
      case 1: return d.year;
      case 2: return d.month;
      case 3: return d.day;
      default: return d.weekday;
    }
  }
  if (part >= 5 && part <= 7) {
    const TimeOfDay t = clock.Now();
    return part == 5 ? t.hour : (part == 6 ? t.minute : t.second);
  }
  // A part outside 1 to 7, including the 0 of a missing argument, prints 0.
  return 0;
}

}  // namespace

std::string CalcDigitsText(double v, int digits) {
  digits = std::min(digits, 12);
  if (digits > 1) return ScientificText(v, digits + 6);
  // For one digit or fewer the mantissa is rounded here from a longer text, and the exponent from
  // "E" onward is appended unchanged.
  const std::string s = ScientificText(v, 20);
  const size_t e = s.find('E');
  const double mantissa = std::strtod(s.substr(0, e).c_str(), nullptr);
  return WholeText(std::round(mantissa)) + s.substr(e);
}

bool CalcMacroText(Calc& c, Clock& clock, const GroupState& g, CalcMacroResult& out) {
  LayoutContext& ctx = c.ctx;
  const std::string_view raw = g.Name();
  const std::string name = !raw.empty() && raw[0] == '@' ? UpperSJ(raw) : std::string(raw);
  out.mode = g.mode;
  out.text.clear();

  if (name == "calc" || name == "calcp" || name == "@FP") {
    // A failure of the value survives the integer argument after it, since EvalFormula puts back
    // the failure state it found.
    const double v = c.EvalText(g.Arg(1), 0);
    const int digits = EvalInt(ctx, g.Arg(2), 8);
    out.text = CalcDigitsText(v, digits);
    if (name != "calcp" || ctx.calculating)
      ExpText(out.text);
    else
      out.mode = kModeEnglish;
    return true;
  }
  if (name == "round" || name == "roundp" || name == "@ROUND") {
    const double v = c.EvalText(g.Arg(1), 0);
    const int decimals = std::clamp(EvalInt(ctx, g.Arg(2), 0), 0, 10);
    const int width = std::clamp(EvalInt(ctx, g.Arg(3), 0), 0, 20);
    out.text = FixedText(v, decimals, width);
    if (ctx.calculating) {
      // Inside a formula the padding would read as a product with nothing.
      out.text.erase(0, out.text.find_first_not_of(' '));
    } else if (name == "roundp") {
      out.mode = kModeEnglish;
    }
    return true;
  }
  if (name == "@FR") {
    const double v = c.EvalText(g.Arg(1), 0);
    // An empty or failed divisor gives 1, so "@FR(3)" is 3 over 1.
    const double w = c.EvalText(g.Arg(2), 1);
    bool overflow = false;
    out.text = FractionText(v, w, overflow);
    if (overflow) {
      c.Fail(calc_msg::kOverflow);
      if (w == 0) c.ctx.state.SetErrorWithNote(calc_msg::kOverflow, "division by zero");
    }
    return true;
  }
  if (name == "@@") {
    const std::string ref = g.Arg(1).substr(0, kReferenceMax);
    out.text = c.RefText(ref);
    if (out.text == " ") out.text.clear();
    return true;
  }
  if (name == "if" || name == "@IF") {
    // The condition's failure is dropped: it evaluates to 0, which selects the third argument, and
    // restoring the saved state leaves no error from it. Only the chosen text is returned, so the
    // other is never laid out.
    const Calc::FailState saved = c.SaveFailure();
    const double v = c.EvalText(g.Arg(1), 0);
    c.RestoreFailure(saved);
    out.text = v > 0 ? g.Arg(2) : g.Arg(3);
    return true;
  }
  if (name == "@RANK") {
    if (!ctx.calculating) return false;
    const double v = c.EvalText(g.Arg(1), 0);
    const std::string range = g.Arg(2).substr(0, kRankRangeMax);
    const int order = EvalInt(ctx, g.Arg(3), 0);
    out.text = WholeText(c.Rank(v, range, order));
    return true;
  }
  if (name == "@MID") {
    const std::string t = g.Arg(1);
    const int start = EvalInt(ctx, g.Arg(2), 0);
    const int count = EvalInt(ctx, g.Arg(3), 0);
    const int mode = EvalInt(ctx, g.Arg(4), 0);
    out.text = Mid(t, start, count, mode == 1);
    return true;
  }
  if (name == "@NOW") {
    out.text = WholeText(NowPart(clock, EvalInt(ctx, g.Arg(1), 0)));
    return true;
  }
  return false;
}

void TableCalculation::Attach(LayoutContext& ctx) {
  ctx.evaluator = this;
  ctx.state.tableListener = this;
  // Attaching twice must not make this object its own successor, or LayoutMacro would call itself
  // without end for a name it does not handle.
  if (ctx.extension != this) {
    next_ = ctx.extension;
    ctx.extension = this;
  }
}

void TableCalculation::Attach(Formatter& f) {
  f.SetMacroExtension(this);
  f.layout.evaluator = this;
  f.state.tableListener = this;
}

bool TableCalculation::LayoutMacro(LayoutContext& ctx, GroupState& g) {
  Calc calc(ctx, state_);
  CalcMacroResult r;
  if (!CalcMacroText(calc, clock_, g, r)) return next_ && next_->LayoutMacro(ctx, g);
  // Recorded before the layout, so a text whose layout then fails is listed too.
  if (printed) printed->push_back(r.text);
  Box* b = g.box;
  b->kind = kBoxSequence;
  b->ClearText();
  LayoutText(ctx, r.text, r.mode, g.size, g.x, g.y, b->B);
  // Still true on failure: the macro was recognised, and the error stays in the context.
  if (ctx.Failed() || !b->B) return true;
  b->width = WidthOf(b->B);
  const int top = Top(b->B);
  b->y = top;
  // Top and bottom are both inclusive: top -10 and bottom 5 give a height of 16.
  b->height = Bottom(b->B) - top + 1;
  return true;
}

bool TableCalculation::EvalFormula(LayoutContext& ctx, std::string_view text, double& value) {
  Calc calc(ctx, state_);
  return calc.EvalFormula(text, value);
}

}  // namespace vm
