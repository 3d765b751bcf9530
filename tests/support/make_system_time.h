// A SYSTEMTIME from its date and time fields (day of week and milliseconds 0).
#pragma once

#include "common/system_time.h"
#include "dvr_types.h"

namespace dvr::test {

inline SYSTEMTIME MakeTime(int year, int month, int day, int hour, int minute, int second) {
  return MakeSystemTime(year, month, day, hour, minute, second);
}

}  // namespace dvr::test
