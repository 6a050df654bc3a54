// The editor's picture of the glyph on the graphics screen: an enlarged grid
// of cells with the real-size image beside it, and its text lines (help,
// current directory, the size status).
//
// Layout, for a screen of (largest x + 1) x (largest y + 1) dots: the grid
// begins at x0 = (largest x + 1) * 5 div 16, y0 = (largest y + 1) * 4 div 50;
// a cell is z = ((largest y + 1) * 9 div 10) div max(width, height) dots;
// the real-size image begins 20 dots right of the grid, at y0.
#pragma once
#include <string>

#include "fontedit/glyph_grid.h"
#include "graphics/graphics_device.h"
#include "platform/console.h"
#include "platform/direct_keys.h"

namespace vm {

struct GridLayout {
  int x0 = 0, y0 = 0, z = 1;
  int realX = 0, realY = 0;  // the real-size image's top left dot
};

GridLayout LayoutOf(const GraphicsDevice& dev, const GlyphGrid& grid);

class EditorScreen {
 public:
  static constexpr const char* kVersion = "3.1";
  static constexpr int kStatusRow = 14;
  static constexpr int kPromptRow = 15;
  static constexpr int kCombinedRow = 20;
  static constexpr int kClearRow = 23;
  static constexpr int kTableRow = 25;
  static constexpr int kPathColumn = 36;
  static constexpr int kRedAbove = 2048;

  EditorScreen(GraphicsDevice& dev, Console& con) : dev_(dev), con_(con) {}

  // The help text from line 1, with the path at column 36 of line 1.
  void ShowHelp(const std::string& path);
  void ShowPath(const std::string& path);
  // "[ w x h ] = n bytes" on line 14, the number red above 2048 bytes.
  void ShowStatus(const GlyphGrid& grid);

  // The status, then the grid, its lines and every cell; stops at once
  // when keys is given and a key is waiting (false: not finished).
  bool Redraw(const GlyphGrid& grid, DirectKeys* keys);
  // One cell in a colour (its own, or the cursor's) and, with real, its
  // dot of the real-size image.
  void DrawCell(const GlyphGrid& grid, int x, int y, int colour, bool real = true);

 private:
  GraphicsDevice& dev_;
  Console& con_;
};

}  // namespace vm
