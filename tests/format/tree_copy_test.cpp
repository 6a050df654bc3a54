// The copy of a laid-out tree for a print thread: the same tree in one block
// (links into the block, the walk's order), without the boxes that draw
// nothing, and no copy of a tree with a figure.
#include "format/tree_copy.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "format/print_pipeline.h"
#include "layout/layout_dump.h"
#include "platform/memory_budget.h"

namespace vm {
namespace {

// Boxes for hand-made trees; they live as long as the builder.
struct Trees {
  std::deque<Box> boxes;
  Box* Make(uint8_t kind, int x, std::string_view text = {}, Box* a = nullptr, Box* b = nullptr, Box* c = nullptr) {
    Box& box = boxes.emplace_back();
    box.kind = kind;
    box.x = x;
    box.y = x / 2;
    box.width = 10 + x;
    box.height = 24;
    box.size = 4;
    box.SetText(text);
    box.A = a;
    box.B = b;
    box.C = c;
    return &box;
  }
  Box* Empty() { return Make(kBoxSequence, 0); }
};

// Every box of the copy lies in its block, and each box comes after its
// parent (the walk's order: a box, then A, B and C).
void ExpectInBlock(const FlatTree& copy) {
  const Box* first = copy.Root();
  ASSERT_NE(first, nullptr);
  const Box* end = first + copy.Size();
  for (const Box* b = first; b != end; ++b)
    for (const Box* k : {b->A, b->B, b->C})
      if (k) {
        EXPECT_GT(k, b);
        EXPECT_LT(k, end);
      }
}

TEST(TreeCopy, AWholeCopyIsTheSameTreeInOneBlockInTheWalksOrder) {
  Trees t;
  // A fraction over a script, a matrix's chain of cells, a text box.
  Box* cells = t.Make(kBoxSequence, 40, "a", nullptr, nullptr, t.Make(kBoxSequence, 50, "b"));
  Box* root = t.Make(kBoxSequence, 1, {},
                     t.Make(kBoxFraction, 2, {}, t.Make(kBoxLeaf, 3, "x"), nullptr,
                            t.Make(kBoxScript, 4, {}, t.Make(kBoxLeaf, 5, "2"), t.Make(kBoxLeaf, 6, "y"))),
                     t.Make(kBoxMatrix, 30, {}, nullptr, nullptr, cells), t.Make(kBoxChar, 60, "Q"));
  FlatTree copy;
  copy.CopyAll(root);
  EXPECT_EQ(copy.Size(), CountBoxes(root));
  EXPECT_EQ(DumpLayout(copy.Root()), DumpLayout(root));
  ExpectInBlock(copy);
  // The walk's order: root, its A (the fraction) and the fraction's A.
  EXPECT_EQ(copy.Root()[1].kind, kBoxFraction);
  EXPECT_EQ(copy.Root()[2].Text(), "x");
  // A copy is its own: moving it leaves the source where it was.
  ShiftTree(copy.Root(), -584, 0);
  EXPECT_EQ(root->A->A->x, 3);
  EXPECT_EQ(copy.Root()->A->A->x, 3 - 584);
}

TEST(TreeCopy, TheCopyForThreadsLeavesOutWhatDrawsNothing) {
  struct Case {
    const char* name;
    std::function<Box*(Trees&)> tree;
    std::function<Box*(Trees&)> expected;  // the same tree as the copy should be
  };
  const Case cases[] = {
      {"the empty steps of a sequence go",
       [](Trees& t) {
         return t.Make(kBoxSequence, 1, {}, t.Empty(), t.Make(kBoxLeaf, 2, "x", t.Empty()),
                       t.Make(kBoxSequence, 3, {}, t.Empty(), nullptr, t.Make(kBoxFixedHeight, 0)));
       },
       [](Trees& t) {
         return t.Make(kBoxSequence, 1, {}, nullptr, t.Make(kBoxLeaf, 2, "x", t.Empty()),
                       t.Make(kBoxSequence, 3, {}, nullptr, nullptr, nullptr));
       }},
      {"a box with text or children stays",
       [](Trees& t) {
         return t.Make(kBoxSequence, 1, {}, t.Make(kBoxSequence, 2, "a"), t.Make(kBoxSequence, 3, {}, t.Empty()));
       },
       [](Trees& t) { return t.Make(kBoxSequence, 1, {}, t.Make(kBoxSequence, 2, "a"), t.Make(kBoxSequence, 3)); }},
      {"every point of a polygon stays, the last one too",
       [](Trees& t) {
         Box* points = t.Make(kBoxSequence, 5, {}, nullptr, nullptr, t.Make(kBoxSequence, 6, {}, nullptr, nullptr,
                                                                               t.Make(kBoxSequence, 0)));
         return t.Make(kBoxSequence, 1, {}, t.Make(kBoxPoly, 4, "13P", points));
       },
       [](Trees& t) {
         Box* points = t.Make(kBoxSequence, 5, {}, nullptr, nullptr, t.Make(kBoxSequence, 6, {}, nullptr, nullptr,
                                                                               t.Make(kBoxSequence, 0)));
         return t.Make(kBoxSequence, 1, {}, t.Make(kBoxPoly, 4, "13P", points));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Trees t;
    Box* root = c.tree(t);
    const std::string before = DumpLayout(root);
    FlatTree copy;
    ASSERT_TRUE(copy.CopyForThreads(root));
    EXPECT_EQ(DumpLayout(copy.Root()), DumpLayout(c.expected(t)));
    ExpectInBlock(copy);
    EXPECT_EQ(DumpLayout(root), before) << "the source is left as it was";
    // The tree pruned where it is, as a line drawn on the formatter's
    // thread is, is the same as the copy.
    MemoryBudget budget(MemoryBudget::kDefaultBytes);
    BoxPool pool(budget);
    Box* pooled = nullptr;
    std::vector<std::pair<const Box*, Box**>> todo = {{root, &pooled}};
    while (!todo.empty()) {
      auto [from, slot] = todo.back();
      todo.pop_back();
      Box* b = pool.New();
      *b = *from;
      b->A = b->B = b->C = nullptr;
      *slot = b;
      if (from->A) todo.push_back({from->A, &b->A});
      if (from->B) todo.push_back({from->B, &b->B});
      if (from->C) todo.push_back({from->C, &b->C});
    }
    ASSERT_TRUE(PrepareTreeForThreads(pool, pooled));
    EXPECT_EQ(DumpLayout(pooled), DumpLayout(copy.Root()));
    FreeTree(pool, pooled);
  }
}

TEST(TreeCopy, ATreeWithAFigureIsNotCopied) {
  Trees t;
  Box* root = t.Make(kBoxSequence, 1, {}, t.Make(kBoxLeaf, 2, "x"),
                     t.Make(kBoxFixedHeight, 3, {}, nullptr, t.Make(kBoxFigure, 4, "PHOTO")));
  FlatTree copy;
  copy.CopyAll(t.Make(kBoxLeaf, 9, "old"));
  EXPECT_FALSE(copy.CopyForThreads(root));
  EXPECT_EQ(copy.Size(), 0u);
  EXPECT_EQ(copy.Root(), nullptr);
  EXPECT_FALSE(copy.CopyForThreads(nullptr));
  // The whole copy takes figures too (the formatter's thread draws them).
  copy.CopyAll(root);
  EXPECT_EQ(DumpLayout(copy.Root()), DumpLayout(root));
}

TEST(TreeCopy, ABlockThatHeldABiggerTreeHoldsASmallerOneAlone) {
  Trees t;
  Box* big = t.Make(kBoxSequence, 1);
  for (int i = 0; i < 300; ++i) big = t.Make(kBoxSequence, i % 50, "k", nullptr, big);
  Box* small = t.Make(kBoxFraction, 7, {}, t.Make(kBoxLeaf, 8, "a"), nullptr, t.Make(kBoxLeaf, 9, "b"));
  FlatTree copy;
  copy.CopyAll(big);
  EXPECT_EQ(copy.Size(), 301u);
  // A chain that deep is copied without recursion, the block growing under
  // it with its links; then the block is used again.
  EXPECT_EQ(DumpLayout(copy.Root()), DumpLayout(big));
  ExpectInBlock(copy);
  ASSERT_TRUE(copy.CopyForThreads(small));
  EXPECT_EQ(copy.Size(), 3u);
  EXPECT_EQ(DumpLayout(copy.Root()), DumpLayout(small));
  ExpectInBlock(copy);
}

TEST(TreeCopy, ABlockGrowsForABiggerTreeAndAMovedCopyTakesItsBlock) {
  Trees t;
  Box* small = t.Make(kBoxFraction, 7, {}, t.Make(kBoxLeaf, 8, "a"), nullptr, t.Make(kBoxLeaf, 9, "b"));
  Box* big = t.Make(kBoxSequence, 1);
  for (int i = 0; i < 300; ++i) big = t.Make(kBoxFraction, i % 50, "k", t.Make(kBoxLeaf, i, "x"), big);
  FlatTree copy;
  copy.CopyAll(small);
  ASSERT_EQ(copy.Size(), 3u);
  // The first block is too small: a new one takes the bigger tree whole.
  copy.CopyAll(big);
  EXPECT_EQ(copy.Size(), 601u);
  EXPECT_EQ(DumpLayout(copy.Root()), DumpLayout(big));
  ExpectInBlock(copy);
  const std::string dump = DumpLayout(copy.Root());
  FlatTree moved(std::move(copy));
  EXPECT_EQ(DumpLayout(moved.Root()), dump);
  ExpectInBlock(moved);
  EXPECT_EQ(copy.Size(), 0u);  // NOLINT(bugprone-use-after-move): a moved copy is empty
  EXPECT_EQ(copy.Root(), nullptr);
  // It can copy again.
  copy.CopyAll(small);
  EXPECT_EQ(DumpLayout(copy.Root()), DumpLayout(small));
}

}  // namespace
}  // namespace vm
