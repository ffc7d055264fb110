/*
 * Reads two system clocks. Intervals and sleeping use the monotonic clock, while the seconds count
 * and the local time text use the wall clock, which can jump when the system time is set.
 */
#include "platform/os/clock.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace trevik::os {

uint32_t MillisecondClock() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);   // steady: a system time change cannot set it back
  uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec / 1000000);
  // Wraps to 0 after about 49.7 days. Unsigned subtraction still gives the right difference across
  // the wrap: from 4294967290 to 4 is 10 ms.
  return static_cast<uint32_t>(ms);
}

uint32_t SecondsSince1970() {
  return static_cast<uint32_t>(time(nullptr));
}

int64_t MonotonicMicros() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void SleepUntilMicros(int64_t micros) {
  if (micros <= 0) return;
  timespec until;
  until.tv_sec = static_cast<time_t>(micros / 1000000);
  until.tv_nsec = static_cast<long>((micros % 1000000) * 1000);
  // The deadline is absolute, so a sleep cut short by a signal resumes toward the same moment
  // instead of starting its full length again.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

void LocalTimeText(char out[26]) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  int year = local.tm_year + 1900;
  if (year < 0) year = 0;
  if (year > 9999) year = 9999;  // the text has room for four digits only
  // 24 characters, the line feed and the terminating zero fill the 26 bytes exactly.
  snprintf(out, 26, "%.3s %.3s%3d %.2d:%.2d:%.2d %04d\n", kDays[(local.tm_wday % 7 + 7) % 7],
           kMonths[(local.tm_mon % 12 + 12) % 12], local.tm_mday, local.tm_hour, local.tm_min,
           local.tm_sec, year);
}

}  // namespace trevik::os
