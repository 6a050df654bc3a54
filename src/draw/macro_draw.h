// Drawing the boxes of the drawing macros (lines, arcs, polygons, leaders,
// cell diagonals, figures) on a graphics page: their style texts as line
// styles and arrowheads, the children they show through DrawTree.
#pragma once
#include "draw/draw_tree.h"
#include "layout/box.h"

namespace vm {

// Draws a box of kind kBoxDiag, kBoxLine, kBoxArc, kBoxPoly, kBoxLeader,
// kBoxFigure or kBoxPrnCtrl (the children it shows with DrawTree). A
// figure box is outlined with a dotted rectangle when not printing, and
// its figure is drawn by the draw context's extension.
void DrawMacroBox(DrawContext& dc, int mode, int size, const Box& b);

}  // namespace vm
