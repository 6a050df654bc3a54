/*
 * Draws the glyph being edited as an enlarged grid with a real-size image beside it, and keeps the
 * text lines around it. The drawing methods take their positions from LayoutOf, which recomputes
 * them from the screen and the glyph size, so a changed size needs a full Redraw.
 */
#include "fontedit/editor_screen.h"
#include "util/visible_text.h"

#include <algorithm>

namespace vm {

GridLayout LayoutOf(const GraphicsDevice& dev, const GlyphGrid& grid) {
  GridLayout l;
  const int w = dev.MaxX() + 1, h = dev.MaxY() + 1;
  l.x0 = w * 5 / 16;
  l.y0 = h * 4 / 50;
  // The larger side of the glyph sets the cell size, and it must not be zero. On a 640 x 400
  // screen a 48 x 48 glyph gets 360 / 48 = 7 dots a cell, x0 = 200 and realX = 200 + 336 + 20 =
  // 556.
  l.z = std::max(1, (h * 9 / 10) / std::max(grid.Width(), grid.Height()));
  l.realX = l.x0 + grid.Width() * l.z + 20;
  l.realY = l.y0;
  return l;
}

void EditorScreen::ShowHelp(const std::string& path) {
  static const char* const kLines[] = {
      " EXSD : set/move point", " 2468 : change scale", "cursor: move font", " I/O  : in/out ",
      "  T   : font table",     "  =   : concat ",      " N/M  : change fdir", " </>  : change color",
      "Lean  ^small  \\large", "@rot  _rev  ESC:quit"};
  con_.CursorTo(1, 1);
  con_.SetColour(Colour::kGreen, true);
  con_.Write(std::string(" fontedit ver ") + kVersion + " ");
  con_.White();
  ShowPath(path);
  int row = 2;
  for (const char* line : kLines) {
    con_.CursorTo(1, row++);
    con_.Write(line);
    con_.EraseEol();
  }
}

void EditorScreen::ShowPath(const std::string& path) {
  con_.CursorTo(kPathColumn, 1);
  con_.White();
  con_.Write(VisibleSjis(path));
  con_.EraseEol();
}

void EditorScreen::ShowStatus(const GlyphGrid& grid) {
  con_.CursorTo(1, kStatusRow);
  con_.White();
  con_.Write("[ " + std::to_string(grid.Width()) + " x " + std::to_string(grid.Height()) + " ] = ");
  const int bytes = grid.FileBytes();
  if (bytes > kRedAbove) con_.SetColour(Colour::kRed);
  con_.Write(std::to_string(bytes));
  con_.White();
  con_.Write(" bytes");
  con_.EraseEol();
}

void EditorScreen::DrawCell(const GlyphGrid& grid, int x, int y, int colour, bool real) {
  const GridLayout l = LayoutOf(dev_, grid);
  const int left = l.x0 + x * l.z, top = l.y0 + y * l.z;
  // The margin keeps the grid lines intact: with z = 7 the bar covers dots 2 to 5 of the cell.
  // Cells of 2 or 3 dots show a single dot, and with z = 1 only the real-size image shows the
  // glyph.
  if (l.z >= 4) {
    dev_.SetFillStyle(GraphicsDevice::kSolidFill, colour);
    dev_.Bar(left + 2, top + 2, left + l.z - 2, top + l.z - 2);
  } else if (l.z >= 2) {
    dev_.PutPixel(left + 1, top + 1, colour);
  }
  // The real-size dot takes the cell's own value, not the colour passed in, so a cursor colour
  // cannot get into the image.
  if (real) dev_.PutPixel(l.realX + x, l.realY + y, grid.Cell(x, y));
}

bool EditorScreen::Redraw(const GlyphGrid& grid, DirectKeys* keys) {
  ShowStatus(grid);
  const GridLayout l = LayoutOf(dev_, grid);
  const int w = grid.Width(), h = grid.Height();
  dev_.ClearViewport();
  dev_.SetLineStyle(GraphicsDevice::kSolidLine, 0xFFFF, GraphicsDevice::kNormWidth);
  dev_.SetWriteMode(GraphicsDevice::kCopyPut);
  const int right = l.x0 + w * l.z, bottom = l.y0 + h * l.z;
  // Grid lines in colour 1, the frame and every eighth line in colour 2.
  for (int i = 0; i <= w; ++i) {
    dev_.SetColour(i % 8 == 0 || i == w ? 2 : 1);
    dev_.Line(l.x0 + i * l.z, l.y0, l.x0 + i * l.z, bottom);
  }
  for (int j = 0; j <= h; ++j) {
    dev_.SetColour(j % 8 == 0 || j == h ? 2 : 1);
    dev_.Line(l.x0, l.y0 + j * l.z, right, l.y0 + j * l.z);
  }
  for (int y = 0; y < h; ++y) {
    // Keys are checked before each row of cells. After false the picture is incomplete and must be
    // drawn again from the start; without keys the drawing runs to its end.
    if (keys != nullptr && keys->Waiting()) return false;
    for (int x = 0; x < w; ++x)
      if (grid.Cell(x, y) != 0) DrawCell(grid, x, y, grid.Cell(x, y));
  }
  return true;
}

}  // namespace vm
