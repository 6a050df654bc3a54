// Arbitrary lines through PrepareLine and LayoutText, with a dictionary, a
// function file and definition lines (some of them self-referring), in every
// mode and at several syntax levels; every tree is drawn and freed, and the
// pool and the budget must be empty afterwards.
//
// Input: the first byte chooses the options (bit 0 English mode, bits 1-3
// the syntax level, bit 4 calculating, bit 5 a small heap, bit 6 drawing at
// scale 2), the rest is the line.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "draw/draw_tree.h"
#include "graphics/drawing.h"
#include "graphics/graphics_device.h"
#include "graphics/page_raster.h"
#include "layout/layout_session.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

int Cell(int size) { return size <= 1 ? 12 : size <= 3 ? 16 : size == 6 ? 32 : 24; }

bool KnownName(std::string_view n) {
  static const char* const kNames[] = {"sum", "SUM", "times", "dot", "intu", "INTU", "INTL", "alpha", "rarr",
                                       "BRAUL", "BRAML", "BRALL", "BRAUR", "BRAMR", "BRALR", "pm", "geq"};
  for (const char* k : kNames)
    if (n == k) return true;
  return false;
}

// Every single-byte glyph but "~" exists; a few named ones do.
class Glyphs : public vm::GlyphMetrics, public vm::GlyphPainter {
 public:
  bool CharGlyph(unsigned char c, bool upright, int size, int& w, int& h, std::string& err) override {
    if (!err.empty()) return false;
    if (c == '~') {
      err = "I7E : Not Exist";
      return false;
    }
    w = Cell(size) / 2 + (upright ? 1 : 0);
    h = Cell(size);
    return true;
  }
  bool NamedGlyph(std::string_view name, int size, int& w, int& h, std::string& err) override {
    if (!err.empty()) return false;
    if (!KnownName(name)) {
      err = " : Not Exist";
      return false;
    }
    w = Cell(size);
    h = Cell(size) + 4;
    return true;
  }
  bool GlyphSize(std::string_view name, int size, int& w, int& h, std::string& err) override {
    if (name.size() == 3 && (name[0] == 'I' || name[0] == 'T')) return CharGlyph('a', false, size, w, h, err);
    return NamedGlyph(name, size, w, h, err);
  }
  bool DrawGlyph(std::string_view name, int size, int, int, int, int& w, int& h, std::string& err) override {
    return GlyphSize(name, size, w, h, err);
  }
  void DrawText(int, int, std::string_view, int, int) override {}
};

struct World {
  Glyphs glyphs;
  vm::PageRaster raster;
  vm::GraphicsDevice device{raster};
  vm::Drawing drawing{device};
  World() {
    device.Open(vm::GraphicsDevice::kDetect, 16);
    drawing.Start();
  }
};

World& TheWorld() {
  static World w;
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  World& w = TheWorld();
  const uint8_t opt = data[0];
  static const int kLevels[8] = {7, 3, 4, 5, 6, 8, 7, 5};
  vm::PageSettings settings;
  vm::ApplySettingsDefaults(settings);
  vm::ApplyFormatKeys(settings, "Syntax=" + std::to_string(kLevels[(opt >> 1) & 7]));
  const size_t heap = (opt & 0x20) ? vm::LayoutContext::kHeapReserve + 64 * vm::BoxPool::kBoxCharge
                                   : vm::MemoryBudget::kDefaultBytes;
  vm::LayoutSession s(settings, w.glyphs, heap);
  s.dictionary.Parse(
      "(alpha,$alpha)\r\n(->,$rarr )\r\n(ab,ba)\r\n(XX,XXXX)\r\n(>=,$geq ,>=)\r\n(!,!!)\r\n");
  s.functions.Parse(
      "!g(%1)=sqrt(%1)\r\n!h(%1,%2)=(%1)/(%2)+g(%2)\r\n!loop(%1)=loop(%1)loop(%1)\r\n"
      "!@NORM(%1)=bra(44,%1)\r\n!wide(%1)=%1%1%1%1%1%1%1%1\r\n");
  s.document.lines() = {"!Foot=x^2", "!T=!T", "!f(%1,%2)=%2^%1", "!r(%1)=r(%1)+1", "!U=!f(a,!U)", ""};
  s.state.lineNo = 6;
  s.ctx.calculating = (opt & 0x10) != 0;
  const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);
  vm::Box* root = s.LayoutLine(line, (opt & 1) != 0);
  Check(s.ctx.depth == 0);
  if (root) {
    std::string err;
    w.drawing.SetScale((opt & 0x40) ? 2 : 1);
    vm::DrawContext dc(w.drawing, w.glyphs, s.settings, err);
    vm::DrawTree(dc, (opt & 1) ? 2 : 0, 4, root);
  }
  s.Free(root);
  Check(root == nullptr);
  Check(s.pool.Live() == 0);
  Check(s.budget.Used() == 0);
  return 0;
}
