#include "format/tree_copy.h"

#include <algorithm>
#include <cstdint>

namespace vm {

namespace {

// A block's first room: most lines have fewer boxes (about 40), so a new
// block seldom grows while it is filled, and it takes a page or less.
constexpr size_t kFirstRoom = 64;

// A box still to copy: where its copy hangs (its parent's place in the
// block and the link) and whether it is a polygon's point (its C is the
// next point).
// Its parent's place, the link and the point flag are one word, written
// and read back whole: a record written field by field and read back at
// once as wider words (the walk pops what it has just pushed) is not
// forwarded from the processor's stores and waits for them.
struct Pending {
  const Box* box;
  uint64_t word;
  static Pending Of(const Box* b, uint32_t parent, int slot, bool point) {
    return {b, uint64_t(parent) | uint64_t(slot) << 32 | uint64_t(point) << 40};
  }
  uint32_t Parent() const { return uint32_t(word); }
  int Slot() const { return int(word >> 32) & 0xFF; }  // 0 A, 1 B, 2 C
  bool Point() const { return (word >> 40) & 1; }
};

// The walk's stack stays with the thread that copies (the formatter's), so
// that only the block itself travels with the line.
thread_local std::vector<Pending> stack;

}  // namespace

void FlatTree::Prefetch(bool forWrite) const {
  constexpr size_t kLine = 64;
  const char* at = reinterpret_cast<const char*>(boxes_.data());
  const size_t bytes = size_ * sizeof(Box);
  for (size_t i = 0; i < bytes; i += kLine) {
    if (forWrite) {
      __builtin_prefetch(at + i, 1);
    } else {
      __builtin_prefetch(at + i, 0);
    }
  }
}

bool FlatTree::CopyForThreads(const Box* root) { return Copy(root, true); }

void FlatTree::CopyAll(const Box* root) { Copy(root, false); }

void FlatTree::Grow(size_t n) {
  // The links keep their places in the block while it moves.
  const uintptr_t old = reinterpret_cast<uintptr_t>(boxes_.data());
  boxes_.resize(std::max(kFirstRoom, boxes_.size() * 2));
  Box* const base = boxes_.data();
  auto moved = [&](Box*& p) {
    if (p) p = base + (reinterpret_cast<uintptr_t>(p) - old) / sizeof(Box);
  };
  for (size_t i = 0; i < n; ++i) {
    moved(base[i].A);
    moved(base[i].B);
    moved(base[i].C);
  }
}

bool FlatTree::Copy(const Box* root, bool prune) {
  size_ = 0;
  if (!root) return false;
  if (boxes_.size() < kFirstRoom) boxes_.resize(kFirstRoom);
  // The block and the stack are walked through plain pointers and counts
  // (a store into a box could otherwise be taken to change the vectors'
  // own fields, which would be read again after each).
  Box* out = boxes_.data();
  size_t room = boxes_.size();
  size_t n = 0;
  std::vector<Pending>& todo = stack;
  if (todo.size() < 64) todo.resize(64);
  Pending* st = todo.data();
  size_t depth = todo.size();
  size_t top = 0;
  auto push = [&](const Box* k, uint32_t parent, int slot, bool point) {
    if (top == depth) {
      todo.resize(depth * 2);
      st = todo.data();
      depth = todo.size();
    }
    st[top++] = Pending::Of(k, parent, slot, point);
  };
  push(root, 0, 0, false);
  while (top != 0) {
    const Pending at = st[--top];
    const Box* b = at.box;
    if (prune && b->kind == kBoxFigure) return false;
    // The block never moves while a copy is linked into it but here, and
    // then its links move with it.
    if (n == room) {
      Grow(n);
      out = boxes_.data();
      room = boxes_.size();
    }
    const uint32_t self = static_cast<uint32_t>(n);
    Box& copy = out[n++];
    copy = *b;
    copy.A = copy.B = copy.C = nullptr;
    if (self != 0) {
      Box& parent = out[at.Parent()];
      const int slot = at.Slot();
      (slot == 0 ? parent.A : slot == 1 ? parent.B : parent.C) = &copy;
    }
    const bool points = HoldsPolygonPoints(*b, at.Point());
    // C first, so that A comes off the stack first (the walk's order).
    if (const Box* k = b->C; k && !(prune && LeftOutForThreads(*b, points, *k))) push(k, self, 2, points);
    if (const Box* k = b->B; k && !(prune && LeftOutForThreads(*b, points, *k))) push(k, self, 1, points);
    if (const Box* k = b->A; k && !(prune && LeftOutForThreads(*b, points, *k))) push(k, self, 0, points);
  }
  size_ = n;
  return true;
}

}  // namespace vm
