#include "format/tree_copy.h"

#include <algorithm>
#include <cstdint>

namespace vm {

namespace {

// A block's first room: most lines have fewer boxes, so a new block seldom
// grows while it is filled.
constexpr size_t kFirstRoom = 256;

// A box still to copy: where its copy hangs (its parent's place in the
// block and the link) and whether it is a polygon's point (its C is the
// next point).
// Its parent's place, the link and the point flag are one word, written
// and read back whole: a record written field by field and read back at
// once as wider words (the walk pops what it has just pushed) is not
// forwarded from the processor's stores and waits for them.
struct Pending {
  Pending(const Box* b, uint32_t parent, int slot, bool point)
      : box(b), word(uint64_t(parent) | uint64_t(slot) << 32 | uint64_t(point) << 40) {}
  const Box* box;
  uint64_t word;
  uint32_t Parent() const { return uint32_t(word); }
  int Slot() const { return int(word >> 32) & 0xFF; }  // 0 A, 1 B, 2 C
  bool Point() const { return (word >> 40) & 1; }
};

// The walk's stack stays with the thread that copies (the formatter's), so
// that only the block itself travels with the line.
thread_local std::vector<Pending> stack;

Box*& Link(Box& b, int slot) { return slot == 0 ? b.A : slot == 1 ? b.B : b.C; }

}  // namespace

void FlatTree::Prefetch(bool forWrite) const {
  constexpr size_t kLine = 64;
  const char* at = reinterpret_cast<const char*>(boxes_.data());
  const size_t bytes = boxes_.size() * sizeof(Box);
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

void FlatTree::Grow() {
  // The links keep their places in the block while it moves.
  const uintptr_t old = reinterpret_cast<uintptr_t>(boxes_.data());
  boxes_.reserve(std::max(kFirstRoom, boxes_.capacity() * 2));
  Box* const base = boxes_.data();
  auto moved = [&](Box*& p) {
    if (p) p = base + (reinterpret_cast<uintptr_t>(p) - old) / sizeof(Box);
  };
  for (Box& b : boxes_) {
    moved(b.A);
    moved(b.B);
    moved(b.C);
  }
}

bool FlatTree::Copy(const Box* root, bool prune) {
  boxes_.clear();
  stack.clear();
  if (!root) return false;
  if (boxes_.capacity() < kFirstRoom) boxes_.reserve(kFirstRoom);
  stack.emplace_back(root, 0, 0, false);
  while (!stack.empty()) {
    const Pending at = stack.back();
    stack.pop_back();
    const Box* b = at.box;
    if (prune && b->kind == kBoxFigure) {
      boxes_.clear();
      stack.clear();
      return false;
    }
    // The block never moves while a copy is linked into it but here, and
    // then its links move with it.
    if (boxes_.size() == boxes_.capacity()) Grow();
    const bool first = boxes_.empty();
    boxes_.push_back(*b);
    Box& copy = boxes_.back();
    copy.A = copy.B = copy.C = nullptr;
    if (!first) Link(boxes_[at.Parent()], at.Slot()) = &copy;
    const uint32_t self = static_cast<uint32_t>(boxes_.size() - 1);
    const bool points = HoldsPolygonPoints(*b, at.Point());
    const Box* kids[3] = {b->A, b->B, b->C};
    for (int slot = 2; slot >= 0; --slot) {
      const Box* k = kids[slot];
      if (!k) continue;
      if (prune && LeftOutForThreads(*b, points, *k)) continue;
      stack.emplace_back(k, self, slot, points);
    }
  }
  return true;
}

}  // namespace vm
