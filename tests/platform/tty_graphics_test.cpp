// The graphics page and the mouse on a terminal: the terminal's replies,
// sixel and kitty pictures as a pseudo-terminal receives them, and the mouse
// reports switched on and off.
#include <fcntl.h>
#include <signal.h>
#include <sixel/sixel.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/terminal_picture.h"
#include "platform/tty_backend.h"
#include "presenter_fakes.h"
#include "../support/pty_pair.h"

namespace vm {
namespace {

using testing_fakes::FakeGraphics;

using Pty = ::test_support::PtyPair;

// Reads what the terminal receives while fn runs (pictures are more than a
// pseudo-terminal holds).
template <typename Fn>
std::string Received(const Pty& pty, Fn fn) {
  // Set by the calling thread and read by the reader thread, hence atomic.
  std::atomic<bool> done{false};
  std::string out;
  std::thread reader([&] {
    char buf[65536];
    for (;;) {
      pollfd p{pty.master, POLLIN, 0};
      // The reader stops only when fn has returned and nothing has arrived for 20 ms, so output
      // still in the pseudo-terminal is collected first.
      if (::poll(&p, 1, 20) > 0) {
        const ssize_t n = read(pty.master, buf, sizeof buf);
        if (n > 0) out.append(buf, static_cast<size_t>(n));
      } else if (done) {
        break;
      }
    }
  });
  // fn runs on the calling thread while the reader empties the other end; without the reader a
  // large write would block for good.
  fn();
  done = true;
  reader.join();
  return out;
}

// Each sixel image in the output, with the terminal row it was placed at.
struct Placed {
  int row = 0;
  std::string image;
};
std::vector<Placed> SixelImages(const std::string& out) {
  std::vector<Placed> found;
  size_t at = 0;
  for (;;) {
    const size_t dcs = out.find("\x1bP", at);
    if (dcs == std::string::npos) break;
    const size_t end = out.find("\x1b\\", dcs);
    if (end == std::string::npos) break;
    // The cursor move just before it: ESC [ row ; 1 H.
    const size_t cup = out.rfind("\x1b[", dcs);
    Placed p;
    // atoi stops at the semicolon: ESC [26;1H gives row 26.
    p.row = std::atoi(out.c_str() + cup + 2);
    p.image = out.substr(dcs, end + 2 - dcs);
    found.push_back(p);
    at = end + 2;
  }
  return found;
}

// The reply to the device attributes query completes the set; sixel is known by a parameter that
// is exactly 4. The cell size comes height first, so 6;17;9 means 9 wide and 17 high. Bytes that
// belong to no reply are returned in rest, so keys typed meanwhile are not lost.
TEST(TerminalReplies, WhatTheTerminalSays) {
  const struct {
    std::string bytes;
    bool complete, sixel, kitty;
    int cell_w, cell_h;
    std::string rest;
  } cases[] = {
      {"\x1b[?63;1;2;4;6;9;15;22c", true, true, false, 0, 0, ""},  // xterm -ti vt340
      {"\x1b[?62;22c", true, false, false, 0, 0, ""},               // no sixel
      {"\x1b[?4c", true, true, false, 0, 0, ""},
      {"\x1b[?64;14c", true, false, false, 0, 0, ""},               // 14 is not 4
      {"\x1b_Gi=31;OK\x1b\\\x1b[6;17;9t\x1b[?62;c", true, false, true, 9, 17, ""},  // kitty
      {"\x1b_Gi=31;ENOENT:bad\x1b\\\x1b[?62c", true, false, false, 0, 0, ""},
      {"a\x1b[6;16;8tb", false, false, false, 8, 16, "ab"},         // keys typed meanwhile; DA1 still to come
      {"\x1b[?62;4", false, false, false, 0, 0, ""},                 // cut short
  };
  for (const auto& c : cases) {
    const TerminalReplies r = ParseTerminalReplies(c.bytes);
    EXPECT_EQ(r.complete, c.complete) << c.bytes;
    EXPECT_EQ(r.sixel, c.sixel) << c.bytes;
    EXPECT_EQ(r.kitty, c.kitty) << c.bytes;
    EXPECT_EQ(r.cell_width, c.cell_w) << c.bytes;
    EXPECT_EQ(r.cell_height, c.cell_h) << c.bytes;
    EXPECT_EQ(r.rest, c.rest) << c.bytes;
  }
  TerminalReplies both;
  both.sixel = both.kitty = true;
  EXPECT_EQ(ResolveTermGraphics(TermGraphics::kAuto, both), TermGraphics::kSixel);
  EXPECT_EQ(ResolveTermGraphics(TermGraphics::kAuto, TerminalReplies{}), TermGraphics::kNone);
  // A kind asked for by name is taken without support in the replies; only the automatic choice
  // depends on them, and it prefers sixel.
  EXPECT_EQ(ResolveTermGraphics(TermGraphics::kKitty, TerminalReplies{}), TermGraphics::kKitty);
}

TEST(TtyGraphics, SixelImagesBelowTheTextDecodeToTheGraphicsPage) {
  // 80 x 60 cells of 8 x 16 dots: the page's 25 bands fit below the text.
  Pty pty(80, 60, 640, 960);
  ASSERT_GE(pty.slave, 0);
  std::string error;
  auto tty = TtyBackend::Create(pty.slave, pty.slave, LocaleEncoding{}, error);
  ASSERT_TRUE(tty) << error;
  tty->StartGraphics(TermGraphics::kSixel);
  ASSERT_EQ(tty->Graphics(), TermGraphics::kSixel) << tty->GraphicsNote();
  FakeGraphics g;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; x += 1 + (y % 5)) g.Set(x, y, (x / 40 + y / 25) % 16);
  tty->AttachScreen(&g, nullptr, nullptr);
  // Throws away what the start-up sent, so that only the picture is collected next.
  pty.Drain();
  const std::vector<Placed> images = SixelImages(Received(pty, [&] { tty->ShowPicture(); }));
  ASSERT_EQ(images.size(), 25u);
  for (size_t b = 0; b < images.size(); ++b) {
    // The page's 400 lines make 25 bands of 16, one for each terminal row below the 25 rows of
    // text.
    EXPECT_EQ(images[b].row, 26 + int(b));
    unsigned char* pixels = nullptr;
    unsigned char* palette = nullptr;
    int w = 0, h = 0, ncolors = 0;
    // A copy, because the decoder takes a pointer to bytes that are not const.
    std::string bytes = images[b].image;
    ASSERT_EQ(sixel_decode_raw(reinterpret_cast<unsigned char*>(bytes.data()), int(bytes.size()), &pixels, &w, &h,
                               &palette, &ncolors, nullptr),
              SIXEL_OK);
    ASSERT_EQ(w, 640);
    // Sixels are six dots high, so 16 lines may decode to 18; only the first 16 are compared.
    ASSERT_GE(h, 16);
    int wrong = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 640; ++x) {
        // The decoder gives one palette index per dot and three bytes per palette entry.
        const unsigned char* c = palette + 3 * pixels[y * w + x];
        const Rgb want = g.ShownPalette()[size_t(g.ShownPage().Dot(x, int(b) * 16 + y))];
        // Sixel colours are given in percent.
        if (std::abs(c[0] - want.r) > 3 || std::abs(c[1] - want.g) > 3 || std::abs(c[2] - want.b) > 3) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << "band " << b;
    free(pixels);
    free(palette);
  }
  // Nothing changed: nothing sent. One dot changed: its band alone.
  EXPECT_TRUE(SixelImages(Received(pty, [&] { tty->ShowPicture(); })).empty());
  g.Set(100, 3 * 16 + 5, 15);
  const std::vector<Placed> again = SixelImages(Received(pty, [&] { tty->ShowPicture(); }));
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].row, 29);
  tty->Finish();
}

TEST(TtyGraphics, AutoAsksTheTerminalAndFallsBackWithANote) {
  const struct {
    const char* reply;
    TermGraphics kind;
  } cases[] = {
      {"\x1b[6;16;8t\x1b[?63;4;22c", TermGraphics::kSixel},
      {"\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", TermGraphics::kKitty},
      {"\x1b[?62;22c", TermGraphics::kNone},
  };
  for (const auto& c : cases) {
    Pty pty(80, 60, 0, 0);  // no pixel size: the terminal is asked for it
    ASSERT_GE(pty.slave, 0);
    std::string error;
    auto tty = TtyBackend::Create(pty.slave, pty.slave, LocaleEncoding{}, error);
    ASSERT_TRUE(tty) << error;
    pty.Drain();
    // The answer is written before the question is asked; it waits in the pseudo-terminal until
    // StartGraphics reads it, so no second thread is needed.
    ASSERT_GT(write(pty.master, c.reply, strlen(c.reply)), 0);
    tty->StartGraphics(TermGraphics::kAuto);
    EXPECT_EQ(tty->Graphics(), c.kind) << c.reply;
    EXPECT_NE(pty.Drain().find(std::string(kTerminalProbe)), std::string::npos) << "the probe went out";
    if (c.kind == TermGraphics::kNone) {
      EXPECT_NE(tty->GraphicsNote().find("--screenshots=PREFIX"), std::string::npos) << tty->GraphicsNote();
    } else {
      EXPECT_EQ(tty->GraphicsNote(), "");
    }
    tty->Finish();
  }
  // Too few rows for the page below the text.
  Pty small(80, 30, 640, 480);
  std::string error;
  auto tty = TtyBackend::Create(small.slave, small.slave, LocaleEncoding{}, error);
  ASSERT_TRUE(tty) << error;
  // 480 / 30 gives rows of 16 dots, so the page needs 25 rows below the 25 of text, and 30 are too
  // few. Even a kind asked for by name is then refused, with a note.
  tty->StartGraphics(TermGraphics::kSixel);
  EXPECT_EQ(tty->Graphics(), TermGraphics::kNone);
  EXPECT_NE(tty->GraphicsNote().find("needs 51 rows"), std::string::npos) << tty->GraphicsNote();
}

TEST(TtyGraphics, KittyBandsCarryThePageAsRgb) {
  FakeGraphics g;
  g.Fill(0, 16, 639, 31, 5);
  g.Set(3, 17, 2);
  const std::string out = TerminalPicture::KittyImage(g.ShownPage(), g.ShownPalette(), 16, 16, 101);
  // rfind from position 0 tests for a prefix. m=1 says that more chunks follow.
  ASSERT_EQ(out.rfind("\x1b_Ga=T,q=2,C=1,f=24,s=640,v=16,i=101,p=1,c=80,r=1,m=1;", 0), 0u) << out.substr(0, 80);
  // The payload, chunks joined and base64 undone.
  std::string b64;
  // Base64 has no semicolon, so the first one found in each chunk ends its header and the payload
  // runs up to ESC \.
  for (size_t at = 0; (at = out.find(';', at)) != std::string::npos;) {
    const size_t end = out.find("\x1b\\", at);
    b64 += out.substr(at + 1, end - at - 1);
    at = end;
  }
  // The padding sign also comes out as 63, which does no harm: the bytes it would touch are
  // dropped below.
  auto val = [](char c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' : c >= 'a' && c <= 'z' ? c - 'a' + 26 : c >= '0' && c <= '9' ? c - '0' + 52
                                                                                : c == '+' ? 62 : 63;
  };
  std::vector<uint8_t> rgb;
  for (size_t i = 0; i + 3 < b64.size(); i += 4) {
    const unsigned v = unsigned(val(b64[i])) << 18 | unsigned(val(b64[i + 1])) << 12 | unsigned(val(b64[i + 2])) << 6 |
                       unsigned(val(b64[i + 3]));
    rgb.push_back(uint8_t(v >> 16));
    if (b64[i + 2] != '=') rgb.push_back(uint8_t(v >> 8));
    if (b64[i + 3] != '=') rgb.push_back(uint8_t(v));
  }
  ASSERT_EQ(rgb.size(), 640u * 16 * 3);
  const Rgb five = g.ShownPalette()[5], two = g.ShownPalette()[2];
  EXPECT_EQ((Rgb{rgb[0], rgb[1], rgb[2]}), five);
  const size_t at = (1 * 640 + 3) * 3;
  EXPECT_EQ((Rgb{rgb[at], rgb[at + 1], rgb[at + 2]}), two);
}

// Creating the backend leaves mouse reports off; Reset of the pointer switches them on and End
// switches them off again.
TEST(TtyPointer, MouseReportsOnlyWhileAPointerUserRuns) {
  Pty pty(80, 25, 0, 0);
  ASSERT_GE(pty.slave, 0);
  std::string error;
  auto tty = TtyBackend::Create(pty.slave, pty.slave, LocaleEncoding{}, error);
  ASSERT_TRUE(tty) << error;
  EXPECT_EQ(pty.Drain().find("\x1b[?1006h"), std::string::npos);
  PointerDevice* ptr = tty->Pointer();
  ASSERT_NE(ptr, nullptr);
  int buttons = 0;
  ASSERT_TRUE(ptr->Reset(buttons));
  EXPECT_NE(pty.Drain().find("\x1b[?1000h\x1b[?1003h\x1b[?1006h"), std::string::npos);
  // A report and a key: the pointer moves, the key comes.
  ASSERT_EQ(write(pty.master, "\x1b[<0;11;4Mz", 11), 11);
  // WaitKey takes in the mouse report on its way to the key, so the pointer must be read after it.
  const KeyEvent ev = tty->WaitKey();
  EXPECT_EQ(ev.ch, 'z');
  // The pointer goes to the middle of the 8 x 16 cell: column 11 gives 10 * 8 + 4 = 84, row 4
  // gives 3 * 16 + 8 = 56.
  EXPECT_EQ(ptr->Read(), (PointerState{84, 56, PointerDevice::kLeft}));
  ptr->End();
  EXPECT_NE(pty.Drain().find("\x1b[?1006l"), std::string::npos);
  tty->Finish();
}

TEST(TtyPointer, SignalsAndExitSwitchTheMouseReportsOff) {
  // 0 stands for a plain exit() instead of a signal.
  for (int sig : {SIGTERM, SIGINT, SIGSEGV, 0}) {
    Pty pty(80, 25, 0, 0);
    ASSERT_GE(pty.slave, 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The backend runs in a child, because each case ends the process that owns it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::string error;
      auto tty = TtyBackend::Create(pty.slave, pty.slave, LocaleEncoding{}, error);
      // _exit skips the exit handlers and buffered output copied from the test process.
      if (!tty) _exit(9);
      int buttons = 0;
      tty->Pointer()->Reset(buttons);
      (void)!write(ready[1], "r", 1);
      // exit() does not destroy local objects, so the switch-off cannot come from tty's
      // destructor.
      if (sig == 0) std::exit(4);  // exit() without Finish
      for (;;) tty->WaitKey();
    }
    char c = 0;
    // Waits until the child has switched the reports on; a signal sent sooner could end it before
    // there is anything to switch off.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    if (sig != 0) kill(child, sig);
    int status = 0;
    // Only after the child has ended is its output complete, so the drain comes after this.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string out = pty.Drain();
    const size_t on = out.find("\x1b[?1006h");
    ASSERT_NE(on, std::string::npos) << "signal " << sig;
    // Searching from the switch-on makes sure that the switch-off came later.
    EXPECT_NE(out.find("\x1b[?1006l", on), std::string::npos) << "signal " << sig;
    close(ready[0]);
    close(ready[1]);
  }
}

}  // namespace
}  // namespace vm
