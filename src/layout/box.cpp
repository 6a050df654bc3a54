#include "layout/box.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "layout/layout_text.h"

namespace vm {

void Box::SetLongerText(std::string_view s) {
  const size_t n = std::min(s.size(), kTextMax);
  if (n) std::memcpy(text, s.data(), n);
  textLen = static_cast<uint8_t>(n);
}

void BoxPool::AddChunk() { chunks_.emplace_back(new Box[kChunkBoxes]); }

void BoxPool::Delete(Box* b) {
  if (!b) return;
  b->A = free_;
  b->B = b->C = nullptr;
  free_ = b;
  --live_;
  budget_.Give(kBoxCharge);
  StartOverWhenAllFree();
}

void BoxPool::StartOverWhenAllFree() {
  if (live_ != 0) return;
  free_ = nullptr;
  fresh_ = FreshBoxes{};
}

void FreeChildren(BoxPool& pool, Box* b) {
  if (!b) return;
  Box* kids[3] = {b->A, b->B, b->C};
  b->A = b->B = b->C = nullptr;
  for (Box*& k : kids) FreeTree(pool, k);
}

namespace {

// Subtrees a walk keeps for later on its own stack.
constexpr int kLater = 48;

// Links a tree's boxes in front of `list` (through A, B and C cleared) and
// counts them; the subtrees waiting are kept on a small stack of its own,
// and past it walked at once.
Box* LinkTree(Box* b, Box* list, size_t& n) {
  Box* later[kLater];
  int waiting = 0;
  for (;;) {
    while (b) {
      Box* const a = b->A;
      Box* const c = b->C;
      if (b->B) {
        if (waiting < kLater)
          later[waiting++] = b->B;
        else
          list = LinkTree(b->B, list, n);
      }
      if (a) {
        if (waiting < kLater)
          later[waiting++] = a;
        else
          list = LinkTree(a, list, n);
      }
      b->A = list;
      b->B = b->C = nullptr;
      list = b;
      ++n;
      b = c;
    }
    if (waiting == 0) return list;
    b = later[--waiting];
  }
}

}  // namespace

void BoxPool::DeleteTree(Box* root) {
  if (!root) return;
  // The boxes go onto the free list in one walk; the counts and the budget
  // are settled once at its end.
  size_t n = 0;
  free_ = LinkTree(root, free_, n);
  live_ -= n;
  budget_.Give(n * kBoxCharge);
  StartOverWhenAllFree();
}

void FreeTree(BoxPool& pool, Box*& root) {
  Box* b = root;
  root = nullptr;
  pool.DeleteTree(b);
}

namespace {

inline bool ChildrenAreParameters(uint8_t kind) { return kind == kBoxArc || kind == kBoxFigure; }
inline bool ChildrenDoNotCount(uint8_t kind) {
  return kind == kBoxFixedHeight || kind == kBoxArc || kind == kBoxFigure;
}
inline int OwnBottom(const Box* b) { return b->height == 0 ? b->y : b->y + b->height - 1; }

struct Extent {
  int top = INT_MAX;
  int bottom = INT_MIN;
};

// The walk behind MeasureFull and MoveMeasured: down the A links with the
// B and C links kept for later (beyond kLater of them, walked at once by
// recursion), so that the extents stay in registers. visit(b, top, bottom)
// takes each box into the extents and says whether its children are
// walked too.
template <typename BoxT, typename Visit>
void WalkExtents(BoxT* b, Extent& out, Visit visit) {
  BoxT* later[kLater];
  int n = 0;
  int top = out.top, bottom = out.bottom;
  auto keep = [&](BoxT* k) {
    if (n < kLater) {
      later[n++] = k;
    } else {
      Extent e{top, bottom};
      WalkExtents(k, e, visit);
      top = e.top;
      bottom = e.bottom;
    }
  };
  for (;;) {
    while (b) {
      if (!visit(b, top, bottom)) break;
      if (b->C) keep(b->C);
      if (b->B) keep(b->B);
      b = b->A;
    }
    if (n == 0) break;
    b = later[--n];
  }
  out.top = top;
  out.bottom = bottom;
}

void MeasureFull(const Box* b, Extent& out) {
  WalkExtents(b, out, [](const Box* x, int& top, int& bottom) {
    top = std::min(top, x->y);
    bottom = std::max(bottom, OwnBottom(x));
    return !ChildrenDoNotCount(x->kind);
  });
}

void MeasureCore(const Box* b, Extent& e, bool insideIntegral) {
  while (b) {
    const uint8_t k = b->kind;
    const bool skipped = k == kBoxBrackets || k == kBoxScript || k == kBoxSubscript || k == kBoxSum ||
                         k == kBoxArc || (k == kBoxIntegral && insideIntegral);
    if (skipped) {
      if (ChildrenDoNotCount(k)) return;
      b = b->B;
      continue;
    }
    if (k != kBoxRadical && k != kBoxFigure) e.top = std::min(e.top, b->y);
    e.bottom = std::max(e.bottom, OwnBottom(b));
    if (ChildrenDoNotCount(k)) return;
    if (k == kBoxIntegral) insideIntegral = true;
    MeasureCore(b->A, e, insideIntegral);
    MeasureCore(b->B, e, insideIntegral);
    b = b->C;
  }
}

// Moves (and scales) a subtree that does not count for the extents.
template <bool kScale>
void MoveUnmeasured(Box* b, double xScale, int dy) {
  while (b) {
    if (kScale) {
      b->x = RoundHalfAway(b->x * xScale);
      b->width = RoundHalfAway(b->width * xScale);
    }
    b->y += dy;
    if (ChildrenAreParameters(b->kind)) return;
    MoveUnmeasured<kScale>(b->A, xScale, dy);
    MoveUnmeasured<kScale>(b->B, xScale, dy);
    b = b->C;
  }
}

// The walk of MoveTreeMeasured.
template <bool kScale>
void MoveMeasured(Box* b, double xScale, int dy, Extent& out) {
  WalkExtents(b, out, [xScale, dy](Box* x, int& top, int& bottom) {
    if (kScale) {
      x->x = RoundHalfAway(x->x * xScale);
      x->width = RoundHalfAway(x->width * xScale);
    }
    x->y += dy;
    top = std::min(top, x->y);
    bottom = std::max(bottom, OwnBottom(x));
    if (ChildrenAreParameters(x->kind)) return false;
    if (ChildrenDoNotCount(x->kind)) {
      for (Box* k : {x->A, x->B, x->C}) MoveUnmeasured<kScale>(k, xScale, dy);
      return false;
    }
    return true;
  });
}

}  // namespace

void ScaleTreeX(Box* root, double factor, int dy) { MoveUnmeasured<true>(root, factor, dy); }

void MoveTreeMeasured(Box* b, double xScale, int dy, int& top, int& bottom) {
  Extent e;
  if (xScale != 1.0)
    MoveMeasured<true>(b, xScale, dy, e);
  else
    MoveMeasured<false>(b, xScale, dy, e);
  top = e.top == INT_MAX ? (b ? b->y : 0) : e.top;
  bottom = e.bottom == INT_MIN ? (b ? b->y : 0) : e.bottom;
}

void ShiftTree(Box* b, int dx, int dy) {
  Box* later[kLater];
  int n = 0;
  auto keep = [&](Box* k) {
    if (n < kLater)
      later[n++] = k;
    else
      ShiftTree(k, dx, dy);
  };
  for (;;) {
    while (b) {
      b->x += dx;
      b->y += dy;
      if (ChildrenAreParameters(b->kind)) break;
      if (b->C) keep(b->C);
      if (b->B) keep(b->B);
      b = b->A;
    }
    if (n == 0) break;
    b = later[--n];
  }
}

int Top(const Box* b) {
  Extent e;
  MeasureFull(b, e);
  return e.top == INT_MAX ? (b ? b->y : 0) : e.top;
}

int Bottom(const Box* b) {
  Extent e;
  MeasureFull(b, e);
  return e.bottom == INT_MIN ? (b ? b->y : 0) : e.bottom;
}

void TopAndBottom(const Box* b, int& top, int& bottom) {
  Extent e;
  MeasureFull(b, e);
  top = e.top == INT_MAX ? (b ? b->y : 0) : e.top;
  bottom = e.bottom == INT_MIN ? (b ? b->y : 0) : e.bottom;
}

int CoreTop(const Box* b) {
  Extent e;
  MeasureCore(b, e, false);
  return e.top == INT_MAX ? (b ? b->y : 0) : e.top;
}

int CoreBottom(const Box* b) {
  Extent e;
  MeasureCore(b, e, false);
  return e.bottom == INT_MIN ? (b ? b->y : 0) : e.bottom;
}

size_t CountBoxes(const Box* b) {
  size_t n = 0;
  while (b) {
    n += 1 + CountBoxes(b->A) + CountBoxes(b->B);
    b = b->C;
  }
  return n;
}

}  // namespace vm
