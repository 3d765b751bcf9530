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

// 1 on success; 0 (and *ticks untouched) when the year is outside
// -29000..29000, the month outside 1..12, or the result does not fit in 64
// bits. Other fields carry into the next larger unit; nanoseconds round half
// up to whole ticks. Day of year and day of week are not read.
int TicksFromBrokenDown(const BrokenDownTime& time, int64_t* ticks);
// The inverse for ticks >= 0; fills every field. Returns 1. Negative ticks
// continue the proleptic calendar backwards (years 1600, 1599, ... 0, -1).
int BrokenDownFromTicks(int64_t ticks, BrokenDownTime* time);

// Valid with the record's ticks (day of week not read), or Invalid with 0
// ticks when TicksFromBrokenDown rejects it.
DateTime DateTimeFromSystemTime(const SYSTEMTIME& time);
// 1 and *out written (day of week 0 = Sunday) when value is Valid and not
// before year 0; else 0 and nothing written.
int DateTimeToSystemTime(const DateTime& value, SYSTEMTIME* out);

// Valid, with nanoseconds rounded to ticks half away from zero; Invalid with
// 0 ticks when the sum does not fit in 64 bits.
DateTimeSpan MakeSpan(int32_t days, int32_t hours, int32_t minutes, int32_t seconds, int32_t milliseconds,
                      int32_t microseconds, int32_t nanoseconds);
// Null when either is Null, else Invalid when either is not Valid or the
// result does not fit in 64 bits (0 ticks in both cases), else Valid.
DateTime AddSpan(const DateTime& value, const DateTimeSpan& span);
DateTime SubtractSpan(const DateTime& value, const DateTimeSpan& span);

// Formats value with format (strftime codes, English names whatever the
// process locale, plus %s %#s %u %#u %n %#n for the sub-second fields) into
// buffer of length bytes including the NUL. Returns buffer, or nullptr when
// nothing was written (null buffer or format, Null value, length <= 0).
// The format is cut to length - 1 characters; "%%" is a literal percent
// sign; a sub-second code whose value would not fit stays as its own text;
// a result that does not fit leaves the empty text. Invalid values give
// "Invalid datetime", cut to the buffer. The buffer is never overrun.
char* FormatDateTime(const DateTime& value, char* buffer, int32_t length, const char* format);

}  // namespace dvr
