/*
 * Lays out and draws a handful of macros as boxes. A layout call goes to the chained extension
 * first and, if that declines, is matched by name; the box then gets an extent and, depending on
 * the macro, text or a child tree in B. Drawing works later on the finished boxes: the diagonal
 * style chosen at layout travels as one digit in the box's text and is decoded there. Layout
 * errors stay in the context, so a macro handled here returns true even after it failed.
 */
#include "format/print_job_macros.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "format/eval_int.h"
#include "format/layout_text.h"
#include "graphics/drawing.h"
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

// Only a first argument that is no plain integer fails the layout; an unreadable or out-of-range
// style falls back to 0, which draws no line.
void Diag(LayoutContext& ctx, GroupState& g) {
  Box* b = g.box;
  int count = 0;
  if (!PlainInt(g.Arg(1), &count)) {
    ctx.Fail("in diag()");
    return;
  }
  int style = 0;
  if (!PlainInt(g.Arg(2), &style) || style < 0 || style > 6) style = 0;
  const int kw = ctx.settings.KW;
  b->kind = kBoxDiag;
  b->x = g.x;
  b->y = g.y;
  // Multiplied before halving, so odd counts lose little: KW 21 and count 3 give 63 / 2 = 31,
  // where halving first would give 30.
  b->width = kw * count / 2;
  b->height = g.H;
  const char code = static_cast<char>('0' + style);
  b->SetText(std::string_view(&code, 1));
  const std::string inside = g.Arg(3);
  if (!inside.empty()) LayoutText(ctx, inside, g.mode, g.size, g.x, g.y, b->B);
  if (ctx.Failed()) return;
  // Done after the contents are laid out, so that they move left together with the box.
  ShiftTree(b, -(kw / 4), 0);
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
  // Bottom counts as the last row inside the text, hence the + 1: rows 10 to 25 give height 16.
  b->height = Bottom(b->B) - b->y + 1;
}

void TextCarrier(LayoutContext& ctx, GroupState& g, uint8_t kind) {
  Box* b = g.box;
  b->kind = kind;
  LayoutText(ctx, g.Arg(1), g.mode, g.size, g.x, g.y, b->B);
  if (ctx.Failed()) return;
  b->width = WidthOf(b->B);
  b->y = Top(b->B);
  b->height = Bottom(b->B) - b->y + 1;
}

}  // namespace

// Setting names are tried before the evaluator, so a formula cannot redefine them. Text that
// nothing resolves gives 0 without an error being set here.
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
    // The sign becomes a blank, which is dropped only if the text exceeds the width: -0.04 with
    // one decimal gives "0.0" at width 0 and " 0.0" at width 4.
    const size_t minus = t.find('-');
    t[minus] = ' ';
    if (t.size() > static_cast<size_t>(width)) t.erase(minus, 1);
  }
  return t;
}

bool PageMacros::LayoutMacro(LayoutContext& ctx, GroupState& g) {
  if (next_ && next_->LayoutMacro(ctx, g)) return true;
  const std::string_view name = g.Name();
  if (name == "diag") {
    Diag(ctx, g);
  } else if ((name == "round" || name == "roundp") && !ctx.calculating) {
    // During calculation both names fall through to the false return instead, leaving them to the
    // caller.
    Round(ctx, g, name == "roundp");
  } else if (name == "PrnCtrl") {
    Box* b = g.box;
    b->kind = kBoxPrnCtrl;
    b->x = g.x;
    b->y = g.y;
    b->width = 0;
    b->height = 0;
    b->SetText(DecodeCodes(g.Inside()));
  } else if (name == "contents") {
    TextCarrier(ctx, g, kBoxContents);
  } else if (name == "index") {
    TextCarrier(ctx, g, kBoxIndex);
  } else if (name == "data") {
    Box* b = g.box;
    b->width = 0;
    b->height = 0;
  } else {
    return false;
  }
  return true;
}

bool PageMacroDraw::DrawBox(DrawContext& dc, int mode, int size, const Box& b) {
  if (next_ && next_->DrawBox(dc, mode, size, b)) return true;
  if (b.kind != kBoxDiag) return false;
  const int style = b.textLen == 1 ? b.text[0] - '0' : 0;
  if (style >= 1 && style <= 6 && b.width > 0) {
    GraphicsDevice& dev = dc.drawing.Device();
    const LineSettings saved = dev.GetLineSettings();
    if (style >= 4) dev.SetLineStyle(GraphicsDevice::kSolidLine, 0xFFFF, GraphicsDevice::kThickWidth);
    // Styles 4 to 6 repeat 1 to 3 with thick lines. Bit 1 is the falling diagonal and bit 2 the
    // rising one: style 5 gives (5 - 1) % 3 + 1 = 2, a thick rising line.
    const int base = (style - 1) % 3 + 1;
    const int x1 = b.x, y1 = b.y, x2 = b.x + b.width, y2 = b.y + std::max(b.height - 1, 0);
    if (base & 1) dc.drawing.Line(x1, y1, x2, y2);
    if (base & 2) dc.drawing.Line(x1, y2, x2, y1);
    // The device outlives this box, so the thick style must not leak into what is drawn next.
    dev.SetLineStyle(saved.style, saved.pattern, saved.thickness);
  }
  // The contents are drawn even when the style or a zero width gave no diagonal.
  DrawTree(dc, mode, size, b.B);
  return true;
}

}  // namespace vm
