/*
 * Reads the monotonic clock for measuring intervals and the real-time clock for the calendar, and
 * sleeps.
 */
#include "platform/time/Time.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace plat::time {

std::int64_t Counter() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::int64_t CounterFrequency() { return 1000000000; }

double Seconds() { return double(Counter()) / 1e9; }

LocalTime Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  time_t secs = ts.tv_sec;
  tm parts{};
  localtime_r(&secs, &parts);
  LocalTime t;
  // tm counts years from 1900 and months from 0: 105 and 0 become 2005 and 1.
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.day = parts.tm_mday;
  t.dayOfWeek = parts.tm_wday;
  t.hour = parts.tm_hour;
  t.minute = parts.tm_min;
  t.second = parts.tm_sec;
  // Taken from the same reading as the seconds, so the two always agree.
  t.milliseconds = int(ts.tv_nsec / 1000000);
  return t;
}

std::int64_t CalendarSeconds() { return std::int64_t(std::time(nullptr)); }

void SleepMilliseconds(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace plat::time
