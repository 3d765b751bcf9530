// Date-time values in 100-nanosecond ticks since 1601-01-01 00:00:00
// (proleptic Gregorian, no time zone), conversions and formatting.
// No routine keeps state.
#pragma once

#include <cstdint>

#include "dvr_types.h"

namespace dvr {

enum class DateTimeStatus : int32_t { Valid = 0, Invalid = 1, Null = 2 };

struct DateTime {
  DateTimeStatus status = DateTimeStatus::Null;
  int64_t ticks = 0;  // meaningful only when Valid
};

struct DateTimeSpan {
  DateTimeStatus status = DateTimeStatus::Valid;
  int64_t ticks = 0;
};

struct BrokenDownTime {
  int32_t year = 0;
  int32_t month = 0;        // 1..12
  int32_t day = 0;
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
  int32_t millisecond = 0;  // 0..999
  int32_t microsecond = 0;  // 0..999
  int32_t nanosecond = 0;   // 0..999
  int32_t day_of_year = 0;  // 1..366
  int32_t day_of_week = 0;  // 1 = Sunday .. 7 = Saturday
};

inline constexpr int64_t kTicksPerSecond = 10'000'000;
inline constexpr int64_t kTicksPerDay = 864'000'000'000;

// 1 on success; 0 when the year is outside -29000..29000 or the month
// outside 1..12. Other fields carry into the next larger unit.
int TicksFromBrokenDown(const BrokenDownTime& time, int64_t* ticks);
// The inverse for ticks >= 0; fills every field. Returns 1.
int BrokenDownFromTicks(int64_t ticks, BrokenDownTime* time);

DateTime DateTimeFromSystemTime(const SYSTEMTIME& time);
// 1 and *out written when value is Valid; else 0 and nothing written.
int DateTimeToSystemTime(const DateTime& value, SYSTEMTIME* out);

DateTimeSpan MakeSpan(int32_t days, int32_t hours, int32_t minutes, int32_t seconds, int32_t milliseconds,
                      int32_t microseconds, int32_t nanoseconds);
DateTime AddSpan(const DateTime& value, const DateTimeSpan& span);
DateTime SubtractSpan(const DateTime& value, const DateTimeSpan& span);

// Formats value with format (strftime codes, English names whatever the
// process locale, plus %s %#s %u %#u %n %#n for the sub-second fields) into
// buffer of length bytes including the NUL. Returns buffer, or nullptr when
// nothing was written (null buffer, Null value, length <= 0).
char* FormatDateTime(const DateTime& value, char* buffer, int32_t length, const char* format);

}  // namespace dvr
