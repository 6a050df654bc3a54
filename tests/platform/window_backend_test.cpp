// The window on a real X server: an Xvfb of its own on a free display. The
// window's pixels as the server has them are compared with the composed
// screen, keys typed into it with the keys of a terminal.
#include "platform/window_backend.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/console.h"
#include "platform/screen_shots.h"
#include "platform/terminal_keys.h"
#include "../support/xvfb.h"
#include "presenter_fakes.h"

namespace vm {
namespace {

using testing_fakes::FakeGraphics;
using testing_fakes::FakePatterns;

int Shell(const std::string& command) { return std::system(command.c_str()); }

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new test_support::Xvfb;
    server_->Start();
  }
  static void TearDownTestSuite() {
    SDL_Quit();  // before the server goes, or Xlib ends the program
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (test_support::FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    ASSERT_TRUE(server_->Running()) << "Xvfb did not start";
    std::string error;
    window_ = WindowBackend::Create(1, error);
    ASSERT_TRUE(window_) << error;
    window_->AttachScreen(&g_, &patterns_, nullptr);
    ASSERT_NE(window_->X11Window(), 0ul) << SDL_GetCurrentVideoDriver() << " " << SDL_GetError();
  }
  void TearDown() override {
    if (window_) window_->Finish();
  }

  // The window's pixels as the X server holds them.
  RgbImage Grab() {
    char name[] = "/tmp/vm_window_XXXXXX";
    const int fd = mkstemp(name);
    close(fd);
    const std::string png = std::string(name) + ".png";
    RgbImage image;
    for (int attempt = 0; attempt < 20; ++attempt) {
      window_->RedrawNow();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      window_->PumpEvents();
      if (Shell("import -window " + std::to_string(window_->X11Window()) + " " + png + " 2>/dev/null") == 0 &&
          ReadRgbPng(png, image) && image.width == 640)
        break;
    }
    std::remove(name);
    std::remove(png.c_str());
    return image;
  }

  // Types keys with xdotool into the focused window; the codes the program
  // sees through the console. The window takes its events while xdotool
  // types (a character outside the keyboard's map is typed through a key
  // mapped for it only for that moment).
  std::vector<int> TypeAndRead(const std::string& keys, size_t count) {
    const std::string id = std::to_string(window_->X11Window());
    Shell("xdotool windowfocus --sync " + id + " 2>/dev/null");
    const std::string command = "LC_ALL=C.UTF-8 xdotool " + keys;
    const pid_t typist = fork();
    if (typist == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    Console con(*window_);
    std::vector<int> got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < count && std::chrono::steady_clock::now() < until) {
      if (con.KeyWaiting()) got.push_back(con.GetKey());
    }
    int status = 0;
    waitpid(typist, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    return got;
  }

  static test_support::Xvfb* server_;
  FakeGraphics g_;
  FakePatterns patterns_;
  std::unique_ptr<WindowBackend> window_;
};

test_support::Xvfb* WindowTest::server_ = nullptr;

const char kText[] = "\x1b[32mAAA\x1b[5;10H\x1b[31;7mA\x1b[0m \x88\x9f\x1b[12;40H";

TEST_F(WindowTest, TheWindowShowsTheComposedScreen) {
  g_.Fill(0, 0, 639, 399, 1);
  g_.Fill(100, 50, 300, 250, 12);
  for (int x = 0; x < 640; ++x) g_.Set(x, 399 - x % 400, 14);
  window_->Write(kText);
  TextScreen text;
  text.Feed(kText);
  ScreenShots shots;
  shots.Attach(&g_, &text, &patterns_);
  RgbImage want;
  shots.ComposeNow(want);
  const RgbImage got = Grab();
  ASSERT_EQ(got.width, 640);
  ASSERT_EQ(got.height, 400);
  int wrong = 0;
  for (size_t i = 0; i < got.pixels.size(); ++i) wrong += got.pixels[i] != want.pixels[i];
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(window_->Frame().pixels, want.pixels);
}

TEST_F(WindowTest, OnlyTheRowsThatChangedAreComposedAgain) {
  window_->RedrawNow();
  EXPECT_EQ(window_->RedrawNow(), 0);
  g_.Set(10, 123, 7);
  EXPECT_EQ(window_->RedrawNow(), 1);
  window_->Write("\x1b[3;5H");  // the cursor leaves row 1 for row 3
  EXPECT_EQ(window_->RedrawNow(), 32);
  window_->Write("x");  // row 3 only
  EXPECT_EQ(window_->RedrawNow(), 16);
  EXPECT_EQ(window_->RedrawNow(), 0);
}

TEST_F(WindowTest, KeysGiveTheCodesTheSameKeysGiveOnATerminal) {
  // xdotool's key name and what a terminal (xterm) sends for that key.
  const struct {
    const char* key;
    const char* terminal;
  } keys[] = {
      {"Up", "\x1b[A"},      {"Down", "\x1b[B"},     {"Left", "\x1b[D"},      {"Right", "\x1b[C"},
      {"Prior", "\x1b[5~"},  {"Next", "\x1b[6~"},    {"Home", "\x1b[H"},      {"End", "\x1b[F"},
      {"Insert", "\x1b[2~"}, {"Delete", "\x1b[3~"},  {"F1", "\x1bOP"},        {"F2", "\x1bOQ"},
      {"F5", "\x1b[15~"},    {"Return", "\r"},       {"Escape", "\x1b"},      {"BackSpace", "\x7f"},
      {"Tab", "\t"},         {"ctrl+a", "\x01"},     {"ctrl+z", "\x1a"},      {"a", "a"},
      {"A", "A"},            {"1", "1"},             {"space", " "},
  };
  for (const auto& k : keys) {
    const std::vector<int> got = TypeAndRead(std::string("key ") + k.key, 1);
    TerminalKeyDecoder d;
    d.Feed(k.terminal);
    d.Timeout();
    KeyEvent ev;
    ASSERT_TRUE(d.Take(ev)) << k.key;
    const int want = ev.ch != 0 ? ev.ch : Console::TranslateScan(ev.scan);
    ASSERT_EQ(got.size(), 1u) << k.key;
    EXPECT_EQ(got[0], want) << k.key;
  }
}

TEST_F(WindowTest, TextInputBecomesShiftJisKeys) {
  // Slowly: each character outside the keyboard's map is typed through a
  // key mapped for it for that moment, and a busy machine may otherwise see
  // the key before its new mapping.
  const std::vector<int> got = TypeAndRead("type --delay 150 'x\xc2\xa7\xe3\x81\x82'", 5);  // "x§あ"
  EXPECT_EQ(got, (std::vector<int>{'x', 0x81, 0x98, 0x82, 0xA0}));
}

TEST_F(WindowTest, AResizedWindowKeepsTheScreensAspect) {
  g_.Fill(0, 0, 639, 399, 15);  // the whole page light: the bars around it stay black
  window_->RedrawNow();
  const std::string id = std::to_string(window_->X11Window());
  ASSERT_EQ(Shell("xdotool windowmove --sync " + id + " 0 0 windowsize --sync " + id + " 1000 400"), 0);
  char name[] = "/tmp/vm_window_XXXXXX";
  close(mkstemp(name));
  const std::string png = std::string(name) + ".png";
  RgbImage image;
  for (int attempt = 0; attempt < 20 && image.width != 1000; ++attempt) {
    window_->PumpEvents();
    window_->RedrawNow();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (Shell("import -window " + id + " " + png + " 2>/dev/null") != 0 || !ReadRgbPng(png, image)) image = RgbImage{};
  }
  std::remove(name);
  std::remove(png.c_str());
  ASSERT_EQ(image.width, 1000) << image.height;
  ASSERT_EQ(image.height, 400);
  // The lit part: 640 x 400 in the middle, black bars left and right.
  int left = -1, right = -1;
  for (int x = 0; x < image.width; ++x) {
    if (!(image.At(x, 200) == Rgb{0, 0, 0})) {
      if (left < 0) left = x;
      right = x;
    }
  }
  EXPECT_EQ(right - left + 1, 640);
  EXPECT_EQ(left, 180);
}

TEST_F(WindowTest, AKeyThatIsThereComesBeforeAnyRedraw) {
  window_->RedrawNow();
  window_->Write("\x1b[10;1Hchanged");  // the screen waits to be drawn
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_UP;
  SDL_PushEvent(&e);
  KeyEvent ev;
  ASSERT_TRUE(window_->PollKey(ev));
  EXPECT_EQ(ev.scan, 0x48);
  EXPECT_GE(window_->RedrawNow(), 16) << "the poll that handed the key out drew nothing";
}

TEST_F(WindowTest, ClosingTheWindowIsEsc) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  e.window.windowID = 1;
  SDL_PushEvent(&e);
  KeyEvent ev;
  ASSERT_TRUE(window_->PollKey(ev));
  EXPECT_EQ(ev.ch, 0x1B);
}

TEST_F(WindowTest, TheMouseIsThePointer) {
  PointerDevice* ptr = window_->Pointer();
  ASSERT_NE(ptr, nullptr);
  int buttons = 0;
  ASSERT_TRUE(ptr->Reset(buttons));
  window_->RedrawNow();
  const std::string id = std::to_string(window_->X11Window());
  // The move first, and the press once the window has seen the pointer
  // arrive: a press sent with the move can reach the X server before the
  // pointer is over the window.
  auto waitFor = [&](auto seen) {
    PointerState s;
    for (int i = 0; i < 100; ++i) {
      window_->PumpEvents();
      s = ptr->Read();
      if (seen(s)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return s;
  };
  ASSERT_EQ(Shell("xdotool mousemove --window " + id + " 200 100"), 0);
  PointerState s = waitFor([](const PointerState& p) { return p.x == 200 && p.y == 100; });
  ASSERT_EQ(s, (PointerState{200, 100, 0}));
  ASSERT_EQ(Shell("xdotool mousedown 1"), 0);
  s = waitFor([](const PointerState& p) { return p.buttons == PointerDevice::kLeft; });
  Shell("xdotool mouseup 1");
  EXPECT_EQ(s, (PointerState{200, 100, PointerDevice::kLeft}));
}

}  // namespace
}  // namespace vm
