// A device's own clock: the computer's clock plus an offset that setting the
// clock changes. Thread-safe.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace dvr::devsim {

struct CalendarTime {
  int year = 0;
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int day_of_week = 0;  // 0 = Sunday
};

class DeviceClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  TimePoint Now() const;
  void Set(TimePoint device_time);

  // The clock's reading in calendar fields (the device keeps no time zone:
  // its reading is its local time).
  static CalendarTime ToCalendar(TimePoint time);
  // false for fields out of range (month 1..12, day 1..31, hour 0..23, minute and second 0..59).
  static bool FromCalendar(const CalendarTime& time, TimePoint* out);

  // "YYYY-MM-DD HH:MM:SS.mmm"
  static std::string Text(TimePoint time);

 private:
  std::atomic<int64_t> offset_{0};  // system_clock ticks
};

}  // namespace dvr::devsim
