/*
 * Answers questions about a figure's parts and texts by scanning the element list on each call, so
 * part use is not stored and cannot go stale. Text elements refer to their texts by the number in
 * x2. ElementCapacity turns free memory into a list size.
 */
#include "figure/figure_model.h"

#include <algorithm>

namespace vm {

void Figure::Clear() {
  elements.clear();
  texts.clear();
  fileName.clear();
  currentPart = 0;
}

bool Figure::PartUsedByLines(int part) const {
  for (const FigureElement& e : elements)
    if (!e.IsText() && e.part == part) return true;
  return false;
}

int Figure::NewPart() {
  std::array<bool, kParts> used{};
  for (const FigureElement& e : elements)
    if (!e.IsText() && e.part >= 0 && e.part < kParts) used[size_t(e.part)] = true;
  int part = 0;
  for (int p = 1; p < kParts; ++p) {
    if (!used[size_t(p)]) {
      part = p;
      break;
    }
  }
  partNames[size_t(part)] = std::to_string(part);
  return part;
}

// Searching downwards lets the highest part win when names repeat; part 0 is skipped because 0
// means not found.
int Figure::FindPart(std::string_view name) const {
  for (int p = kParts - 1; p >= 1; --p)
    if (partNames[size_t(p)] == name) return p;
  return 0;
}

int Figure::HighestPartUsed() const {
  int high = -1;
  for (const FigureElement& e : elements) high = std::max<int>(high, e.part);
  return high;
}

bool Figure::TextsConsistent() const {
  size_t k = 0;
  for (const FigureElement& e : elements) {
    if (!e.IsText()) continue;
    ++k;
    if (e.x2 != int(k)) return false;
  }
  return k == texts.size();
}

size_t ElementCapacity(size_t freeBytes) {
  if (freeBytes <= Figure::kReserveBytes) return 0;
  size_t list = std::min(freeBytes - Figure::kReserveBytes, Figure::kMaxListBytes);
  // With ample memory 65000 becomes 64992, and 64972 / 11 gives 5906 elements.
  list -= list % 16;
  if (list <= 20) return 0;
  return (list - 20) / FigureElement::kBytes;
}

}  // namespace vm
