/*
 * Lays out brackets that grow with their content. LayoutBracketGroup turns a matched pair into a
 * kBoxBrackets box and rewrites a bracket without a partner as a "bra" call laid out into the same
 * box; LayoutBra builds its box from digit codes or a default left brace. Both lay out the content
 * into B first, stop if the context has failed, and only then measure B's core to set y, height
 * and width.
 */
#include "layout/brackets_layout.h"

#include <algorithm>
#include <string>

#include "layout/eval_int.h"
#include "layout/layout_metrics.h"
#include "layout/layout_text.h"
#include "util/brackets.h"

namespace vm {

namespace {

inline bool IsOpening(char c) { return c == '(' || c == '[' || c == '{'; }

// The code of the one-sided "bra" call an unmatched bracket becomes.
const char* OneSidedCode(char c) {
  switch (c) {
    case '(': return "20";
    case ')': return "02";
    case '[': return "30";
    case ']': return "03";
    case '{': return "10";
    default: return "01";  // "}"
  }
}

// The height of a bracket drawn as its character glyph (0 for none).
int BracketGlyphHeight(LayoutContext& ctx, char c, int size) {
  if (c == ' ') return 0;
  const char text[1] = {c};
  return TextHeight(ctx, std::string_view(text, 1), size);
}

}  // namespace

char BraBracket(char digit, bool left) {
  switch (digit) {
    case '1': return left ? '{' : '}';
    case '2': return left ? '(' : ')';
    case '3': return left ? '[' : ']';
    case '4': return '|';
    default: return ' ';
  }
}

void LayoutBracketGroup(LayoutContext& ctx, GroupState& g) {
  const std::string_view t = g.t;
  const int m = g.m;
  const char c = g.Bracket();
  // m and k count from 1: for "(a+b)" m is 1 and k is 5, so the partner is t[4] and the content is
  // the 3 bytes from t[1].
  const int k = MatchBracket(t, m);
  Box* b = g.box;
  const int s = g.size;
  if (IsOpening(c) && k > m) {
    b->kind = kBoxBrackets;
    const char pair[2] = {c, t[size_t(k - 1)]};
    b->SetText(std::string_view(pair, 2));
    LayoutText(ctx, t.substr(size_t(m), size_t(k - m - 1)), g.mode, s, g.x + 2 * s + 4, g.y, b->B);
    if (ctx.Failed()) return;
    const int top = CoreTop(b->B), bottom = CoreBottom(b->B);
    const int glyphs = std::max(BracketGlyphHeight(ctx, pair[0], s), BracketGlyphHeight(ctx, pair[1], s));
    b->y = top;
    b->height = std::max({bottom - top + 1, g.H + 2, glyphs});
    b->width = 4 * s + 8 + WidthOf(b->B);
    return;
  }
  // No partner in the text: a one-sided "bra".
  std::string call = "bra(";
  call += OneSidedCode(c);
  call += ',';
  if (IsOpening(c)) {
    call.append(t.substr(0, size_t(m - 1)));
    call.append(t.substr(size_t(m)));
    call += ')';
  } else {
    // A closing bracket encloses what stands before it, and the rest follows the call: "a)b" with
    // m = 2 becomes "bra(02,a) b".
    call.append(t.substr(0, size_t(m - 1)));
    call += ") ";
    call.append(t.substr(size_t(m)));
  }
  LayoutInPlace(ctx, call, g.mode, s, g.x, g.y, b);
}

void LayoutBra(LayoutContext& ctx, GroupState& g) {
  Box* b = g.box;
  const int s = g.size;
  const std::string first = g.Arg(1);
  char left = '{', right = ' ';
  std::string content;
  if (PlainInt(first)) {
    size_t i = 0;
    while (i < first.size() && first[i] == ' ') ++i;
    left = BraBracket(first[i], true);
    right = i + 1 < first.size() ? BraBracket(first[i + 1], false) : ' ';
    content = g.Arg(2);
  } else {
    content = first;
  }
  b->kind = kBoxBrackets;
  const char pair[2] = {left, right};
  b->SetText(std::string_view(pair, 2));
  // A blank side takes no room: at size 4, code "20" gives lw = 12 and rw = 0.
  const int lw = left != ' ' ? 2 * s + 4 : 0;
  const int rw = right != ' ' ? 2 * s + 4 : 0;
  LayoutText(ctx, content, g.mode, s, g.x + lw, g.y, b->B);
  if (ctx.Failed()) return;
  if (!first.empty()) {
    // Brings the middle of the content's core to 0.44 * H below g.y: with g.y = 0, H = 20 and a
    // core from 2 to 21, the middle is 11, the target 9 and the shift -2. The extents must be
    // measured after this move.
    const int middle = (CoreTop(b->B) + CoreBottom(b->B)) / 2;
    ShiftTree(b->B, 0, g.y + RoundHalfAway(0.44 * g.H) - middle);
  }
  const int top = CoreTop(b->B), bottom = CoreBottom(b->B);
  const int glyphs = std::max(BracketGlyphHeight(ctx, left, s), BracketGlyphHeight(ctx, right, s));
  b->y = top;
  b->height = std::max(glyphs, bottom - top + 1);
  b->width = lw + WidthOf(b->B) + rw;
}

}  // namespace vm
