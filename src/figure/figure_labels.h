// How the figure editor draws its formula texts: the labels of a figure,
// the text being placed, and the pointer glyph "$MSCOMFIG". The program
// shell fills this with the formatter's layout of a document line, so the
// editor does not depend on where that layout lives.
#pragma once
#include <string_view>

namespace vm {

class LabelImager {
 public:
  virtual ~LabelImager() = default;
  // Lays text out like a document line placed at (x, y) and draws it in
  // colour. (x, y) are printer dots of the drawing in force (the drawing
  // scale divides them), the place a figure's label gets when the figure is
  // printed. With xorMode the text is drawn in exclusive-or, so the same
  // call again removes it; otherwise it is drawn over what is there.
  virtual void DrawLabel(int x, int y, std::string_view text, int colour, bool xorMode) = 0;
};

}  // namespace vm
