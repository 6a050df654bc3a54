#include <gtest/gtest.h>

#include <string>

#include "platform/pointer.h"
#include "platform/terminal_keys.h"

namespace vm {
namespace {

TEST(TerminalMouse, SgrReportsAreDecodedAndNoKeys) {
  const struct {
    std::string bytes;
    MouseReport report;
  } cases[] = {
      {"\x1b[<0;11;4M", {0, 11, 4, false}},
      {"\x1b[<0;11;4m", {0, 11, 4, true}},
      {"\x1b[<2;80;25M", {2, 80, 25, false}},
      {"\x1b[<35;1;1M", {35, 1, 1, false}},
      {"\x1b[<64;3;3M", {64, 3, 3, false}},
  };
  for (const auto& c : cases) {
    TerminalKeyDecoder d;
    d.Feed(c.bytes + "x");
    MouseReport r;
    ASSERT_TRUE(d.TakeMouse(r)) << c.bytes;
    EXPECT_EQ(r, c.report) << c.bytes;
    EXPECT_FALSE(d.TakeMouse(r));
    KeyEvent ev;
    ASSERT_TRUE(d.Take(ev));
    EXPECT_EQ(ev.ch, 'x') << "the key after the report";
    EXPECT_FALSE(d.Take(ev)) << c.bytes;
  }
  // Broken reports are neither mouse reports nor keys.
  for (const std::string bad : {"\x1b[<0;11M", "\x1b[<0;0;4M", "\x1b[<;1;1M", "\x1b[<0;1;1;1M"}) {
    TerminalKeyDecoder d;
    d.Feed(bad);
    MouseReport r;
    KeyEvent ev;
    EXPECT_FALSE(d.TakeMouse(r)) << bad;
    EXPECT_FALSE(d.Take(ev)) << bad;
  }
}

TEST(TerminalMouse, ReportsMoveThePointerToTheCellsCentreInDots) {
  // Each step: the report bytes and the pointer after them.
  const struct {
    const char* bytes;
    PointerState after;
  } steps[] = {
      {"\x1b[<35;11;4M", {84, 56, 0}},                         // moved, no button
      {"\x1b[<0;11;4M", {84, 56, PointerDevice::kLeft}},       // left pressed
      {"\x1b[<32;12;5M", {92, 72, PointerDevice::kLeft}},      // dragged
      {"\x1b[<2;12;5M", {92, 72, 3}},                          // right pressed too
      {"\x1b[<0;12;5m", {92, 72, PointerDevice::kRight}},      // left released
      {"\x1b[<64;1;1M", {4, 8, PointerDevice::kRight}},        // the wheel moves no button
      {"\x1b[<2;1;1m", {4, 8, 0}},                             // right released
      {"\x1b[<35;200;100M", {639, 399, 0}},                    // held to the screen
  };
  TerminalKeyDecoder d;
  BasicPointer pointer;
  int buttons = 0;
  pointer.Reset(buttons);
  for (const auto& s : steps) {
    d.Feed(s.bytes);
    MouseReport r;
    ASSERT_TRUE(d.TakeMouse(r)) << s.bytes;
    ApplyMouseReport(r, pointer);
    EXPECT_EQ(pointer.Read(), s.after) << s.bytes;
  }
}

}  // namespace
}  // namespace vm
