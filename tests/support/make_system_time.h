// A SYSTEMTIME from its date and time fields (day of week and milliseconds 0).
#pragma once

#include <cstdint>

#include "dvr_types.h"

namespace dvr::test {

inline SYSTEMTIME MakeTime(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME time{};
  time.wYear = static_cast<uint16_t>(year);
  time.wMonth = static_cast<uint16_t>(month);
  time.wDay = static_cast<uint16_t>(day);
  time.wHour = static_cast<uint16_t>(hour);
  time.wMinute = static_cast<uint16_t>(minute);
  time.wSecond = static_cast<uint16_t>(second);
  return time;
}

}  // namespace dvr::test
