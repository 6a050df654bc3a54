// Figure element records as the ".FIG" files hold them.
#pragma once
#include <cstdint>
#include <string>

#include "format/figure_include.h"

namespace vm::test_support {

// One figure element record: a line segment (codes 3 to 10) from (x1, y1)
// to (x2, y2), or the text label (code 1) at (x1, y1) whose text number is x2.
inline std::string FigureRecord(int code, int x1, int y1, int x2, int y2, int part = 0) {
  FigureElement e;
  e.part = int16_t(part);
  e.x1 = int16_t(x1);
  e.y1 = int16_t(y1);
  e.code = uint8_t(code);
  e.x2 = int16_t(x2);
  e.y2 = int16_t(y2);
  std::string b(FigureElement::kBytes, '\0');
  EncodeFigureElement(e, reinterpret_cast<uint8_t*>(&b[0]));
  return b;
}

}  // namespace vm::test_support
