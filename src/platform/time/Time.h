// Clocks: the high-resolution counter, the millisecond system timer and the
// local calendar time.
#pragma once
#include <cstdint>

namespace plat::time {

// A monotonic counter and its ticks per second (nanoseconds: 1e9).
std::int64_t Counter();
std::int64_t CounterFrequency();
// Seconds since an arbitrary fixed point, from the same monotonic clock.
double Seconds();

struct LocalTime {
  int year = 0;       // e.g. 2005
  int month = 0;      // 1..12
  int day = 0;        // 1..31
  int dayOfWeek = 0;  // 0 Sunday .. 6 Saturday
  int hour = 0;       // 0..23
  int minute = 0;
  int second = 0;
  int milliseconds = 0;
};
LocalTime Now();

// Seconds since 1970, for seeding.
std::int64_t CalendarSeconds();

void SleepMilliseconds(int ms);

}  // namespace plat::time
