// The layout dump: a box tree as text, one box a line:
//   <2 blanks per depth><slot> <kind> <x> <y> <width> <height> <size> "<text>"
// slot is root, A, B or C; children follow in the order A, B, C (a matrix's
// cells through their C links); the text is shown in UTF-8, bytes without
// a character as \xNN.
#pragma once
#include <string>

#include "layout/box.h"

namespace vm {

std::string DumpLayout(const Box* root);

// A box text in UTF-8 for the dump.
std::string DumpText(std::string_view sjis);

}  // namespace vm
