// A BrokenDownTime from its fields; day of year and day of week stay 0.
#pragma once

#include <cstdint>

#include "common/date_time.h"

namespace dvr::test {

inline BrokenDownTime MakeBrokenDownTime(int32_t year, int32_t month, int32_t day, int32_t hour = 0,
                                         int32_t minute = 0, int32_t second = 0, int32_t millisecond = 0,
                                         int32_t microsecond = 0, int32_t nanosecond = 0) {
  BrokenDownTime time;
  time.year = year;
  time.month = month;
  time.day = day;
  time.hour = hour;
  time.minute = minute;
  time.second = second;
  time.millisecond = millisecond;
  time.microsecond = microsecond;
  time.nanosecond = nanosecond;
  return time;
}

}  // namespace dvr::test
