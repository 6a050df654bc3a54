/*
 * Keeps the cells of one glyph with its size and cursor, and carries out the editing operations on
 * them. A cell holds a colour number, 0 meaning empty. Apart from Clear, changes of size go
 * through SetSize, which also pulls the cursor back inside. Shifts, Thicken and Slant work in
 * place, in an order that reads a cell before overwriting it; Shrink, Enlarge and Rotate first
 * lift the glyph out with TakeGlyph.
 */
#include "fontedit/glyph_grid.h"

#include <algorithm>
#include <cmath>

namespace vm {

void GlyphGrid::Clear() {
  cells_.fill(0);
  width_ = height_ = kStartSize;
  cx_ = cy_ = 0;
}

void GlyphGrid::SetSize(int width, int height) {
  width_ = std::clamp(width, 1, kStore);
  height_ = std::clamp(height, 1, kStore);
  SetCursor(cx_, cy_);
}

void GlyphGrid::SetCursor(int x, int y) {
  cx_ = std::clamp(x, 0, width_ - 1);
  cy_ = std::clamp(y, 0, height_ - 1);
}

bool GlyphGrid::CanMove(int dx, int dy) const {
  const int x = cx_ + dx, y = cy_ + dy;
  return x >= 0 && y >= 0 && x < width_ && y < height_;
}

bool GlyphGrid::Move(int dx, int dy) {
  if (!CanMove(dx, dy)) return false;
  cx_ += dx;
  cy_ += dy;
  return true;
}

void GlyphGrid::Toggle(int pen) { SetCell(cx_, cy_, Cell(cx_, cy_) == 0 ? pen : 0); }

bool GlyphGrid::ChangeHeight(int delta) {
  const int h = height_ + delta;
  if (h < kSizeMin || h > kSizeMax) return false;
  SetSize(width_, h);
  return true;
}

bool GlyphGrid::ChangeWidth(int delta) {
  const int w = width_ + delta;
  if (w < kSizeMin || w > kSizeMax) return false;
  SetSize(w, height_);
  return true;
}

void GlyphGrid::ShiftColumns(int dir) {
  for (int y = 0; y < height_; ++y) {
    if (dir > 0) {
      for (int x = width_ - 1; x > 0; --x) SetCell(x, y, Cell(x - 1, y));
      SetCell(0, y, 0);
    } else {
      for (int x = 0; x + 1 < width_; ++x) SetCell(x, y, Cell(x + 1, y));
      SetCell(width_ - 1, y, 0);
    }
  }
}

void GlyphGrid::ShiftRows(int dir) {
  for (int x = 0; x < width_; ++x) {
    if (dir > 0) {
      for (int y = height_ - 1; y > 0; --y) SetCell(x, y, Cell(x, y - 1));
      SetCell(x, 0, 0);
    } else {
      for (int y = 0; y + 1 < height_; ++y) SetCell(x, y, Cell(x, y + 1));
      SetCell(x, height_ - 1, 0);
    }
  }
}

// Runs from the right so that a cell sees its neighbour's old value; from the left, one dot would
// fill the rest of the row. Colours are or-ed: 1 beside 2 gives 3.
void GlyphGrid::Thicken() {
  for (int y = 0; y < height_; ++y)
    for (int x = width_ - 1; x > 0; --x) SetCell(x, y, Cell(x, y) | Cell(x - 1, y));
}

void GlyphGrid::Slant() {
  for (int y = 0; y < height_; ++y) {
    // In a 24-row glyph the top row moves (24 - 3 - 0) / 4 = 5 cells right, row 17 moves one, and
    // rows 18 to 23 stay.
    const int s = (height_ - 3 - y) / 4;
    if (s <= 0) continue;
    for (int x = width_ - 1; x >= 0; --x) SetCell(x, y, x >= s ? Cell(x - s, y) : 0);
  }
}

// Empties the grid as it reads. The copy has the width of this moment, so a caller that resizes
// afterwards must index it with the old width.
std::vector<uint8_t> GlyphGrid::TakeGlyph() {
  std::vector<uint8_t> g(size_t(width_) * size_t(height_));
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      g[size_t(y) * size_t(width_) + size_t(x)] = uint8_t(Cell(x, y));
      SetCell(x, y, 0);
    }
  return g;
}

// Columns 0, 1, 2, 3 go to 0, 0, 1, 2. Only filled cells are written, so an empty one does not
// wipe a dot it falls on.
void GlyphGrid::Shrink() {
  const int w = width_;
  const std::vector<uint8_t> g = TakeGlyph();
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < w; ++x)
      if (const int c = g[size_t(y) * size_t(w) + size_t(x)]) SetCell(x * 2 / 3, y * 2 / 3, c);
}

bool GlyphGrid::Enlarge() {
  const int w = (width_ - 1) * 4 / 3 + 1, h = (height_ - 1) * 4 / 3 + 1;
  // Tested before TakeGlyph, so a refusal leaves the glyph as it was.
  if (w > kStore || h > kStore) return false;
  const int oldW = width_, oldH = height_;
  const std::vector<uint8_t> g = TakeGlyph();
  SetSize(w, h);
  for (int y = 0; y < oldH; ++y)
    for (int x = 0; x < oldW; ++x)
      if (const int c = g[size_t(y) * size_t(oldW) + size_t(x)])
        SetCell(int(std::lround(1.34 * x)), int(std::lround(1.32 * y)), c);
  return true;
}

// A quarter turn anticlockwise in a square of the longer side: the top right cell (n - 1, 0) goes
// to (0, 0).
void GlyphGrid::Rotate() {
  const int n = std::max(width_, height_);
  SetSize(n, n);
  const std::vector<uint8_t> g = TakeGlyph();
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (const int c = g[size_t(y) * size_t(n) + size_t(x)]) SetCell(y, n - 1 - x, c);
}

void GlyphGrid::Flip() {
  // Stops at half the height, since going on would swap the pairs back; the middle row of an odd
  // height stays.
  for (int y = 0; y < height_ / 2; ++y)
    for (int x = 0; x < width_; ++x) {
      const int a = Cell(x, y), b = Cell(x, height_ - 1 - y);
      SetCell(x, y, b);
      SetCell(x, height_ - 1 - y, a);
    }
}

// For 24 x 24 a row takes 23 / 8 + 1 = 3 bytes, so the result is 24 * 3 * 4 + 6 = 294.
int GlyphGrid::FileBytes() const { return height_ * ((width_ - 1) / 8 + 1) * 4 + 6; }

std::vector<std::string> GlyphGrid::Rows() const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::vector<std::string> rows;
  for (int y = 0; y < height_; ++y) {
    std::string r;
    for (int x = 0; x < width_; ++x) r += Cell(x, y) == 0 ? '.' : kDigits[Cell(x, y) & 15];
    rows.push_back(r);
  }
  return rows;
}

}  // namespace vm
