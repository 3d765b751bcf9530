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

SYSTEMTIME SecondsAfter(const SYSTEMTIME& time, int seconds) {
  std::tm broken{};
  broken.tm_year = time.wYear - 1900;
  broken.tm_mon = time.wMonth - 1;
  broken.tm_mday = time.wDay;
  broken.tm_hour = time.wHour;
  broken.tm_min = time.wMinute;
  broken.tm_sec = time.wSecond + seconds;
  broken.tm_isdst = -1;
  const std::time_t moved = std::mktime(&broken);
  std::tm local{};
  localtime_r(&moved, &local);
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

}  // namespace dvr::host
