// Brackets that grow with what they enclose: bracket groups, the "bra"
// macro and their drawing.
#pragma once
#include "format/box.h"
#include "format/layout_context.h"
#include "format/macros.h"

namespace vm {

class Drawing;
struct DrawContext;

// A split at t[1] or at a closing bracket. A matched group becomes a kind-2
// box (text: the left and right bracket; B the content, 2s + 4 dots in); an
// unmatched bracket is rewritten as a one-sided "bra" call ("(" "20",
// ")" "02", "[" "30", "]" "03", "{" "10", "}" "01") and laid out in place.
void LayoutBracketGroup(LayoutContext& ctx, GroupState& g);

// "bra"(code, t): two code digits pick the left and the right bracket
// (1 braces, 2 parentheses, 3 square brackets, 4 bars, other none); a first
// argument that is no integer gives a left brace around it.
void LayoutBra(LayoutContext& ctx, GroupState& g);

// The left and right bracket code of a "bra" digit ('1'-'4'); blank for none.
char BraBracket(char digit, bool left);

// Draws the brackets of a kind-2 box: built from arcs, lines and brace
// pieces when it is at least 6s + 8 high, else as character glyphs.
void DrawBrackets(DrawContext& dc, const Box& b);

}  // namespace vm
