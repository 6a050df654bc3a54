// The pointer the figure editor reads: the mouse functions it uses (reset,
// show, hide, position and buttons, set position, pointer shape, ranges).
// Positions are screen dots; buttons bit 0 left, bit 1 right. The program
// shell hands the editor the platform's pointer through this; without one
// the editor works with the keys alone.
#pragma once
#include <array>
#include <cstdint>

namespace vm {

struct FigurePointerState {
  int x = 0;
  int y = 0;
  int buttons = 0;
};

class FigurePointer {
 public:
  virtual ~FigurePointer() = default;
  // True when a pointer is there, with the number of its buttons; it
  // reports movements until End.
  virtual bool Reset(int& buttons) = 0;
  virtual void End() = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual FigurePointerState Read() = 0;
  virtual void MoveTo(int x, int y) = 0;
  // 32 rows of 16 dots (two bytes a row) and the hot spot.
  virtual void SetShape(const std::array<uint8_t, 64>& shape, int hotX, int hotY) = 0;
  virtual void SetRangeX(int lo, int hi) = 0;
  virtual void SetRangeY(int lo, int hi) = 0;
};

}  // namespace vm
