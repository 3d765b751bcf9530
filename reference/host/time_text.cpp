/*
 * Formats device times and does arithmetic on them by converting between SYSTEMTIME and the C
 * library's tm. SecondsAfter goes through local time, while SecondsBetween compares the bare
 * fields. Results carry whole seconds, with the milliseconds left at zero.
 */
#include "reference/host/time_text.h"

#include <cstdio>
#include <ctime>

namespace dvr::host {

std::string TimeText(const SYSTEMTIME& time) {
  char text[64];  // room for any 16-bit fields
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", time.wYear, time.wMonth, time.wDay, time.wHour,
                time.wMinute, time.wSecond);
  return text;
}

namespace {

SYSTEMTIME FromLocal(const std::tm& local) {
  SYSTEMTIME result{};
  result.wYear = static_cast<uint16_t>(local.tm_year + 1900);
  result.wMonth = static_cast<uint16_t>(local.tm_mon + 1);
  result.wDayOfWeek = static_cast<uint16_t>(local.tm_wday);
  result.wDay = static_cast<uint16_t>(local.tm_mday);
  result.wHour = static_cast<uint16_t>(local.tm_hour);
  result.wMinute = static_cast<uint16_t>(local.tm_min);
  result.wSecond = static_cast<uint16_t>(local.tm_sec);
  return result;
}

std::tm Broken(const SYSTEMTIME& time) {
  std::tm broken{};
  // tm counts years from 1900 and months from 0; FromLocal undoes both shifts.
  broken.tm_year = time.wYear - 1900;
  broken.tm_mon = time.wMonth - 1;
  broken.tm_mday = time.wDay;
  broken.tm_hour = time.wHour;
  broken.tm_min = time.wMinute;
  broken.tm_sec = time.wSecond;
  return broken;
}

// The fields as if they were UTC: differences then ignore summer time.
int64_t FieldSeconds(const SYSTEMTIME& time) {
  std::tm broken = Broken(time);
  return static_cast<int64_t>(timegm(&broken));
}

}  // namespace

SYSTEMTIME LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return FromLocal(local);
}

SYSTEMTIME SecondsAfter(const SYSTEMTIME& time, int seconds) {
  std::tm broken = Broken(time);
  // The sum may pass 59, as mktime carries it over: 23:59:50 plus 20 becomes 00:00:10 on the next
  // day.
  broken.tm_sec += seconds;
  // Lets mktime decide whether summer time applies; the zero left by Broken would claim that it
  // does not.
  broken.tm_isdst = -1;
  const std::time_t moved = std::mktime(&broken);
  std::tm local{};
  localtime_r(&moved, &local);
  return FromLocal(local);
}

// From 01:30 to 03:30 is 7200 seconds even on a night when the clock skips an hour.
int64_t SecondsBetween(const SYSTEMTIME& from, const SYSTEMTIME& to) { return FieldSeconds(to) - FieldSeconds(from); }

std::string DurationText(int64_t seconds) {
  // A negative span reads 0:00:00. Hours are not wrapped into days: 3725 gives 1:02:05 and 90000
  // gives 25:00:00.
  if (seconds < 0) seconds = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

}  // namespace dvr::host
