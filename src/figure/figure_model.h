// The figure of the figure editor in memory: a flat list of elements (line
// segments in eight styles and text labels, FigureElement of the figure
// inclusion), the label texts, and the names of the parts the elements are
// grouped in.
//
// Coordinates are printer dots at scale 1 with y growing upward; a figure
// occupies 640 x 400 dots. The invariant every command keeps: text elements
// appear in the order of their text numbers and the k-th text element has
// text number k (its x2), so the element list and the text list hold the
// same number of texts. The figure inclusion relies on it: it takes the
// label lines in order, one per text element.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/figure_include.h"

namespace vm {

struct Figure {
  static constexpr size_t kMaxTexts = 200;
  static constexpr size_t kTextMax = 80;
  static constexpr int kParts = 256;
  static constexpr size_t kPartNameMax = 8;
  static constexpr size_t kFileNameMax = 64;
  // Memory the element list leaves free, and its largest size.
  static constexpr size_t kReserveBytes = 24576;
  static constexpr size_t kMaxListBytes = 65000;

  std::vector<FigureElement> elements;  // numbered from 1 in drawing order
  size_t capacity = 0;                  // elements the list can hold
  std::vector<std::string> texts;       // numbered from 1
  std::array<std::string, kParts> partNames;
  int currentPart = 0;
  int currentStyle = 0;      // 0-3
  int currentThickness = 1;  // 1 or 3
  std::string fileName;      // without extension
  bool saved = true;

  Figure() { partNames[0] = " "; }

  // Empties the figure (the editor's "N" choice): elements, texts, file name
  // and current part.
  void Clear();

  // Parts used by line elements (text elements do not use a part).
  bool PartUsedByLines(int part) const;
  // The lowest part 1..255 that no line element uses, named with its number
  // in decimal; 0 (then named "0") when all are used.
  int NewPart();
  // The highest part 255..1 whose name is name; 0 if none.
  int FindPart(std::string_view name) const;
  // The highest part number any element uses; -1 without elements.
  int HighestPartUsed() const;

  // Whether the text invariant holds (for tests and the fuzzer).
  bool TextsConsistent() const;
};

// Elements that fit in the list for the free memory: (free - 24576, at most
// 65000, rounded down to a multiple of 16, - 20) / 11; 0 when too little is
// free (the figure editor then cannot start).
size_t ElementCapacity(size_t freeBytes);

}  // namespace vm
