/*
 * Converts field by field between SYSTEMTIME and a QDateTime marked UTC, so a clock reading
 * crosses either way without zone arithmetic.
 */
#include "reference/viewer/clock_time.h"

#include <cstdint>

namespace dvr::viewer {

QDateTime DateTimeOf(const SYSTEMTIME& time) {
  return QDateTime(QDate(time.wYear, time.wMonth, time.wDay),
                   QTime(time.wHour, time.wMinute, time.wSecond, time.wMilliseconds), Qt::UTC);
}

SYSTEMTIME SystemTimeOf(const QDateTime& time) {
  const QDate date = time.date();
  const QTime clock = time.time();
  SYSTEMTIME result{};
  result.wYear = static_cast<uint16_t>(date.year());
  result.wMonth = static_cast<uint16_t>(date.month());
  // Qt counts Monday as 1 and Sunday as 7, while SYSTEMTIME has Sunday as 0: the remainder turns 7
  // into 0 and leaves 1 to 6 alone.
  result.wDayOfWeek = static_cast<uint16_t>(date.dayOfWeek() % 7);
  result.wDay = static_cast<uint16_t>(date.day());
  result.wHour = static_cast<uint16_t>(clock.hour());
  result.wMinute = static_cast<uint16_t>(clock.minute());
  result.wSecond = static_cast<uint16_t>(clock.second());
  result.wMilliseconds = static_cast<uint16_t>(clock.msec());
  return result;
}

QDateTime AsClockTime(const QDateTime& time) { return QDateTime(time.date(), time.time(), Qt::UTC); }

}  // namespace dvr::viewer
