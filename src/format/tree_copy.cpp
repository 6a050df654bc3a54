#include "format/tree_copy.h"

namespace vm {

namespace {

constexpr uint32_t kNoParent = UINT32_MAX;

// Where a copied box hangs: its parent's place in the block and the link.
struct Link {
  uint32_t parent;
  uint8_t slot;  // 0 A, 1 B, 2 C
};
struct Pending {
  const Box* box;
  Link link;
  bool point;  // a polygon's point (its C is the next point)
};

// The walk's lists stay with the thread that copies (the formatter's), so
// that only the block itself travels with the line.
struct Scratch {
  std::vector<Link> links;
  std::vector<Pending> stack;
};
thread_local Scratch scratch;

bool IsSequence(uint8_t kind) { return kind == kBoxSequence || kind == kBoxFixedHeight; }

}  // namespace

bool FlatTree::CopyForThreads(const Box* root) { return Copy(root, true); }

void FlatTree::CopyAll(const Box* root) { Copy(root, false); }

bool FlatTree::Copy(const Box* root, bool prune) {
  boxes_.clear();
  std::vector<Link>& links = scratch.links;
  std::vector<Pending>& stack = scratch.stack;
  links.clear();
  stack.clear();
  if (!root) return false;
  stack.push_back({root, {kNoParent, 0}, false});
  while (!stack.empty()) {
    const Pending at = stack.back();
    stack.pop_back();
    const Box* b = at.box;
    if (prune && b->kind == kBoxFigure) {
      boxes_.clear();
      stack.clear();
      return false;
    }
    // The links are set once the block has all its boxes (it may move
    // while it grows).
    boxes_.push_back(*b);
    Box& copy = boxes_.back();
    copy.A = copy.B = copy.C = nullptr;
    links.push_back(at.link);
    const uint32_t self = static_cast<uint32_t>(boxes_.size() - 1);
    // Under a sequence, a box with neither text nor children draws nothing
    // and holds no printer text, and the sequence draws its children only
    // as such: it is left out (the empty step before every character of a
    // Japanese run is one). A polygon's points are such boxes too, but each
    // is a corner (the chain runs from the polygon's A along C): they all
    // stay.
    const bool points = b->kind == kBoxPoly || at.point;
    const bool sequence = prune && !points && IsSequence(b->kind);
    const Box* kids[3] = {b->A, b->B, b->C};
    for (int slot = 2; slot >= 0; --slot) {
      const Box* k = kids[slot];
      if (!k) continue;
      if (sequence && IsSequence(k->kind) && k->textLen == 0 && !k->A && !k->B && !k->C) continue;
      stack.push_back({k, {self, static_cast<uint8_t>(slot)}, points});
    }
  }
  for (size_t i = 1; i < boxes_.size(); ++i) {
    Box& parent = boxes_[links[i].parent];
    Box* const at = &boxes_[i];
    switch (links[i].slot) {
      case 0: parent.A = at; break;
      case 1: parent.B = at; break;
      default: parent.C = at; break;
    }
  }
  return true;
}

}  // namespace vm
