/*
 * Turns a text split at a bracket into a finished box. LayoutGroup picks a handler by the bracket
 * and by what stands before it; the handler lays name and arguments out with LayoutText, which may
 * come back here for nested brackets, as children of g.box. Where a place depends on sizes, the
 * finished children are measured and moved with ShiftTree, after a test of ctx.Failed(). Handlers
 * that only rewrite the text pass it to Relayout, which fills the same box.
 */
#include "layout/macros.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "layout/brackets_layout.h"
#include "layout/drawing_macros.h"
#include "layout/eval_int.h"
#include "layout/layout_metrics.h"
#include "layout/layout_text.h"
#include "layout/matrix.h"
#include "layout/user_functions.h"
#include "util/brackets.h"
#include "util/sjis.h"

namespace vm {

std::string GroupState::Arg(int n) const { return GetArg(t, m, n); }
std::string_view GroupState::Inside() const { return GroupInside(t, m); }

namespace {

// Several names may share one id, such as "sqrt" and "root". Their handler stores the name as
// written in the box text, which still tells them apart.
struct MacroName {
  const char* name;
  MacroId id;
};

// Names compared as written.
constexpr MacroName kMacros[] = {
    {"$", MacroId::kEnglish},        {"refEW", MacroId::kRefEW},     {"norefEW", MacroId::kNoRefEW},
    {"@", MacroId::kUpright},        {"bra", MacroId::kBra},         {"mat", MacroId::kMat},
    {"sqrt", MacroId::kSqrt},        {"root", MacroId::kSqrt},       {"sum", MacroId::kSum},
    {"int", MacroId::kInt},          {"par", MacroId::kPar},         {"hi", MacroId::kHi},
    {"adj", MacroId::kAdj},          {"bai", MacroId::kBai},         {"bai4", MacroId::kBai4},
    {"B32", MacroId::kB32},          {"B16", MacroId::kB16},         {"rotft", MacroId::kRotft},
    {"box", MacroId::kBox},          {"box2", MacroId::kBox},        {"emp", MacroId::kBox},
    {"rbox", MacroId::kBox},         {"rbox2", MacroId::kBox},       {"ans", MacroId::kAns},
    {"spc", MacroId::kSpc},          {"right", MacroId::kRight},     {"center", MacroId::kCenter},
    {"gx", MacroId::kGx},            {"wid", MacroId::kWid},         {"pxy", MacroId::kPxy},
    {"put", MacroId::kPut},          {"line", MacroId::kDrawing},    {"arc", MacroId::kDrawing},
    {"poly", MacroId::kDrawing},     {"figure", MacroId::kDrawing},  {"diag", MacroId::kDrawing},
    {"linec", MacroId::kDrawing},    {"contents", MacroId::kDrawing}, {"index", MacroId::kDrawing},
    {"PrnCtrl", MacroId::kDrawing},  {"data", MacroId::kDrawing},    {"calc", MacroId::kCalculation},
    {"calcp", MacroId::kCalculation}, {"round", MacroId::kCalculation}, {"roundp", MacroId::kCalculation},
    {"if", MacroId::kCalculation},
};

// "@" names of the calculation macros, compared in upper case.
constexpr const char* kAtMacros[] = {"@FP", "@ROUND", "@FR", "@@", "@IF", "@RANK", "@MID", "@NOW"};

void Relayout(LayoutContext& ctx, GroupState& g, std::string_view text, int mode) {
  LayoutInPlace(ctx, text, mode, g.size, g.x, g.y, g.box);
}

void SetName(Box* b, std::string_view name) { b->SetText(CutSJ(name, Box::kTextMax)); }

// ---- The built-in macros ----

void EnglishInside(LayoutContext& ctx, GroupState& g, int proportional) {
  // -1 keeps the setting in force, 0 and 1 override it for this group. It is put back even after a
  // failure, so later text is not affected.
  const int saved = ctx.proportional;
  if (proportional >= 0) ctx.proportional = proportional;
  Relayout(ctx, g, g.Inside(), kModeEnglish);
  ctx.proportional = saved;
}

void Upright(LayoutContext& ctx, GroupState& g) {
  Box* b = g.box;
  b->kind = kBoxUpright;
  SetName(b, "@");
  LayoutText(ctx, g.Inside(), kModeText, g.size, g.x, g.y, b->B);
  b->width = WidthOf(b->B);
}

void Radical(LayoutContext& ctx, GroupState& g) {
  Box* b = g.box;
  const int s = g.size;
  b->kind = kBoxRadical;
  SetName(b, g.Name());
  // Leaves 4 * s + 8 for the sign, and 2 * s more follows the content: at size 4 a content 30 wide
  // gives 24 + 30 + 8 = 62.
  LayoutText(ctx, g.Arg(1), g.mode, s, g.x + 4 * s + 8, g.y, b->B);
  const std::string index = g.Arg(2);
  if (!index.empty()) LayoutText(ctx, index, g.mode, HalfSize(s), g.x, g.y - g.H / 4, b->A);
  if (ctx.Failed()) return;
  const int top = Top(b->B);
  b->height = std::max(Bottom(b->B) - top, g.H) + 4;
  b->y = top - 3;
  b->width = 4 * s + 8 + WidthOf(b->B) + 2 * s;
}

void Summation(LayoutContext& ctx, GroupState& g) {
  Box* b = g.box;
  const int s = g.size, h = HalfSize(s);
  b->kind = kBoxSum;
  b->SetText("$sum");
  int signW = 0, signH = 0;
  TextWidthAndHeight(ctx, "$sum", g.mode, s, signW, signH);
  signH = std::max(signH - 1, 0);
  // Both limits start at the sign's own top, as their heights are not known yet. Below, each is
  // moved clear of the sign, unless it already is.
  LayoutText(ctx, g.Arg(1), g.mode, h, g.x, g.y, b->A);
  LayoutText(ctx, g.Arg(2), g.mode, h, g.x, g.y, b->C);
  if (ctx.Failed()) return;
  if (Bottom(b->C) > g.y - 3) ShiftTree(b->C, 0, g.y - 3 - Bottom(b->C));
  const int below = g.y + signH - 1 + 2;
  if (Top(b->A) < below) ShiftTree(b->A, 0, below - Top(b->A));
  // The widest part sets the column and the others are centred in it: with sign 24, lower limit 40
  // and upper limit 10 wide, the sign moves 8 and the upper limit 15. The summand starts where the
  // column ends.
  const int column = std::max({signW, WidthOf(b->A), WidthOf(b->C)});
  ShiftTree(b->A, (column - WidthOf(b->A)) / 2, 0);
  ShiftTree(b->C, (column - WidthOf(b->C)) / 2, 0);
  LayoutText(ctx, g.Arg(3), g.mode, s, g.x + column, g.y, b->B);
  b->x = g.x + (column - signW) / 2;
  b->height = signH;
  b->width = column + WidthOf(b->B);
}

void Integral(LayoutContext& ctx, GroupState& g) {
  Box* b = g.box;
  const int s = g.size, h = HalfSize(s), H = g.H;
  b->kind = kBoxIntegral;
  b->SetText("$intu");
  // The integrand comes first because its core height decides the sign's height, which in turn
  // places the limits. It moves right at the end.
  LayoutText(ctx, g.Arg(3), g.mode, s, g.x, g.y, b->B);
  if (ctx.Failed()) return;
  const int coreH = CoreHeight(b->B);
  // The sign is 2 to 5 glyph heights tall. With H = 24, a core of 24 gives 1.8, so 2: 48 tall,
  // starting 12 above g.y. A core of 60 gives 3.3, so 3.
  const int k = std::clamp(RoundHalfAway(double(coreH) / H + 0.8), 2, 5);
  const int signH = H * k;
  const int top = g.y - (signH - H) / 2;
  LayoutText(ctx, g.Arg(1), g.mode, h, g.x + 16, g.y, b->A);
  LayoutText(ctx, g.Arg(2), g.mode, h, g.x + signH / 4 + 19, g.y, b->C);
  if (ctx.Failed()) return;
  const int lowerTop = top + signH - H / 2;
  if (Top(b->A) < lowerTop) ShiftTree(b->A, 0, lowerTop - Top(b->A));
  const int upperBottom = top + H / 2;
  if (Bottom(b->C) > upperBottom) ShiftTree(b->C, 0, upperBottom - Bottom(b->C));
  const int column = std::max(16 + WidthOf(b->A), signH / 4 + 19 + WidthOf(b->C));
  ShiftTree(b->B, column, 0);
  b->y = top;
  b->height = signH;
  b->width = column + WidthOf(b->B);
}

// Parentheses only where the content is a sum, difference or product with a
// visible sign.
void Par(LayoutContext& ctx, GroupState& g) {
  const std::string_view inside = g.Inside();
  std::string grouped;
  grouped.reserve(inside.size() + 2);
  grouped.append("(").append(inside).append(")");
  // Laid out with parentheses first, since the finished box shows which operator is outermost: in
  // a/(b+c) the plus is nested and must not count. The bare text then refills the same box if they
  // are not needed.
  Relayout(ctx, g, grouped, g.mode);
  if (ctx.Failed()) return;
  const Box* content = g.box->kind == kBoxBrackets ? g.box->B : nullptr;
  const bool needed = content && content->kind == kBoxSequence &&
                      (content->Text() == "+" || content->Text() == "-" || content->Text() == "$times");
  if (!needed) Relayout(ctx, g, inside, g.mode);
}

void FixedHeight(LayoutContext& ctx, GroupState& g) {
  Box* b = g.box;
  const int n = EvalInt(ctx, g.Arg(1), 0);
  b->kind = kBoxFixedHeight;
  LayoutText(ctx, g.Arg(2), g.mode, g.size, g.x, g.y, b->B);
  b->height = n;
  // Only the reported extent changes, the content stays in place. With H = 24 and n = 40, 10.56 -
  // 20 rounds to -9, so the box starts 9 above g.y.
  b->y = g.y + RoundHalfAway(0.44 * g.H - n / 2.0);
  b->width = WidthOf(b->B);
}

void Adjust(LayoutContext& ctx, GroupState& g) {
  Box* b = g.box;
  LayoutText(ctx, g.Inside(), g.mode, g.size, g.x, g.y, b->B);
  if (ctx.Failed()) return;
  // Centres the content on the glyph line. With g.y = 0 and H = 24, a top of -20 and a core bottom
  // of 30 have their middle at 5, so it moves down 7.
  const int middle = (Top(b->B) + CoreBottom(b->B)) / 2;
  ShiftTree(b->B, 0, g.y + RoundHalfAway(g.H / 2.0) - middle);
  b->width = WidthOf(b->B);
}

void Resize(LayoutContext& ctx, GroupState& g, uint8_t kind, int size) {
  Box* b = g.box;
  b->kind = kind;
  SetName(b, g.Name());
  LayoutText(ctx, g.Inside(), g.mode, size, g.x, g.y, b->B);
  b->width = WidthOf(b->B);
}

void Rotate(LayoutContext& ctx, GroupState& g) {
  Box* b = g.box;
  int code = 1;
  if (!PlainInt(g.Arg(2), &code)) code = 1;
  code &= 7;
  b->kind = kBoxRotate;
  b->rotation = static_cast<uint8_t>(code);
  SetName(b, g.Name());
  // The rotation holds only while the argument is laid out; left set, it would reach the text that
  // follows.
  const int saved = ctx.rotation;
  ctx.rotation = code;
  LayoutText(ctx, g.Arg(1), g.mode, g.size, g.x, g.y, b->B);
  ctx.rotation = saved;
  b->width = WidthOf(b->B);
}

// "box" and its relatives (frame = true), and "ans".
void Overlay(LayoutContext& ctx, GroupState& g, bool frame) {
  Box* b = g.box;
  b->kind = frame ? kBoxFrame : kBoxAnswer;
  SetName(b, g.Name());
  LayoutText(ctx, g.Arg(1), g.mode, g.size, g.x, g.y, b->A);
  LayoutText(ctx, g.Arg(2), g.mode, g.size, g.x, g.y, b->B);
  if (ctx.Failed()) return;
  const int top = std::min(Top(b->A), Top(b->B));
  const int bottom = std::max(Bottom(b->A), Bottom(b->B));
  const int wide = std::max(WidthOf(b->A), WidthOf(b->B));
  if (frame) {
    const int kw = ctx.settings.KW;
    b->y = top - 4;
    // Uses the b->y just set. Bottom is the last row inside, so a content from 0 to 23 gets a
    // frame from -4 to 28, 33 high.
    b->height = bottom - b->y + 6;
    b->width = wide + kw;
    ShiftTree(b->A, kw / 2, 0);
    ShiftTree(b->B, kw / 2, 0);
  } else {
    b->y = top;
    b->height = bottom - top + 1;
    b->width = wide;
  }
}

void Space(LayoutContext& ctx, GroupState& g) { g.box->width = std::max(EvalInt(ctx, g.Arg(1), 0), 0); }

void Right(LayoutContext& ctx, GroupState& g, bool centre) {
  Box* b = g.box;
  LayoutText(ctx, g.Inside(), g.mode, g.size, g.x, g.y, b->C);
  if (ctx.Failed()) return;
  const int w = WidthOf(b->C);
  // A content wider than the room stays at g.x. With PW = 600, g.x = 100 and a content of 200,
  // "right" moves it 300 and takes 500; "center" moves it 150 and takes 350.
  const int room = ctx.settings.PW - g.x;
  if (w > room) {
    b->width = w;
  } else if (centre) {
    ShiftTree(b->C, (room - w) / 2, 0);
    b->width = (ctx.settings.PW + w - g.x) / 2;
  } else {
    ShiftTree(b->C, room - w, 0);
    b->width = room;
  }
}

void Gx(LayoutContext& ctx, GroupState& g) {
  Box* b = g.box;
  // Counts from x = 0, not from g.x: with KW = 24, an argument of 10 means 120. A target left of
  // g.x goes back over earlier text, and then only the content counts as width. ConvertRuleBars
  // writes such calls for "|".
  const int pos = ctx.settings.KW * EvalInt(ctx, g.Arg(1), 0) / 2;
  LayoutText(ctx, g.Arg(2), g.mode, g.size, pos, g.y, b->C);
  b->width = pos > g.x ? pos - g.x + WidthOf(b->C) : WidthOf(b->C);
}

void Wid(LayoutContext& ctx, GroupState& g) {
  Box* b = g.box;
  const int w = ctx.settings.KW * EvalInt(ctx, g.Arg(1), 0) / 2;
  LayoutText(ctx, g.Arg(2), g.mode, g.size, g.x, g.y, b->C);
  if (ctx.Failed()) return;
  const int wc = WidthOf(b->C);
  if (wc > w) {
    b->width = wc;
  } else {
    ShiftTree(b->C, (w - wc) / 2, 0);
    b->width = w;
  }
}

void Place(LayoutContext& ctx, GroupState& g, bool advance) {
  Box* b = g.box;
  const int dx = EvalInt(ctx, g.Arg(1), 0);
  const int dy = EvalInt(ctx, g.Arg(2), 0);
  LayoutText(ctx, g.Arg(3), g.mode, g.size, g.x + dx, g.y + dy, b->A);
  LayoutText(ctx, g.Arg(4), g.mode, g.size, g.x + dx, g.y + dy, b->B);
  LayoutText(ctx, g.Arg(5), g.mode, g.size, g.x + dx, g.y + dy, b->C);
  b->y = g.y + dy;
  // With width 0 the following text starts as if nothing had been placed. Otherwise dx counts too,
  // so a negative one shortens the width.
  b->width = advance ? std::max({WidthOf(b->A), WidthOf(b->B), WidthOf(b->C)}) + dx : 0;
}

// ---- Dispatch ----

void Subscript(LayoutContext& ctx, GroupState& g) {
  Box* b = g.box;
  b->kind = kBoxSubscript;
  LayoutText(ctx, g.Name(), g.mode, g.size, g.x, g.y, b->B);
  LayoutText(ctx, g.Inside(), g.mode, HalfSize(g.size), g.x + WidthOf(b->B), g.y, b->C);
  if (ctx.Failed()) return;
  // At least 0.56 H below the line's top, 13 for H = 24; a lower content stays.
  const int floor = g.y + RoundHalfAway(0.56 * g.H);
  if (Top(b->C) < floor) ShiftTree(b->C, 0, floor - Top(b->C));
  b->width = WidthOf(b->B) + WidthOf(b->C);
}

void Brace(LayoutContext& ctx, GroupState& g) {
  const std::string_view name = g.Name();
  if (g.mode == kModeEnglish) {
    if (name == "@" && !ctx.settings.level8Rule) {
      // For an English line PrepareLine returns before it inserts "*" and checks the nesting, so
      // the inside goes through it here, on its way to math mode. The copy is needed because it
      // rewrites the string in place.
      std::string inside(g.Inside());
      std::string err;
      if (!PrepareLine(inside, ctx.Prepare(), err)) {
        ctx.Fail(err);
        return;
      }
      Relayout(ctx, g, inside, kModeMath);
      return;
    }
    Box* b = g.box;
    LayoutText(ctx, name, kModeEnglish, g.size, g.x, g.y, b->A);
    LayoutText(ctx, g.t.substr(size_t(g.m - 1)), kModeEnglish, g.size, g.x + WidthOf(b->A), g.y, b->B);
    b->width = WidthOf(b->A) + WidthOf(b->B);
    return;
  }
  if (name == "$") {
    Relayout(ctx, g, g.Inside(), kModeEnglish);
    return;
  }
  // At equal depth a blank binds weaker than a bracket (4 against 512), so the next split of "x
  // {a}" falls on the blank and separates name and group.
  std::string spaced;
  spaced.reserve(g.t.size() + 1);
  spaced.append(name).append(" ").append(g.t.substr(size_t(g.m - 1)));
  Relayout(ctx, g, spaced, g.mode);
}

void BuiltIn(LayoutContext& ctx, GroupState& g, MacroId id) {
  const int s = g.size;
  switch (id) {
    case MacroId::kEnglish: EnglishInside(ctx, g, -1); break;
    case MacroId::kRefEW: EnglishInside(ctx, g, 1); break;
    case MacroId::kNoRefEW: EnglishInside(ctx, g, 0); break;
    case MacroId::kUpright: Upright(ctx, g); break;
    case MacroId::kBra: LayoutBra(ctx, g); break;
    case MacroId::kMat: LayoutMat(ctx, g); break;
    case MacroId::kSqrt: Radical(ctx, g); break;
    case MacroId::kSum: Summation(ctx, g); break;
    case MacroId::kInt: Integral(ctx, g); break;
    case MacroId::kPar: Par(ctx, g); break;
    case MacroId::kHi: FixedHeight(ctx, g); break;
    case MacroId::kAdj: Adjust(ctx, g); break;
    // Size codes stop at 8: a larger one has no glyphs to draw with.
    case MacroId::kBai: Resize(ctx, g, kBoxBai, std::min(s + 1, 8)); break;
    case MacroId::kBai4: Resize(ctx, g, kBoxBai4, 8); break;
    case MacroId::kB32: Resize(ctx, g, kBoxB32, 6); break;
    case MacroId::kB16: Resize(ctx, g, kBoxB16, 2); break;
    case MacroId::kRotft: Rotate(ctx, g); break;
    case MacroId::kBox: Overlay(ctx, g, true); break;
    case MacroId::kAns: Overlay(ctx, g, false); break;
    case MacroId::kSpc: Space(ctx, g); break;
    case MacroId::kRight: Right(ctx, g, false); break;
    case MacroId::kCenter: Right(ctx, g, true); break;
    case MacroId::kGx: Gx(ctx, g); break;
    case MacroId::kWid: Wid(ctx, g); break;
    case MacroId::kPxy: Place(ctx, g, true); break;
    case MacroId::kPut: Place(ctx, g, false); break;
    case MacroId::kDrawing:
      if (!LayoutDrawingMacro(ctx, g)) LayoutOrdinaryCall(ctx, g);
      break;
    case MacroId::kCalculation:
      // With no extension installed, or when it declines the call, the macro is laid out like any
      // other name with a bracket.
      if (!ctx.extension || !ctx.extension->LayoutMacro(ctx, g)) LayoutOrdinaryCall(ctx, g);
      break;
    case MacroId::kNone: LayoutOrdinaryCall(ctx, g); break;
  }
}

void Parenthesis(LayoutContext& ctx, GroupState& g) {
  // The character before the bracket (not the trail byte of a kanji that
  // happens to look like one).
  const char before = g.m >= 2 && CharClass(g.t, g.m - 1) != 2 ? g.t[size_t(g.m - 2)] : '\0';
  // In "(a)(b)" both brackets have equal priority and the later one is the split, which makes
  // "(a)" the name. That is no call, so a blank is inserted for the next split to fall on.
  if (before == ')' || before == ']' || before == '}') {
    std::string spaced;
    spaced.reserve(g.t.size() + 1);
    spaced.append(g.Name()).append(" ").append(g.t.substr(size_t(g.m - 1)));
    Relayout(ctx, g, spaced, g.mode);
    return;
  }
  const std::string_view name = g.Name();
  // Built-in names are looked up first, so a user function of the same name is not reached.
  const MacroId id = FindMacro(name);
  if (id != MacroId::kNone) {
    BuiltIn(ctx, g, id);
    return;
  }
  // The name is not empty here, since LayoutGroup handles a bracket at position 1 elsewhere. A
  // leading "!" permits expansion by itself; other names need the setting, and "@" names a running
  // calculation as well.
  const bool bang = name[0] == '!';
  const bool allowed = bang || (ctx.settings.functionsWithoutBang && name[0] != '$' &&
                                (name[0] != '@' || ctx.calculating));
  if (allowed) {
    const std::string body = ExpandCall(ctx, g.t);
    if (ctx.Failed()) return;
    if (!body.empty()) {
      Relayout(ctx, g, body, g.mode);
      return;
    }
  }
  LayoutOrdinaryCall(ctx, g);
}

}  // namespace

MacroId FindMacro(std::string_view name) {
  // "@" alone is left to the table below. Longer names never reach it: "@round" matches "@ROUND",
  // an unknown one is no macro.
  if (name.size() >= 2 && name[0] == '@') {
    const std::string upper = UpperSJ(name);
    for (const char* n : kAtMacros)
      if (upper == n) return MacroId::kCalculation;
    return MacroId::kNone;
  }
  for (const MacroName& m : kMacros)
    if (name == m.name) return m.id;
  return MacroId::kNone;
}

void LayoutOrdinaryCall(LayoutContext& ctx, GroupState& g) {
  Box* b = g.box;
  b->kind = kBoxSequence;
  b->ClearText();
  LayoutText(ctx, g.Name(), g.mode, g.size, g.x, g.y, b->A);
  // The rest begins with the bracket itself, so once that is the split it stands at position 1 and
  // LayoutGroup treats it as a plain group.
  LayoutText(ctx, g.t.substr(size_t(g.m - 1)), g.mode, g.size, g.x + WidthOf(b->A), g.y, b->B);
  if (ctx.Failed()) return;
  b->width = WidthOf(b->A) + WidthOf(b->B);
  b->y = CoreTop(b->B);
  b->height = std::max(CoreHeight(b->B) + 1, g.H + 2);
}

void LayoutGroup(LayoutContext& ctx, GroupState& g) {
  // Each branch returns to the decrement below, even after a failure, so the depth stays balanced
  // while maxDepth keeps the peak.
  if (++ctx.depth > ctx.maxDepth) ctx.maxDepth = ctx.depth;
  const char c = g.Bracket();
  if (g.m == 1 || c == ')' || c == ']' || c == '}') {
    LayoutBracketGroup(ctx, g);
  } else if (c == '[') {
    Subscript(ctx, g);
  } else if (c == '{') {
    Brace(ctx, g);
  } else {
    Parenthesis(ctx, g);
  }
  --ctx.depth;
}

}  // namespace vm
