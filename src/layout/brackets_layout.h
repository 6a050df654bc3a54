// Brackets that grow with what they enclose: bracket groups and the "bra"
// macro (their drawing: draw/brackets_draw.h).
#pragma once
#include "layout/box.h"
#include "layout/layout_context.h"
#include "layout/macros.h"

namespace vm {

// A split at t[1] or at a closing bracket. A matched group becomes a
// kBoxBrackets box (text: the left and right bracket; B the content, 2s + 4
// dots in); an unmatched bracket is rewritten as a one-sided "bra" call ("(" "20",
// ")" "02", "[" "30", "]" "03", "{" "10", "}" "01") and laid out in place.
void LayoutBracketGroup(LayoutContext& ctx, GroupState& g);

// "bra"(code, t): two code digits pick the left and the right bracket
// (1 braces, 2 parentheses, 3 square brackets, 4 bars, other none); a first
// argument that is no integer gives a left brace around it.
void LayoutBra(LayoutContext& ctx, GroupState& g);

// The left and right bracket code of a "bra" digit ('1'-'4'); blank for none.
char BraBracket(char digit, bool left);

}  // namespace vm
