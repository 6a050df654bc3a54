// The printer family code shared by the settings, the formatter and the
// printer layer.
#pragma once
#include <cstdint>

namespace vm {

enum PrnFamily : uint8_t {
  kPrnPR = 0,      // "NEC PR series", 1/160 inch dots
  kPrnNM = 1,      // "NEC MiniAce", 1/180 inch dots
  kPrnVP = 2,      // "EPSON VP" (ESC/P), 1/180 inch dots
  kPrnScreen = 3,  // no printer output: the screen device
};

enum PaperCode : uint8_t {
  kPaperA4 = 0,
  kPaperA3Y = 1,
  kPaperB5 = 2,
  kPaperB4Y = 3,
  kPaperB4T = 4,
  kPaperNone = 5,  // not given
};

}  // namespace vm
