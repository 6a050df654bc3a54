// Key polls of a busy formatter are held back to one every few
// milliseconds; waits for a key and idle polls are not.
#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "shell/app_context.h"

namespace vm {
namespace {

class CountingBackend : public ConsoleBackend {
 public:
  void Write(std::string_view) override {}
  bool PollKey(KeyEvent& ev) override {
    ++polls;
    if (!key) return false;
    ev.ch = key;
    key = 0;
    return true;
  }
  KeyEvent WaitKey() override {
    ++waits;
    return KeyEvent{'w', 0};
  }
  int polls = 0, waits = 0;
  uint8_t key = 0;
};

TEST(PollThrottle, BusyPollsReachTheBackendEveryFewMilliseconds) {
  CountingBackend inner;
  FakeClock clock;
  PollThrottle t(inner, clock);
  KeyEvent ev;
  for (int i = 0; i < 10; ++i) t.PollKey(ev);
  EXPECT_EQ(inner.polls, 10) << "idle: every poll goes through";

  t.SetBusy(true);
  inner.polls = 0;
  for (int i = 0; i < 1000; ++i) t.PollKey(ev);
  EXPECT_EQ(inner.polls, 1);
  clock.Advance(PollThrottle::kIntervalMs);
  inner.key = 0x1b;
  EXPECT_TRUE(t.PollKey(ev));
  EXPECT_EQ(ev.ch, 0x1b);
  EXPECT_EQ(t.WaitKey().ch, 'w');
  EXPECT_EQ(inner.waits, 1);
}

}  // namespace
}  // namespace vm
