// Drawing the brackets that grow with what they enclose.
#pragma once
#include "draw/draw_tree.h"
#include "layout/box.h"

namespace vm {

// Draws the brackets of a kBoxBrackets box: built from arcs, lines and brace
// pieces when it is at least 6s + 8 high, else as character glyphs.
void DrawBrackets(DrawContext& dc, const Box& b);

}  // namespace vm
