// The box tree of a laid-out line. Every text line, and every argument of
// every macro, becomes a tree of these records; positions are printer dots
// from the line's left edge (x) and top (y, down is positive).
//
// Boxes come from a BoxPool: fixed records in chunks, each charged to the
// memory budget while it lives, so that the layout's heap check sees the
// trees of the line. A tree is freed child by child with FreeTree after the
// line has been output; when all are free, the next line's boxes are handed
// out in order from the first chunk again.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/memory_budget.h"

namespace vm {

// What a box is. The numbers are the ones the rest of the program (the
// printer-text collection, the expression evaluator) expects.
enum BoxKind : uint8_t {
  kBoxLeaf = 0,         // text or "$" symbol from the glyph files
  kBoxChar = 1,         // one single-byte character in the printer's font (English mode)
  kBoxBrackets = 2,     // stretchable brackets around B; text = left and right bracket
  kBoxScript = 3,       // "^" (A above right of B, C below right) or "#" (A over B, C under)
  kBoxSubscript = 4,    // "[": C below right of B
  kBoxFraction = 5,     // "/": A over a rule over C
  kBoxDiag = 6,         // "diag"
  kBoxStack = 7,        // "\": A over C without rule
  kBoxFixedHeight = 8,  // "hi": B with a fixed height
  kBoxSequence = 9,     // A, the glyph of text, C; also the plain container
  kBoxIntegral = 10,    // "int"
  kBoxRadical = 11,     // "sqrt", "root"
  kBoxSum = 12,         // "sum"
  kBoxFrame = 15,       // "box", "box2", "emp", "rbox", "rbox2"
  kBoxAnswer = 16,      // "ans", answer lines
  kBoxUpright = 17,     // "@": B in text mode
  kBoxBai = 18,         // "bai": B one size larger
  kBoxBai4 = 19,        // "bai4": B at size 8
  kBoxB32 = 20,         // "B32": B at size 6
  kBoxB16 = 21,         // "B16": B at size 2
  kBoxLine = 22,        // "line"
  kBoxArc = 23,         // "arc"
  kBoxPoly = 24,        // "poly"
  kBoxMatrix = 25,      // "mat": C starts the chain of cells
  kBoxRotate = 26,      // "rotft": B rotated
  kBoxContents = 27,    // "contents"
  kBoxIndex = 28,       // "index"
  kBoxLeader = 29,      // "linec"
  kBoxFigure = 30,      // "figure"
  kBoxPrnCtrl = 31,     // "PrnCtrl": raw printer bytes in text
};

struct Box {
  static constexpr size_t kTextMax = 12;

  uint8_t kind = kBoxSequence;
  uint8_t size = 0;      // SizeCode the box was laid out at
  uint8_t rotation = 0;  // kBoxRotate: the rotation code (0-7)
  uint8_t textLen = 0;
  // Positions and sizes are 32 bits, so that extreme macro arguments cannot
  // wrap a position around (the printed page needs far fewer).
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  Box* A = nullptr;
  Box* B = nullptr;
  Box* C = nullptr;
  char text[kTextMax] = {};

  std::string_view Text() const { return std::string_view(text, textLen); }
  // Sets the text, cut to 12 bytes (bytes, not characters: PrnCtrl boxes
  // carry binary data; callers that store Shift-JIS cut with CutSJ first).
  void SetText(std::string_view s) {
    // One and two bytes (a letter, a double-byte character) without a call.
    const size_t n = s.size();
    if (n == 2) {
      text[0] = s[0];
      text[1] = s[1];
      textLen = 2;
    } else if (n == 1) {
      text[0] = s[0];
      textLen = 1;
    } else {
      SetLongerText(s);
    }
  }
  void SetLongerText(std::string_view s);
  void ClearText() { textLen = 0; }
};

// A pool of boxes. New() charges kBoxCharge bytes to the budget and fails
// (nullptr) when the budget cannot give them; Delete() gives them back.
class BoxPool {
 public:
  // What one box is charged against the memory budget: a 35-byte record
  // rounded up to the allocator's granularity.
  static constexpr size_t kBoxCharge = 40;
  static constexpr size_t kChunkBoxes = 512;

  explicit BoxPool(MemoryBudget& budget) : budget_(budget) {}
  BoxPool(const BoxPool&) = delete;
  BoxPool& operator=(const BoxPool&) = delete;

  Box* New() {
    Box* b = NewUnfilled();
    if (b) *b = Box{};
    return b;
  }
  // As New, but the box's fields are left as they were: for a caller that
  // sets every one of them (the text's bytes past its length excepted).
  Box* NewUnfilled() {
    if (!budget_.Take(kBoxCharge)) return nullptr;
    Box* b;
    if (free_) {
      b = free_;
      free_ = b->A;
      // The free boxes were last touched when their tree was freed, and
      // the drawing since may have pushed them out of the nearer caches:
      // the next one is fetched while this one is filled.
      if (free_) __builtin_prefetch(free_, 1);
    } else {
      // The next box never handed out since the pool was last all free,
      // in the order of the chunks: the boxes of a line lie side by side,
      // and the walks over its tree read memory in order.
      if (fresh_.chunk == chunks_.size()) AddChunk();
      b = &chunks_[fresh_.chunk][fresh_.next];
      if (++fresh_.next == kChunkBoxes) fresh_ = FreshBoxes{fresh_.chunk + 1, 0};
    }
    ++live_;
    return b;
  }
  void Delete(Box* b);
  // Deletes a box and all its children (FreeTree).
  void DeleteTree(Box* root);

  MemoryBudget& Budget() { return budget_; }
  // Boxes handed out and not yet deleted.
  size_t Live() const { return live_; }

 private:
  // When no box is handed out, every box is free again and the
  // boxes are handed out from the first chunk on.
  void StartOverWhenAllFree();
  void AddChunk();

  struct FreshBoxes {
    size_t chunk = 0, next = 0;
  };

  MemoryBudget& budget_;
  std::vector<std::unique_ptr<Box[]>> chunks_;
  FreshBoxes fresh_;     // the first box not handed out since all were free
  Box* free_ = nullptr;  // free list, linked through A
  size_t live_ = 0;
};

// Frees a box and all its children (matrix cell chains included) and sets
// the slot to null. Does not recurse, so any tree shape is safe.
void FreeTree(BoxPool& pool, Box*& root);

// Frees only the children of b (A, B and C become null).
void FreeChildren(BoxPool& pool, Box* b);

// Moves a box and its children by (dx, dy); the children of kBoxArc and
// kBoxFigure carry parameters, not positions, and stay.
void ShiftTree(Box* b, int dx, int dy);

// Multiplies every x position and width of the tree by factor (rounded
// halves away from zero) and moves it down by dy, in one walk; the
// parameter children of arcs and figures stay.
void ScaleTreeX(Box* root, double factor, int dy = 0);

// Moves a tree down by dy as ShiftTree does and, in the same walk, scales
// every x and width by xScale (rounded halves away from zero; not when it is
// 1) as well, and gives its Top and Bottom after the move.
void MoveTreeMeasured(Box* b, double xScale, int dy, int& top, int& bottom);

// Extents. Top is the smallest y of all boxes, Bottom the largest
// y + height - 1 (y for a box of height 0); the children of
// kBoxFixedHeight, kBoxArc and kBoxFigure do not count. The core extents
// skip boxes of kBoxBrackets, kBoxScript, kBoxSubscript, kBoxSum and kBoxArc
// (and kBoxIntegral inside kBoxIntegral) together with their A and C, but
// still measure their B; the core top also ignores the own y of kBoxRadical
// and kBoxFigure. A tree in which nothing counts gives the box's own y (0
// for no box).
int Top(const Box* b);
int Bottom(const Box* b);
// Top and Bottom in one walk.
void TopAndBottom(const Box* b, int& top, int& bottom);
int CoreTop(const Box* b);
int CoreBottom(const Box* b);

// Core bottom - core top + 1.
inline int CoreHeight(const Box* b) { return CoreBottom(b) - CoreTop(b) + 1; }

// Null-safe field reads for the layout code.
inline int WidthOf(const Box* b) { return b ? b->width : 0; }

// Number of boxes in a tree (for tests and the fuzzer).
size_t CountBoxes(const Box* b);

}  // namespace vm
