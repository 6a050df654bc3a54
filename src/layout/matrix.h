// The "mat" macro: formulas in rows and columns.
#pragma once
#include "layout/layout_context.h"
#include "layout/macros.h"

namespace vm {

constexpr int kMatrixMaxRows = 8;
constexpr int kMatrixMaxColumns = 8;

// mat(rows, columns, e11, e12, ..., ern): a kBoxMatrix box whose C link
// starts the chain of cells (kBoxSequence, linked through C, row by row),
// each cell's B the laid-out element. Rows and columns must be plain integers 1..8, else
// "Err : in mat()" and nothing is laid out.
void LayoutMat(LayoutContext& ctx, GroupState& g);

}  // namespace vm
