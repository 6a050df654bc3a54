#include "platform/clock.h"

#include <cerrno>
#include <ctime>

namespace vm {

namespace {

std::tm LocalNow(long* nsec) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  const time_t t = ts.tv_sec;
  localtime_r(&t, &tm);
  if (nsec) *nsec = ts.tv_nsec;
  return tm;
}

}  // namespace

TimeOfDay SystemClock::Now() {
  long ns = 0;
  const std::tm tm = LocalNow(&ns);
  TimeOfDay t;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second reads as :59
  t.hundredths = static_cast<int>(ns / 10000000);
  return t;
}

CalendarDate SystemClock::Today() {
  const std::tm tm = LocalNow(nullptr);
  CalendarDate d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.weekday = tm.tm_wday;
  return d;
}

int64_t SystemClock::MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void SystemClock::Sleep(int64_t ms) {
  if (ms <= 0) return;
  // An absolute deadline on the monotonic clock: signals that interrupt the
  // sleep and changes of the wall clock do not stretch or cut the delay.
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += static_cast<time_t>(ms / 1000);
  deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_nsec -= 1000000000L;
    ++deadline.tv_sec;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

void Delay(Clock& clock, int64_t ms) { clock.Sleep(ms); }

}  // namespace vm
