// Fuzz target: the virtual printer's stream interpreter on any bytes.
// Byte 0 picks the family, byte 1 the paper and the slice length the rest is
// fed in; every page handed out is checked for sane geometry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>

#include "prnrender/stream_interpreter.h"

namespace {

struct CheckingSink : vm::prn::PageSink {
  bool TakePage(const vm::prn::PageImage& p) override {
    if (p.widthDots <= 0 || p.heightDots <= 0) std::abort();
    if (!p.bits.empty() && p.bits.size() != size_t(p.stride) * size_t(p.heightDots)) std::abort();
    if (p.HasInk() && (p.inkTop > p.inkBottom || p.inkBottom >= p.heightDots || p.bits.empty())) std::abort();
    for (const auto& c : p.chars)
      if (!(c.x >= 0 && c.x < float(p.widthDots)) || c.scaleX < 1 || c.scaleX > 4 || c.scaleY < 1 || c.scaleY > 4)
        std::abort();
    // Touch the ink rows so that a stale size shows up under the sanitizer;
    // no dot lies past the paper's width, and the rows just outside the ink
    // rows are blank.
    unsigned sum = 0;
    if (p.HasInk()) {
      const int spare = p.stride * 8 - p.widthDots;
      const uint8_t pad = spare > 0 ? uint8_t((1u << spare) - 1) : 0;
      for (int y = p.inkTop; y <= p.inkBottom; ++y) {
        sum += p.bits[size_t(y) * size_t(p.stride)];
        if (p.bits[size_t(y) * size_t(p.stride) + size_t(p.stride - 1)] & pad) std::abort();
      }
      for (int y : {p.inkTop - 1, p.inkBottom + 1}) {
        if (y < 0 || y >= p.heightDots) continue;
        for (int i = 0; i < p.stride; ++i)
          if (p.bits[size_t(y) * size_t(p.stride) + size_t(i)]) std::abort();
      }
    }
    seen += sum & 1;
    return true;
  }
  unsigned seen = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  vm::prn::InterpreterOptions o;
  o.family = static_cast<vm::prn::Family>(data[0] % 3);
  o.paper = static_cast<vm::prn::Paper>(data[1] % 5);
  o.maxPages = 40;
  o.maxCharsPerPage = 4000;
  for (int i = 0; i < 94; ++i) o.propWidths[size_t(i)] = uint8_t(i * 37);
  const size_t slice = 1 + (data[1] >> 3);
  CheckingSink sink;
  vm::prn::StreamInterpreter in(o, sink);
  for (size_t i = 2; i < size; i += slice) in.Feed(data + i, std::min(slice, size - i));
  in.Finish();
  in.Problems();
  return 0;
}
