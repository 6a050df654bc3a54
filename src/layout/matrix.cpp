/*
 * Builds a grid of formulas in passes. Every element is first laid out at the same point, because
 * row heights and column widths are known only when all are measured; then rows are moved down,
 * columns moved right, and the cells take over the extents of their elements.
 */
#include "layout/matrix.h"

#include <algorithm>
#include <array>

#include "layout/eval_int.h"
#include "layout/layout_text.h"

namespace vm {

void LayoutMat(LayoutContext& ctx, GroupState& g) {
  int rows = 0, cols = 0;
  // The limits also keep the indices inside the fixed cells array.
  if (!PlainInt(g.Arg(1), &rows) || !PlainInt(g.Arg(2), &cols) || rows < 1 || cols < 1 ||
      rows > kMatrixMaxRows || cols > kMatrixMaxColumns) {
    ctx.Fail("Err : in mat()");
    return;
  }
  Box* b = g.box;
  const int s = g.size;
  b->kind = kBoxMatrix;
  std::array<Box*, kMatrixMaxRows * kMatrixMaxColumns> cells{};
  Box** link = &b->C;
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      Box* cell = ctx.pool.New();
      if (!cell) {
        ctx.Fail("Mem.Over.");
        return;
      }
      cell->kind = kBoxSequence;
      cell->size = static_cast<uint8_t>(s);
      cell->x = g.x;
      cell->y = g.y;
      *link = cell;
      link = &cell->C;
      cells[size_t(i * cols + j)] = cell;
      // Elements follow the two sizes row by row: in a 2 x 3 matrix the second row starts at
      // argument 3 + 3 = 6.
      LayoutText(ctx, g.Arg(i * cols + j + 3), g.mode, s, g.x, g.y, cell->B);
      if (ctx.Failed()) return;
    }
  }
  // Rows from the top: each row's top at the running position.
  int pos = g.y;
  for (int i = 0; i < rows; ++i) {
    int top = 0, bottom = 0;
    for (int j = 0; j < cols; ++j) {
      const Box* e = cells[size_t(i * cols + j)]->B;
      top = j == 0 ? Top(e) : std::min(top, Top(e));
      bottom = j == 0 ? Bottom(e) : std::max(bottom, Bottom(e));
    }
    for (int j = 0; j < cols; ++j) ShiftTree(cells[size_t(i * cols + j)]->B, 0, pos - top);
    pos += bottom - top + 1 + 2 * s + 2;
  }
  b->height = pos - g.y - 5;
  // Columns from the left: each element centred in its column.
  int col = g.x + 4;
  for (int j = 0; j < cols; ++j) {
    int wide = 0;
    for (int i = 0; i < rows; ++i) wide = std::max(wide, WidthOf(cells[size_t(i * cols + j)]->B));
    for (int i = 0; i < rows; ++i) {
      Box* cell = cells[size_t(i * cols + j)];
      cell->x = col + (wide - WidthOf(cell->B)) / 2;
      ShiftTree(cell->B, cell->x - g.x, 0);
    }
    col += wide + 3 * s + 8;
  }
  // Takes the last column gap back except for 4, matching the 4 on the left: one column 30 wide at
  // size 4 gives 54 - 16 = 38.
  b->width = col - 3 * s - 4 - g.x;
  // Each cell takes the place of its element.
  for (int n = 0; n < rows * cols; ++n) {
    Box* cell = cells[size_t(n)];
    const Box* e = cell->B;
    cell->y = Top(e);
    cell->width = WidthOf(e);
    cell->height = e && e->height == 0 && !e->A && !e->B && !e->C ? 0 : Bottom(e) - Top(e) + 1;
  }
}

}  // namespace vm
