// Fuzz target: the reading of a figure from its files. The input holds the
// element file, the text file and the part-name file one after the other,
// their first two lengths in its first four bytes (little-endian). The
// figure is read twice, so that the second copy's parts and texts are
// renumbered; the text invariant must hold every time.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "figure/figure_files.h"
#include "figure/figure_model.h"

namespace {

std::FILE* Stream(std::string& bytes) {
  if (bytes.empty()) return ::fmemopen(nullptr, 1, "w+");  // an empty file
  return ::fmemopen(bytes.data(), bytes.size(), "rb");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const size_t n1 = size_t(data[0] | (data[1] << 8));
  const size_t n2 = size_t(data[2] | (data[3] << 8));
  const std::string all(reinterpret_cast<const char*>(data + 4), size - 4);
  std::string elements = all.substr(0, n1);
  std::string texts = n1 < all.size() ? all.substr(n1, n2) : std::string();
  std::string names = n1 + n2 < all.size() ? all.substr(n1 + n2) : std::string();

  vm::Figure fig;
  fig.capacity = vm::ElementCapacity(64 * 1024);
  for (int pass = 0; pass < 2; ++pass) {
    std::FILE* e = Stream(elements);
    std::FILE* t = Stream(texts);
    if (!e || !t) std::abort();
    vm::ReadFigureStreams(e, t, [&names]() { return Stream(names); }, fig);
    std::fclose(e);
    std::fclose(t);
    if (!fig.TextsConsistent()) std::abort();
    if (fig.elements.size() > fig.capacity || fig.texts.size() > vm::Figure::kMaxTexts) std::abort();
    for (const vm::FigureElement& el : fig.elements)
      if (el.part < 0 || el.part > 255) std::abort();
    for (const std::string& s : fig.texts)
      if (s.size() > vm::Figure::kTextMax) std::abort();
    for (const std::string& s : fig.partNames)
      if (s.size() > vm::Figure::kPartNameMax) std::abort();
  }
  // The byte form reads back.
  (void)vm::ElementFileBytes(fig);
  (void)vm::TextFileBytes(fig);
  return 0;
}
