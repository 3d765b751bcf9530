// The system's real-time clock broken down into SYSTEMTIME records.
#include "platform/local_time.h"

#include <cstdint>
#include <limits>

namespace platform {
namespace {

constexpr int kTmYearBase = 1900;
constexpr long kNanosecondsPerMillisecond = 1'000'000;

using BreakDown = tm* (*)(const std::time_t*, tm*);

// false when the year does not fit the record.
bool FromTm(const tm& broken_down, uint16_t milliseconds, SYSTEMTIME* out) {
  // Widened before adding, because tm_year near the top of int would overflow. A tm_year of 124
  // gives 2024.
  const long long year = static_cast<long long>(broken_down.tm_year) + kTmYearBase;
  if (year < 0 || year > std::numeric_limits<uint16_t>::max()) return false;
  out->wYear = static_cast<uint16_t>(year);
  // tm counts months from 0 and SYSTEMTIME from 1, so January goes from 0 to 1. Weekdays start at
  // Sunday = 0 in both and need no shift.
  out->wMonth = static_cast<uint16_t>(broken_down.tm_mon + 1);
  out->wDayOfWeek = static_cast<uint16_t>(broken_down.tm_wday);
  out->wDay = static_cast<uint16_t>(broken_down.tm_mday);
  out->wHour = static_cast<uint16_t>(broken_down.tm_hour);
  out->wMinute = static_cast<uint16_t>(broken_down.tm_min);
  out->wSecond = static_cast<uint16_t>(broken_down.tm_sec);
  out->wMilliseconds = milliseconds;
  return true;
}

bool Convert(BreakDown break_down, std::time_t seconds, uint16_t milliseconds, SYSTEMTIME* out) {
  tm broken_down{};
  // The conversion functions return null when the year does not fit tm_year.
  if (break_down(&seconds, &broken_down) == nullptr) return false;
  return FromTm(broken_down, milliseconds, out);
}

// The current time broken down; all fields 0 when the clock cannot be read.
SYSTEMTIME Now(BreakDown break_down) {
  SYSTEMTIME result{};
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return result;
  // Division drops the remainder: 987654321 ns gives 987. The result is at most 999, so it fits
  // the field.
  const auto milliseconds = static_cast<uint16_t>(now.tv_nsec / kNanosecondsPerMillisecond);
  if (!Convert(break_down, now.tv_sec, milliseconds, &result)) return SYSTEMTIME{};
  return result;
}

}  // namespace

// localtime_r fills the caller's tm, so simultaneous calls do not overwrite a shared result.
SYSTEMTIME LocalTimeNow() { return Now(&localtime_r); }

SYSTEMTIME UtcTimeNow() { return Now(&gmtime_r); }

bool LocalTimeFromSeconds(std::time_t seconds, SYSTEMTIME* out) {
  if (out == nullptr) return false;
  // Converting into a local record leaves *out unchanged on failure.
  SYSTEMTIME result{};
  if (!Convert(&localtime_r, seconds, 0, &result)) return false;
  *out = result;
  return true;
}

}  // namespace platform
