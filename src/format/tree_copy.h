// A laid-out tree copied into one block of boxes, for a print thread. The
// formatter frees its own boxes as soon as the copy is made, so the boxes
// of its pool are only ever touched on its own processor and are handed out
// again, still in its caches, for the next line; the print thread reads the
// line as one block in order (the copy is laid out in the order the tree is
// walked: a box, then its A, its B and its C). The copy is made of plain
// Box records whose links point into the block, so that drawing, the
// printer-text collection and the moves between strips work on it as on
// any tree.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "layout/box.h"

namespace vm {

// What a tree for the print threads leaves out. Under a sequence, a box
// with neither text nor children draws nothing and holds no printer text,
// and the sequence draws its children only as such: it goes (the empty
// step before every character of a Japanese run is one). A polygon's
// points are such boxes too, but each is a corner (the chain runs from the
// polygon's A along C): they all stay.
inline bool IsSequenceBox(uint8_t kind) { return kind == kBoxSequence || kind == kBoxFixedHeight; }
// Whether a box is a polygon or one of its points (`point`: its parent's
// answer), whose children all stay.
inline bool HoldsPolygonPoints(const Box& b, bool point) { return point || b.kind == kBoxPoly; }
// Whether child k of b goes (`points`: HoldsPolygonPoints of b).
inline bool LeftOutForThreads(const Box& b, bool points, const Box& k) {
  return !points && IsSequenceBox(b.kind) && IsSequenceBox(k.kind) && k.textLen == 0 && !k.A && !k.B && !k.C;
}

class FlatTree {
 public:
  FlatTree() = default;
  // A copy's links point into its own block: a FlatTree is moved, never
  // copied.
  FlatTree(const FlatTree&) = delete;
  FlatTree& operator=(const FlatTree&) = delete;
  FlatTree(FlatTree&& other) noexcept { *this = std::move(other); }
  FlatTree& operator=(FlatTree&& other) noexcept {
    boxes_ = std::move(other.boxes_);
    size_ = other.size_;
    other.boxes_.clear();
    other.size_ = 0;
    return *this;
  }

  // The tree at `root` without the boxes that draw and print nothing where
  // they are (as PrepareTreeForThreads drops them). False, and an empty
  // copy, when the tree holds a box that only the formatter's thread may
  // draw (a figure reads files) or there is no tree; the source is left as
  // it was either way. The block keeps its room for the next copy.
  bool CopyForThreads(const Box* root);
  // The whole tree, box for box.
  void CopyAll(const Box* root);

  // The copy's root (null when empty).
  Box* Root() { return size_ == 0 ? nullptr : boxes_.data(); }
  const Box* Root() const { return size_ == 0 ? nullptr : boxes_.data(); }
  size_t Size() const { return size_; }
  void Clear() { size_ = 0; }

  // Asks the processor to fetch the copy's boxes ahead of a walk over them
  // on another thread than the one that made it (they come from the other
  // processor's cache); forWrite fetches them to be written over by the
  // next copy.
  void Prefetch(bool forWrite) const;

 private:
  bool Copy(const Box* root, bool prune);
  // More room for the block, the links of its first n boxes moved with it.
  void Grow(size_t n);

  std::vector<Box> boxes_;  // the block's room; the copy is its first size_ boxes
  size_t size_ = 0;
};

}  // namespace vm
