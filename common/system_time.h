// Checks and comparison of SYSTEMTIME records.
#pragma once

#include "dvr_types.h"

namespace dvr {

// 1 when year 0..9999, month 1..12, day 1..31, hour 0..23, minute 0..59 and
// second 0..59; else 0. The day is not compared with the month's length.
int IsValidDateTime(int year, int month, int day, int hour, int minute, int second);
// IsValidDateTime of the record's fields (day of week and milliseconds ignored).
int IsValidSystemTime(const SYSTEMTIME& time);
// The record of these fields, day of week 0; the values are not checked
// (IsValidSystemTime does that).
inline SYSTEMTIME MakeSystemTime(int year, int month, int day, int hour, int minute, int second,
                                 int milliseconds = 0) {
  SYSTEMTIME time{};
  time.wYear = static_cast<uint16_t>(year);
  time.wMonth = static_cast<uint16_t>(month);
  time.wDay = static_cast<uint16_t>(day);
  time.wHour = static_cast<uint16_t>(hour);
  time.wMinute = static_cast<uint16_t>(minute);
  time.wSecond = static_cast<uint16_t>(second);
  time.wMilliseconds = static_cast<uint16_t>(milliseconds);
  return time;
}
// 1 when a is later, -1 when earlier, 0 when equal, to the second.
int CompareSystemTimes(const SYSTEMTIME& a, const SYSTEMTIME& b);

}  // namespace dvr
