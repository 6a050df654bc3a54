// The glyph being edited, as a grid of cells: one colour number per dot
// (0 empty), addressed by column x and row y, with the glyph's width and
// height and the edit cursor. Everything the editing keys do to the cells
// is here, apart from the screen; the editor draws what changed.
//
// The cell store is larger than the biggest glyph the size keys make
// (64 x 64): enlarging a glyph grows it by a third, and loading may bring a
// larger one, up to kStore dots in each direction. Cells outside the
// current width and height keep their colours when the glyph is made
// smaller, so making it larger again brings them back.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vm {

class GlyphGrid {
 public:
  static constexpr int kStore = 128;   // cells per row and per column
  static constexpr int kSizeMin = 2;   // the size keys' limits
  static constexpr int kSizeMax = 64;
  static constexpr int kStartSize = 24;

  GlyphGrid() { Clear(); }

  // All cells empty, 24 x 24, cursor at (0, 0).
  void Clear();

  int Width() const { return width_; }
  int Height() const { return height_; }
  int CursorX() const { return cx_; }
  int CursorY() const { return cy_; }
  // Sets the size (held to 1..kStore) and keeps the cursor inside.
  void SetSize(int width, int height);
  void SetCursor(int x, int y);

  int Cell(int x, int y) const {
    return x >= 0 && y >= 0 && x < kStore && y < kStore ? cells_[size_t(y) * kStore + size_t(x)] : 0;
  }
  void SetCell(int x, int y, int colour) {
    if (x >= 0 && y >= 0 && x < kStore && y < kStore) cells_[size_t(y) * kStore + size_t(x)] = uint8_t(colour);
  }

  // Moves the cursor by (dx, dy) when it stays inside the glyph; false
  // (nothing moved) otherwise.
  bool CanMove(int dx, int dy) const;
  bool Move(int dx, int dy);
  // Toggles the cell under the cursor: empty becomes pen, any colour empty.
  void Toggle(int pen);

  // The size keys: one smaller (not below 2) or larger (not above 64).
  // False when the size stays as it was.
  bool ChangeHeight(int delta);
  bool ChangeWidth(int delta);

  // The whole glyph one column right (+1) or left (-1), or one row down
  // (+1) or up (-1); what comes free is cleared.
  void ShiftColumns(int dir);
  void ShiftRows(int dir);
  // Every cell ORs into itself the colour of its left neighbour.
  void Thicken();
  // Row y goes right by (height - 3 - y) div 4 cells when that is positive.
  void Slant();
  // Each set cell (x, y) goes to (x * 2 div 3, y * 2 div 3); the size stays.
  void Shrink();
  // width - 1 and height - 1 grow to (value * 4) div 3 and each set cell
  // (x, y) goes to (1.34 x, 1.32 y) rounded. False (nothing changed) when
  // the result would not fit the cell store.
  bool Enlarge();
  // A quarter turn to the left: made square first (the smaller side takes
  // the larger), then (x, y) goes to (y, n - x), n the size - 1.
  void Rotate();
  // Top to bottom: (x, y) goes to (x, height - 1 - y).
  void Flip();

  // Bytes of the glyph file of this size.
  int FileBytes() const;

  // The cells inside the glyph as text rows, "." for empty and the colour
  // as a hexadecimal digit otherwise (for tests and dumps).
  std::vector<std::string> Rows() const;

 private:
  // Cells inside the glyph, then all emptied.
  std::vector<uint8_t> TakeGlyph();

  std::array<uint8_t, size_t(kStore) * kStore> cells_{};
  int width_ = kStartSize;
  int height_ = kStartSize;
  int cx_ = 0;
  int cy_ = 0;
};

}  // namespace vm
