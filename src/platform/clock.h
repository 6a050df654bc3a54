// Time for the program: the time of day and the date (the editor's clock,
// time stamps in documents) and a monotonic clock for delays. Tests use
// FakeClock, whose time stands still until they move it.
#pragma once
#include <cstdint>

namespace vm {

struct TimeOfDay {
  int hour = 0;        // 0-23
  int minute = 0;      // 0-59
  int second = 0;      // 0-59
  int hundredths = 0;  // 0-99
};

struct CalendarDate {
  int year = 1970;   // four digits
  int month = 1;     // 1-12
  int day = 1;       // 1-31
  int weekday = 4;   // 0 Sunday ... 6 Saturday
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimeOfDay Now() = 0;
  virtual CalendarDate Today() = 0;
  // Milliseconds since an arbitrary start; never goes back.
  virtual int64_t MonotonicMs() = 0;
  // Waits ms milliseconds (nothing for ms <= 0), any length.
  virtual void Sleep(int64_t ms) = 0;
};

// The host's local time and CLOCK_MONOTONIC.
class SystemClock : public Clock {
 public:
  TimeOfDay Now() override;
  CalendarDate Today() override;
  int64_t MonotonicMs() override;
  void Sleep(int64_t ms) override;
};

// Real time of day and date, but delays pass at once (the monotonic time
// jumps ahead instead): for runs that nobody watches, such as headless ones.
class InstantClock : public SystemClock {
 public:
  int64_t MonotonicMs() override { return SystemClock::MonotonicMs() + skipped_ms_; }
  void Sleep(int64_t ms) override {
    if (ms > 0) skipped_ms_ += ms;
  }

 private:
  int64_t skipped_ms_ = 0;
};

// A clock that only moves when told to; Sleep advances it without waiting.
class FakeClock : public Clock {
 public:
  FakeClock() = default;
  FakeClock(const CalendarDate& date, const TimeOfDay& time) : date_(date), time_(time) {}

  TimeOfDay Now() override { return time_; }
  CalendarDate Today() override { return date_; }
  int64_t MonotonicMs() override { return mono_ms_; }
  void Sleep(int64_t ms) override {
    if (ms > 0) mono_ms_ += ms;
    slept_ms_ += ms > 0 ? ms : 0;
  }

  void Set(const CalendarDate& date, const TimeOfDay& time) {
    date_ = date;
    time_ = time;
  }
  void Advance(int64_t ms) { mono_ms_ += ms; }
  // Total of all Sleep calls, for tests of delays.
  int64_t SleptMs() const { return slept_ms_; }

 private:
  CalendarDate date_{};
  TimeOfDay time_{};
  int64_t mono_ms_ = 0;
  int64_t slept_ms_ = 0;
};

// Waits ms milliseconds on the clock's monotonic time.
void Delay(Clock& clock, int64_t ms);

}  // namespace vm
