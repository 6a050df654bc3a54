// The glyph editor on the 640 x 400 screen (or the high-resolution one),
// with a scripted console: keys go in by FakeConsole, the screen model and
// the raster come out.
#pragma once
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "../support/fake_console.h"
#include "fontedit/font_editor.h"
#include "fontedit/fontedit_context.h"
#include "graphics/hires_raster.h"
#include "graphics/page_raster.h"
#include "platform/console.h"
#include "platform/direct_keys.h"

namespace vm::fontedit_test {

// Keys typed only when the program waits for one: a poll never finds a key.
// For the commands that poll while they work (the font table looks for ESC
// after every glyph) and ask for keys at their prompts.
class PromptKeys : public ConsoleBackend {
 public:
  void Type(std::string_view chars) {
    for (char c : chars) keys.push_back(static_cast<uint8_t>(c));
  }
  void Write(std::string_view) override {}
  bool PollKey(KeyEvent&) override { return false; }
  KeyEvent WaitKey() override {
    if (keys.empty()) {
      ADD_FAILURE() << "the program waited for a key that the test did not give";
      return KeyEvent{0x1B, 0};
    }
    const uint8_t k = keys.front();
    keys.pop_front();
    return KeyEvent{k, 0};
  }
  std::deque<uint8_t> keys;
};

struct Rig {
  enum Keys { kScripted, kAtPrompts };

  explicit Rig(bool hiRes = false, Keys how = kScripted)
      : console(how == kScripted ? static_cast<ConsoleBackend&>(backend) : prompts),
        keys(how == kScripted ? static_cast<ConsoleBackend&>(backend) : prompts) {
    if (hiRes) {
      hires = std::make_unique<HiResRaster>();
      dev = std::make_unique<GraphicsDevice>(*hires);
    } else {
      page = std::make_unique<PageRaster>();
      dev = std::make_unique<GraphicsDevice>(*page);
    }
    dev->Open(GraphicsDevice::kDetect, 16);
    ctx = std::make_unique<FontEditContext>(console, keys, *dev);
  }

  // A glyph of rows ('.' empty, a hexadecimal digit a colour), the cursor
  // at (x, y).
  void SetGlyph(FontEditor& ed, const std::vector<std::string>& rows, int x = 0, int y = 0) {
    GlyphGrid& g = ed.Grid();
    g.SetSize(int(rows[0].size()), int(rows.size()));
    for (int j = 0; j < int(rows.size()); ++j)
      for (int i = 0; i < int(rows[0].size()); ++i) {
        const char c = rows[size_t(j)][size_t(i)];
        g.SetCell(i, j, c == '.' ? 0 : (c <= '9' ? c - '0' : c - 'A' + 10));
      }
    g.SetCursor(x, y);
    ed.Invalidate();
  }

  test_support::FakeConsole backend;
  PromptKeys prompts;
  Console console;
  DirectKeys keys;
  std::unique_ptr<PageRaster> page;
  std::unique_ptr<HiResRaster> hires;
  std::unique_ptr<GraphicsDevice> dev;
  std::unique_ptr<FontEditContext> ctx;
};

}  // namespace vm::fontedit_test
