// The walks over a box tree: moving, measuring, and moving, scaling and
// measuring in one walk, on a tree with the kinds whose children are
// parameters (an arc) or do not count (a fixed height), and on a tree deeper
// and wider than a walk keeps on its own stack.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <set>
#include <vector>

#include "layout/box.h"
#include "platform/memory_budget.h"

namespace vm {
namespace {

// Boxes that stay where they are while a test links them.
class Boxes {
 public:
  Box* Make(uint8_t kind, int x, int y, int width, int height) {
    Box& b = boxes_.emplace_back();
    b.kind = kind;
    b.x = x;
    b.y = y;
    b.width = width;
    b.height = height;
    return &b;
  }

 private:
  std::deque<Box> boxes_;
};

// root (a sequence) with A = a leaf, B = a fixed height over a tall leaf,
// C = an arc whose parameter child lies far above.
struct Sample {
  Boxes boxes;
  Box* root = boxes.Make(kBoxSequence, 0, 0, 100, 10);
  Box* leaf = boxes.Make(kBoxLeaf, 10, -5, 21, 30);
  Box* fixed = boxes.Make(kBoxFixedHeight, 40, 2, 30, 4);
  Box* tall = boxes.Make(kBoxLeaf, 40, -50, 30, 200);
  Box* arc = boxes.Make(kBoxArc, 80, 1, 20, 6);
  Box* parameter = boxes.Make(kBoxLeaf, 1000, -999, 3, 3);

  Sample() {
    root->A = leaf;
    root->B = fixed;
    fixed->B = tall;
    root->C = arc;
    arc->A = parameter;
  }
};

TEST(BoxWalks, MoveTreeMeasuredMovesScalesAndMeasuresAsTheSeparateWalks) {
  Sample s;
  int top = 0, bottom = 0;
  TopAndBottom(s.root, top, bottom);
  EXPECT_EQ(top, -5);     // the leaf; the tall child of the fixed height does not count
  EXPECT_EQ(bottom, 24);  // the leaf's -5 + 30 - 1

  MoveTreeMeasured(s.root, 1.5, 100, top, bottom);
  EXPECT_EQ(top, 95);
  EXPECT_EQ(bottom, 124);
  EXPECT_EQ(s.leaf->y, 95);
  EXPECT_EQ(s.leaf->x, 15);
  EXPECT_EQ(s.leaf->width, 32);  // 31.5 rounds up
  EXPECT_EQ(s.tall->y, 50);      // moved although not measured
  EXPECT_EQ(s.tall->x, 60);
  EXPECT_EQ(s.arc->y, 101);
  EXPECT_EQ(s.arc->x, 120);
  EXPECT_EQ(s.parameter->y, -999);  // parameters stay
  EXPECT_EQ(s.parameter->x, 1000);

  // Without a scale only the move.
  MoveTreeMeasured(s.root, 1.0, -100, top, bottom);
  EXPECT_EQ(top, -5);
  EXPECT_EQ(bottom, 24);
  EXPECT_EQ(s.leaf->x, 15);
  EXPECT_EQ(s.parameter->y, -999);

  // A single box of height 0 counts with its own y; no box gives 0.
  Boxes more;
  Box* flat = more.Make(kBoxSequence, 0, 7, 0, 0);
  MoveTreeMeasured(flat, 1.0, 3, top, bottom);
  EXPECT_EQ(top, 10);
  EXPECT_EQ(bottom, 10);
  MoveTreeMeasured(nullptr, 2.0, 3, top, bottom);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(bottom, 0);
}

// A chain of 300 boxes down each of the three links, and a full binary tree
// of depth 10: every box moved once, the extents those of every box.
TEST(BoxWalks, DeepAndWideTreesAreWalkedWhole) {
  Boxes boxes;
  int count = 0;
  Box* chains = boxes.Make(kBoxSequence, 0, 0, 1, 1);
  ++count;
  Box* ends[3] = {chains, chains, chains};
  for (int i = 1; i <= 300; ++i) {
    for (int link = 0; link < 3; ++link) {
      Box* b = boxes.Make(kBoxLeaf, i, i * (link + 1), 1, 1);
      ++count;
      Box*& slot = link == 0 ? ends[link]->A : (link == 1 ? ends[link]->B : ends[link]->C);
      slot = b;
      ends[link] = b;
    }
  }
  std::function<Box*(int)> full = [&](int depth) -> Box* {
    Box* b = boxes.Make(kBoxSequence, 0, -depth, 1, 1);
    ++count;
    if (depth > 0) {
      b->A = full(depth - 1);
      b->B = full(depth - 1);
    }
    return b;
  };
  Box* root = boxes.Make(kBoxSequence, 0, 0, 1, 1);
  ++count;
  root->A = chains;
  root->C = full(10);

  ASSERT_EQ(CountBoxes(root), size_t(count));
  int top = 0, bottom = 0;
  TopAndBottom(root, top, bottom);
  EXPECT_EQ(top, -10);
  EXPECT_EQ(bottom, 900);
  ShiftTree(root, 2, 5);
  TopAndBottom(root, top, bottom);
  EXPECT_EQ(top, -5);
  EXPECT_EQ(bottom, 905);
  EXPECT_EQ(ends[2]->x, 302);
  MoveTreeMeasured(root, 1.0, -5, top, bottom);
  EXPECT_EQ(top, -10);
  EXPECT_EQ(bottom, 900);
  EXPECT_EQ(Top(root), -10);
  EXPECT_EQ(Bottom(root), 900);
}

// Freeing a tree gives its boxes and their budget back at once, and the
// boxes are handed out again; when nothing is live the pool starts over
// from its first box.
TEST(BoxWalks, FreeTreeGivesEveryBoxBack) {
  MemoryBudget budget;
  BoxPool pool(budget);
  Box* first = pool.New();
  Box* keep = pool.New();
  Box* root = first;
  std::set<Box*> tree = {first};
  // A few levels on every link.
  std::vector<Box*> open = {first};
  for (int i = 0; i < 40; ++i) {
    Box* parent = open[size_t(i) / 3];
    Box* b = pool.New();
    (i % 3 == 0 ? parent->A : i % 3 == 1 ? parent->B : parent->C) = b;
    open.push_back(b);
    tree.insert(b);
  }
  ASSERT_EQ(pool.Live(), 42u);
  ASSERT_EQ(budget.Used(), 42 * BoxPool::kBoxCharge);
  FreeTree(pool, root);
  EXPECT_EQ(root, nullptr);
  EXPECT_EQ(pool.Live(), 1u);
  EXPECT_EQ(budget.Used(), BoxPool::kBoxCharge);
  // The freed boxes come back, blank, before any new one.
  for (size_t i = 0; i < tree.size(); ++i) {
    Box* b = pool.New();
    EXPECT_EQ(tree.count(b), 1u);
    EXPECT_EQ(b->A, nullptr);
    EXPECT_EQ(b->B, nullptr);
    EXPECT_EQ(b->C, nullptr);
    b->A = root;  // chained, to be freed as one tree
    root = b;
  }
  FreeTree(pool, root);
  EXPECT_EQ(pool.Live(), 1u);

  // Deeper and wider than the walk's own stack: a long chain down A with a
  // box on B and on C at every step (the B boxes wait while the chain goes
  // on), and a long chain down C.
  root = pool.New();
  Box* a = root;
  for (int i = 0; i < 200; ++i) {
    a->B = pool.New();
    a->C = pool.New();
    a->A = pool.New();
    a = a->A;
  }
  for (Box* c = a; c; c = c->C)
    if (pool.Live() < 1u + 1u + 600u + 300u) c->C = pool.New();
  ASSERT_EQ(pool.Live(), 1u + 1u + 600u + 300u);
  FreeTree(pool, root);
  EXPECT_EQ(pool.Live(), 1u);
  EXPECT_EQ(budget.Used(), BoxPool::kBoxCharge);

  pool.Delete(keep);
  EXPECT_EQ(pool.Live(), 0u);
  EXPECT_EQ(budget.Used(), 0u);
  EXPECT_EQ(pool.New(), first);
}

TEST(BoxWalks, ScaleTreeXScalesPositionsAndWidths) {
  Boxes boxes;
  Box* a = boxes.Make(kBoxLeaf, 10, 3, 20, 24);
  Box* root = boxes.Make(kBoxSequence, 0, 0, 40, 24);
  root->B = a;
  ScaleTreeX(root, 1.5);
  EXPECT_EQ(root->width, 60);
  EXPECT_EQ(a->x, 15);
  EXPECT_EQ(a->width, 30);
  EXPECT_EQ(a->y, 3);
  // The same walk can move the tree down; halves round away from zero.
  a->x = -5;
  ScaleTreeX(root, 0.5, 7);
  EXPECT_EQ(root->width, 30);
  EXPECT_EQ(a->x, -3);
  EXPECT_EQ(a->width, 15);
  EXPECT_EQ(root->y, 7);
  EXPECT_EQ(a->y, 10);
}

}  // namespace
}  // namespace vm
