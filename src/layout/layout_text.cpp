#include "layout/layout_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <string>

#include "layout/layout_metrics.h"
#include "layout/macros.h"
#include "layout/user_functions.h"
#include "util/brackets.h"
#include "util/sjis.h"

namespace vm {

namespace {

// What a byte is to the split search: a character ranked only by what
// comes before it (neither an operator, a bracket nor a double-byte lead),
// a lead, a bracket, or an operator with its rank above the depth's.
enum SplitKind : uint8_t { kSplitPlain, kSplitLead, kSplitOpen, kSplitClose, kSplitSlash, kSplitOperator };

struct SplitByte {
  uint8_t kind = kSplitPlain;
  uint8_t rank = 0;
  bool firstStays = false;
};

constexpr std::array<SplitByte, 256> MakeSplitBytes() {
  std::array<SplitByte, 256> a{};
  for (int c = 0; c < 256; ++c)
    if (IsLead(static_cast<unsigned char>(c))) a[size_t(c)].kind = kSplitLead;
  auto op = [&](char c, uint8_t rank, bool firstStays = false) {
    a[static_cast<unsigned char>(c)] = SplitByte{kSplitOperator, rank, firstStays};
  };
  op('_', 2);
  for (char c : {' ', ',', '<', '=', '>', '|'}) op(c, 4);
  op('+', 8);
  op('-', 8);
  op('*', 16);
  op('\\', 16);
  op('^', 64, true);
  op('#', 128, true);
  a['/'].kind = kSplitSlash;
  for (char c : {'(', '[', '{'}) a[static_cast<unsigned char>(c)].kind = kSplitOpen;
  for (char c : {')', ']', '}'}) a[static_cast<unsigned char>(c)].kind = kSplitClose;
  return a;
}

constexpr std::array<SplitByte, 256> kSplitBytes = MakeSplitBytes();

bool PlainSplitChar(unsigned char c) { return kSplitBytes[c].kind == kSplitPlain; }

}  // namespace

namespace {

// The split search. note(pos) is told every position that becomes the best
// so far, left to right; the last one told is the split point.
template <typename Note>
int FindSplit(std::string_view t, const PageSettings& settings, Note note) {
  constexpr int kLimit = 4096;
  const int slash = settings.slashBindsStrongly ? 32 : 16;
  int best = 0;
  int bestPri = kLimit;
  int depth = 0;
  bool afterClose = false;
  const size_t n = t.size();
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(t[i]);
    const int d = depth * 512;
    const size_t pos = i + 1;
    int pri;
    bool firstStays = false;
    bool close = false;
    const SplitByte k = kSplitBytes[c];
    if (k.kind == kSplitPlain) {
      pri = d + (afterClose ? 256 : 8192);
      // Letters and digits after this one rank past every split (as long
      // as the brackets have not closed far more than they opened), so
      // a word is passed over at once: English lines split word by word.
      if (d + 8192 >= kLimit)
        while (i + 1 < n && PlainSplitChar(static_cast<unsigned char>(t[i + 1]))) ++i;
    } else if (k.kind == kSplitLead) {
      pri = d + (afterClose ? 128 : 512);
      firstStays = true;
      ++i;  // the trail byte
      // The characters that follow in the run rank no lower than this one
      // and the first of equals stays, so none of them can be the split.
      // Skipping them keeps the split search of long Japanese lines, which
      // runs once per character, from reading every byte.
      while (i + 1 < n && IsLead(static_cast<unsigned char>(t[i + 1]))) i += 2;
    } else if (k.kind == kSplitOperator) {
      pri = d + k.rank;
      firstStays = k.firstStays;
    } else if (k.kind == kSplitSlash) {
      pri = d + slash;
    } else if (k.kind == kSplitOpen) {
      ++depth;
      pri = depth * 512;
    } else {
      pri = d + 1;
      --depth;
      close = true;
    }
    if (pri < kLimit && (pri < bestPri || (pri == bestPri && !firstStays))) {
      best = static_cast<int>(pos);
      bestPri = pri;
      note(pos);
    }
    afterClose = close;
  }
  return best;
}

}  // namespace

int SplitPosition(std::string_view t, const PageSettings& settings) {
  return FindSplit(t, settings, [](size_t) {});
}

static_assert(LayoutContext::kTextMax <= 255, "split points are kept in bytes");

int SplitPosition(std::string_view t, const PageSettings& settings, SplitPrefixes::Position* at, int& count) {
  count = 0;
  return FindSplit(t, settings, [&](size_t pos) { at[count++] = static_cast<SplitPrefixes::Position>(pos); });
}

int SplitPrefixes::Split(size_t n, SplitPrefixes* left) const {
  int i = count;
  while (i > 0 && at[i - 1] > n) --i;
  if (left) *left = SplitPrefixes{at, i > 0 ? i - 1 : 0};
  return i > 0 ? at[i - 1] : 0;
}

bool IsParenGroup(std::string_view t) {
  return t.size() >= 2 && t[0] == '(' && MatchBracket(t, 1) == static_cast<int>(t.size());
}

std::string_view StripParens(std::string_view t) { return IsParenGroup(t) ? t.substr(1, t.size() - 2) : t; }

std::string_view GroupInside(std::string_view t, int m) {
  if (m < 1 || static_cast<size_t>(m) > t.size()) return {};
  const int k = MatchBracket(t, m);
  if (k > m) return t.substr(static_cast<size_t>(m), static_cast<size_t>(k - m - 1));
  return t.substr(static_cast<size_t>(m));
}

namespace {

Box* LayoutTextKnowing(LayoutContext& ctx, std::string_view text, int mode, int size, int x, int y, Box*& slot,
                       const SplitPrefixes* known);

inline std::string_view Sub(std::string_view t, size_t from, size_t len = std::string_view::npos) {
  return from >= t.size() ? std::string_view() : t.substr(from, len);
}

// One step of LayoutText: the text, where it goes and the box being built.
struct Step {
  LayoutContext& ctx;
  std::string_view t;
  int mode;
  int s;
  int x;
  int y;
  int H;
  Box* b;
  // The split points of t's prefixes that end before its own split point.
  SplitPrefixes left;

  Box* Lay(std::string_view text, int m, int size, int px, int py, Box*& slot) {
    return LayoutText(ctx, text, m, size, px, py, slot);
  }
  // A prefix of t before the split point: its split is known.
  Box* LayPrefix(std::string_view text, int m, int size, int px, int py, Box*& slot) {
    return LayoutTextKnowing(ctx, text, m, size, px, py, slot, &left);
  }
  // t's left operand, without its outer parentheses if it is one group.
  Box* LayOperand(std::string_view text, int m, int size, int px, int py, Box*& slot) {
    if (IsParenGroup(text)) return Lay(StripParens(text), m, size, px, py, slot);
    return LayPrefix(text, m, size, px, py, slot);
  }

  // Text split at a blank or "_" (position p, 1-based).
  void Blank(int p) {
    const bool wide = p == 1 || t[size_t(p - 2)] == ' ';
    const int gap = wide ? DoubleByteAdvance(s, ctx.settings) / 2 : (t[size_t(p - 1)] == '_' ? s : 0);
    LayPrefix(Sub(t, 0, size_t(p - 1)), mode, s, x, y, b->A);
    const int wa = WidthOf(b->A);
    Lay(Sub(t, size_t(p)), mode, s, x + wa + gap, y, b->C);
    b->x = x + wa;
    b->width = wa + gap + WidthOf(b->C);
    b->height = H;
    b->SetText(" ");
  }

  // "#": B with limits A above and C below.
  void Limits(int p) {
    b->kind = kBoxScript;
    const int h = HalfSize(s);
    LayOperand(Sub(t, 0, size_t(p - 1)), mode, s, x, y, b->B);
    const std::string_view right = Sub(t, size_t(p));
    if (IsParenGroup(right)) {
      Lay(GetArg(right, 1, 1), mode, h, x, y, b->A);
      Lay(GetArg(right, 1, 2), mode, h, x, y, b->C);
    } else {
      Lay(right, mode, h, x, y, b->A);
    }
    if (ctx.Failed()) return;
    const int top = Top(b->B), bottom = Bottom(b->B);
    if (b->A && Bottom(b->A) > top - 2) ShiftTree(b->A, 0, top - 2 - Bottom(b->A));
    if (b->C && Top(b->C) < bottom + 2) ShiftTree(b->C, 0, bottom + 2 - Top(b->C));
    const int w = std::max({WidthOf(b->A), WidthOf(b->B), WidthOf(b->C)});
    for (Box* k : {b->A, b->B, b->C})
      if (k) ShiftTree(k, (w - k->width) / 2, 0);
    b->width = w;
  }

  // Infix operators: A, the operator glyph, C.
  void Infix(int p, std::string_view op, int leftLen) {
    LayPrefix(Sub(t, 0, size_t(leftLen)), mode, s, x, y, b->A);
    const int wa = WidthOf(b->A);
    int wo = 0, ho = 0;
    TextWidthAndHeight(ctx, op, mode, s, wo, ho);
    Lay(Sub(t, size_t(p)), mode, s, x + wa + wo, y, b->C);
    b->x = x + wa;
    b->width = wa + wo + WidthOf(b->C);
    b->height = ho;
    b->SetText(op);
  }

  void Operator(int p) {
    const char c = t[size_t(p - 1)];
    const int L = static_cast<int>(t.size());
    std::string_view op = Sub(t, size_t(p - 1), 1);
    int leftLen = p - 1;
    if (c == '*') {
      if (ctx.calculating) {
        op = {};
      } else if (p < L && t[size_t(p)] >= '0' && t[size_t(p)] <= '9') {
        op = "$times";
      } else if (p == 1 || p == L) {
        op = "$dot";
      } else {
        op = {};
      }
    } else if (p >= 2) {
      const char before = t[size_t(p - 2)];
      if (c == '=' && before == '>') {
        op = "\x81\x86";  // "≧"
        leftLen = p - 2;
      } else if (c == '=' && before == '<') {
        op = "\x81\x85";  // "≦"
        leftLen = p - 2;
      } else if (c == '>' && before == '<') {
        op = "\x81\x82";  // "≠"
        leftLen = p - 2;
      }
    }
    Infix(p, op, leftLen);
  }

  // "/" (with rule) and "\" (without): A over C.
  void Fraction(int p, bool rule) {
    b->kind = rule ? kBoxFraction : kBoxStack;
    const int L = static_cast<int>(t.size());
    LayOperand(Sub(t, 0, size_t(p - 1)), mode, s, x, y, b->A);
    Lay(StripParens(Sub(t, size_t(p))), mode, s, x, y, b->C);
    if (ctx.Failed()) return;
    int ruleY;
    if (p == 1) {
      ruleY = Top(b->C) - 3;
    } else if (p == L) {
      ruleY = Bottom(b->A) + 3;
    } else {
      const int q = 3 * H / 4;
      ShiftTree(b->A, 0, -q);
      ShiftTree(b->C, 0, q);
      ruleY = y + RoundHalfAway(H / 2.0);
      if (Bottom(b->A) > ruleY - 3) ShiftTree(b->A, 0, ruleY - 3 - Bottom(b->A));
      if (Top(b->C) < ruleY + 3) ShiftTree(b->C, 0, ruleY + 3 - Top(b->C));
    }
    const int wa = WidthOf(b->A), wc = WidthOf(b->C);
    const int wide = std::max(wa, wc);
    if (rule) {
      Box* wider = wa >= wc ? b->A : b->C;
      Box* narrower = wa >= wc ? b->C : b->A;
      ShiftTree(wider, s, 0);
      ShiftTree(narrower, s + (wide - WidthOf(narrower)) / 2, 0);
      b->width = wide + 2 * s + 2;
    } else {
      b->width = wide + 2;
    }
    b->y = ruleY;
  }

  // "^": B with a superscript A and an optional subscript C.
  void Superscript(int p) {
    const int L = static_cast<int>(t.size());
    if (p == L) {  // a "^" at the end is the character itself
      LayPrefix(Sub(t, 0, size_t(p - 1)), mode, s, x, y, b->A);
      Lay("^", mode, s, x + WidthOf(b->A), y, b->C);
      b->width = WidthOf(b->A) + WidthOf(b->C);
      return;
    }
    b->kind = kBoxScript;
    const int h = HalfSize(s);
    LayPrefix(Sub(t, 0, size_t(p - 1)), mode, s, x, y, b->B);
    const int sx = x + WidthOf(b->B);
    const int sy = y - H / 8;
    const std::string_view right = Sub(t, size_t(p));
    if (IsParenGroup(right)) {
      Lay(GetArg(right, 1, 1), mode, h, sx, sy, b->A);
      const std::string sub = GetArg(right, 1, 2);
      if (!sub.empty()) Lay(sub, mode, h, sx, sy, b->C);
    } else {
      Lay(right, mode, h, sx, sy, b->A);
    }
    if (ctx.Failed()) return;
    const int limit = CoreTop(b->B) + RoundHalfAway(0.44 * H);
    if (Bottom(b->A) > limit) ShiftTree(b->A, 0, limit - Bottom(b->A));
    if (b->C) {
      const bool textBase = b->B && (b->B->kind == kBoxLeaf || b->B->kind == kBoxChar);
      const int floor = textBase ? CoreBottom(b->B) - RoundHalfAway(0.44 * H) : y + RoundHalfAway(0.56 * H);
      if (Top(b->C) < floor) ShiftTree(b->C, 0, floor - Top(b->C));
      b->width = WidthOf(b->B) + std::max(WidthOf(b->A), WidthOf(b->C));
    } else {
      b->width = WidthOf(b->B) + WidthOf(b->A);
    }
  }

  // Juxtaposition: A, the double-byte character at p as the box's glyph,
  // C; or A and C = t[p..] side by side.
  void Juxtapose(int p) {
    LayPrefix(Sub(t, 0, size_t(p - 1)), mode, s, x, y, b->A);
    const int wa = WidthOf(b->A);
    if (IsLead(static_cast<unsigned char>(t[size_t(p - 1)]))) {
      const int adv = DoubleByteAdvance(s, ctx.settings);
      Lay(Sub(t, size_t(p + 1)), mode, s, x + wa + adv, y, b->C);
      b->x = x + wa;
      b->height = H;
      b->SetText(Sub(t, size_t(p - 1), 2));
      b->width = wa + adv + WidthOf(b->C);
    } else {
      Lay(Sub(t, size_t(p - 1)), mode, s, x + wa, y, b->C);
      b->width = wa + WidthOf(b->C);
    }
  }

  void Group(int p) {
    GroupState g;
    g.t = t;
    g.m = p;
    g.mode = mode;
    g.size = s;
    g.x = x;
    g.y = y;
    g.H = H;
    g.box = b;
    LayoutGroup(ctx, g);
  }

  // A text leaf (kBoxLeaf).
  void Leaf(std::string_view text) {
    b->kind = kBoxLeaf;
    b->SetText(CutSJ(text, Box::kTextMax));
    const std::string_view stored = b->Text();
    int w = 0, h = 0;
    TextWidthAndHeight(ctx, stored, mode, s, w, h);
    if (ctx.rotation & 1) std::swap(w, h);
    b->width = w;
    b->height = h;
  }

  // Math and text modes without a split point.
  void Word() {
    const size_t L = t.size();
    const char c0 = t[0];
    if (c0 == '!') {
      const std::string value = NamedText(ctx, t);
      if (ctx.Failed()) return;
      LayoutInPlace(ctx, value, mode, s, x, y, b);
      return;
    }
    if (c0 == '&' && L > 1) {
      Leaf(t.substr(1));
      return;
    }
    if (L > Box::kTextMax && c0 != '$') {
      const size_t half = L / 2;
      std::string cut;
      cut.reserve(L + 4);
      if (c0 == '@') {
        cut.append(t.substr(0, half + 1)).append(" @").append(t.substr(half + 1));
      } else if (t[half] == '!' || t[half] == '&') {
        cut.append(t.substr(0, half)).append(" @").append(1, t[half]).append(" ").append(t.substr(half + 1));
      } else {
        cut.append(t.substr(0, half)).append(" ").append(t.substr(half));
      }
      LayoutInPlace(ctx, cut, mode, s, x, y, b);
      return;
    }
    Leaf(t == "$" ? std::string_view("@$") : t);
  }

  void MathOrText(int p) {
    const int L = static_cast<int>(t.size());
    if (p <= 0 || L <= 1) {
      Word();
      return;
    }
    const auto c = static_cast<unsigned char>(t[size_t(p - 1)]);
    if (IsLead(c)) {
      Juxtapose(p);
      return;
    }
    switch (c) {
      case ' ':
      case '_': Blank(p); break;
      case '#': Limits(p); break;
      case '(':
      case ')':
      case '[':
      case ']':
      case '{':
      case '}': Group(p); break;
      case '*':
      case '+':
      case ',':
      case '-':
      case ':':
      case '<':
      case '=':
      case '>':
      case '|': Operator(p); break;
      case '/':
        if (mode == kModeText)
          Infix(p, "/", p - 1);
        else
          Fraction(p, true);
        break;
      case '\\': Fraction(p, false); break;
      case '^': Superscript(p); break;
      default: Juxtapose(p); break;
    }
  }

  void English(int p) {
    b->height = H;
    const size_t L = t.size();
    if (p > 0 && IsLead(static_cast<unsigned char>(t[size_t(p - 1)]))) {
      LayPrefix(Sub(t, 0, size_t(p - 1)), kModeEnglish, s, x, y, b->A);
      const int wa = WidthOf(b->A);
      const int adv = DoubleByteAdvance(s, ctx.settings);
      Lay(Sub(t, size_t(p + 1)), kModeEnglish, s, x + wa + adv, y, b->C);
      b->x = x + wa;
      b->SetText(Sub(t, size_t(p - 1), 2));
      b->width = wa + adv + WidthOf(b->C);
      return;
    }
    if (L == 1) {
      b->kind = kBoxChar;
      b->SetText(t);
      b->width = SingleByteWidth(ctx, static_cast<unsigned char>(t[0]), s);
      return;
    }
    if (t[0] == '{' && t[1] == '@' && p == 1) {
      std::string line(t);
      std::string err;
      if (!PrepareLine(line, ctx.Prepare(), err)) {
        ctx.Fail(err);
        return;
      }
      std::string_view inside(line);
      inside = Sub(inside, 2);
      if (!inside.empty() && inside.back() == '}') inside.remove_suffix(1);
      LayoutInPlace(ctx, inside, kModeMath, s, x, y, b);
      return;
    }
    if (t[0] == '{' && t[1] != '@') {
      Lay("{", kModeEnglish, s, x, y, b->A);
      Lay(Sub(t, 1), kModeEnglish, s, x + WidthOf(b->A), y, b->C);
      b->width = WidthOf(b->A) + WidthOf(b->C);
      return;
    }
    if (p > 1 && t[size_t(p - 1)] == '{') {
      Group(p);
      return;
    }
    if (p > 0) {
      LayPrefix(Sub(t, 0, size_t(p - 1)), kModeEnglish, s, x, y, b->A);
      int cx = x + WidthOf(b->A);
      const char ch = t[size_t(p - 1)];
      const bool silent = ch == '_' && !ctx.settings.underscorePrinted &&
                          !(p >= 2 && t[size_t(p - 2)] == '_' && CharClass(t, p - 1) != 2);
      if (!silent) {
        Lay(Sub(t, size_t(p - 1), 1), kModeEnglish, s, cx, y, b->B);
        cx += WidthOf(b->B);
      }
      Lay(Sub(t, size_t(p)), kModeEnglish, s, cx, y, b->C);
      b->width = cx - x + WidthOf(b->C);
      return;
    }
    const size_t half = L / 2;
    LayPrefix(t.substr(0, half), kModeEnglish, s, x, y, b->A);
    Lay(t.substr(half), kModeEnglish, s, x + WidthOf(b->A), y, b->B);
    b->width = WidthOf(b->A) + WidthOf(b->B);
  }
};

}  // namespace

namespace {

// A layout step that cannot go on: the memory and depth checks in their
// order, the error text and the stop flag. Out of line: it is rare.
[[gnu::noinline]] Box* RefuseStep(LayoutContext& ctx) {
  if (ctx.pool.Budget().LargestFree() < LayoutContext::kHeapReserve)
    ctx.Fail("Mem.Over.");
  else if (ctx.depth > LayoutContext::kMaxDepth || ctx.StackLow())
    ctx.Fail("Err:Syntax#L");
  ctx.state.stopFlag = true;
  return nullptr;
}

[[gnu::noinline]] Box* NoBox(LayoutContext& ctx) {
  ctx.Fail("Mem.Over.");
  return nullptr;
}

// The start of every layout step: the memory and depth checks, the box in
// the slot (children freed) or a new one, the depth count, the plain
// fields. Null when the step fails; with the stop flag set unless it was
// the box itself that could not be had.
inline Box* BeginStep(LayoutContext& ctx, Box*& slot, int size, int x, int y) {
  if (ctx.pool.Budget().LargestFree() < LayoutContext::kHeapReserve || ctx.depth > LayoutContext::kMaxDepth ||
      ctx.StackLow() || ctx.Failed())
    return RefuseStep(ctx);
  Box* b = slot;
  if (!b) {
    b = slot = ctx.pool.NewUnfilled();
    if (!b) return NoBox(ctx);
    b->A = b->B = b->C = nullptr;
  } else if (b->A || b->B || b->C) {
    FreeChildren(ctx.pool, b);
  }
  if (++ctx.depth > ctx.maxDepth) ctx.maxDepth = ctx.depth;
  b->kind = kBoxSequence;
  b->size = static_cast<uint8_t>(size < 0 ? 0 : (size > 255 ? 255 : size));
  b->rotation = 0;
  b->ClearText();
  b->x = x;
  b->y = y;
  b->width = 0;
  b->height = 0;
  return b;
}

// Whether the text is whole double-byte characters and nothing else.
bool DoubleByteRun(std::string_view t) {
  if (t.size() % 2 != 0) return false;
  for (size_t i = 0; i < t.size(); i += 2)
    if (!IsLead(static_cast<unsigned char>(t[i]))) return false;
  return true;
}

// A run of double-byte characters outside English mode, laid out as the
// steps would lay it out (the split is always after its first character:
// an empty box before the character, the rest of the run after it, down to
// an empty box after the last) but in a loop: Japanese running text is
// mostly such runs, and a step per character was most of its layout.
void LayDoubleByteRun(LayoutContext& ctx, std::string_view text, int size, int x, int y, Box* b) {
  const int H = GlyphHeightOfSize(size);
  const int adv = DoubleByteAdvance(size, ctx.settings);
  thread_local std::vector<Box*> chain;
  chain.clear();
  chain.push_back(b);
  Box* cur = b;
  int cx = x;
  for (size_t at = 0;; at += 2) {
    // The empty text before the character.
    if (BeginStep(ctx, cur->A, size, cx, y)) --ctx.depth;
    // The rest of the run after it (a step that fails at once, setting the
    // stop flag, when anything failed).
    Box* next = BeginStep(ctx, cur->C, size, cx + adv, y);
    if (!next) break;
    if (at + 2 >= text.size()) {
      --ctx.depth;
      break;
    }
    chain.push_back(next);
    cur = next;
    cx += adv;
  }
  // What each step does when the steps after it are done, the last first.
  for (size_t i = chain.size(); i-- > 0;) {
    Box* c = chain[i];
    const int wa = WidthOf(c->A);
    c->x = x + int(i) * adv + wa;
    c->height = H;
    c->SetText(text.substr(2 * i, 2));
    c->width = wa + adv + WidthOf(c->C);
    if (i > 0) --ctx.depth;
  }
}

}  // namespace

namespace {

// LayoutText of a text whose split points are known (`known`: those of a
// text it is a prefix of) or, without them, searched for.
Box* LayoutTextKnowing(LayoutContext& ctx, std::string_view text, int mode, int size, int x, int y, Box*& slot,
                       const SplitPrefixes* known) {
  Box* b = BeginStep(ctx, slot, size, x, y);
  if (!b) return slot;
  if (text.size() > LayoutContext::kTextMax) text = text.substr(0, LayoutContext::kTextMax);
  if (!text.empty()) {
    if (mode != kModeEnglish && DoubleByteRun(text)) {
      LayDoubleByteRun(ctx, text, size, x, y, b);
    } else {
      Step st{ctx, text, mode, size, x, y, GlyphHeightOfSize(size), b, {}};
      SplitPrefixes::Position found[LayoutContext::kTextMax];
      SplitPrefixes own{found, 0};
      int p;
      if (text.size() == 1) {
        // One byte: a lone lead byte is its own split point, and of any other
        // byte the split point is not looked at (it is a leaf, a character).
        p = IsLead(static_cast<unsigned char>(text[0])) ? 1 : 0;
      } else {
        if (known)
          own = *known;
        else
          SplitPosition(text, ctx.settings, found, own.count);
        p = own.Split(text.size(), &st.left);
      }
      if (mode == kModeEnglish)
        st.English(p);
      else
        st.MathOrText(p);
    }
  }
  --ctx.depth;
  return b;
}

}  // namespace

Box* LayoutText(LayoutContext& ctx, std::string_view text, int mode, int size, int x, int y, Box*& slot) {
  return LayoutTextKnowing(ctx, text, mode, size, x, y, slot, nullptr);
}

}  // namespace vm
