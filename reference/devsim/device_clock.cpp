/*
 * Keeps a device's clock as an offset in ticks from the computer's clock, so a clock that has been
 * set goes on running from its new time. Text is built on ToCalendar, and both calendar
 * conversions use UTC functions, so the host's time zone never shifts a reading. The offset is the
 * one piece of shared state, and it is atomic.
 */
#include "reference/devsim/device_clock.h"

#include <cstdio>
#include <ctime>

namespace dvr::devsim {

namespace {
using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::system_clock;
}  // namespace

DeviceClock::TimePoint DeviceClock::Now() const {
  return system_clock::now() + system_clock::duration(offset_.load());
}

void DeviceClock::Set(TimePoint device_time) {
  offset_.store((device_time - system_clock::now()).count());
}

CalendarTime DeviceClock::ToCalendar(TimePoint time) {
  const int64_t ms = duration_cast<milliseconds>(time.time_since_epoch()).count();
  int64_t seconds = ms / 1000;
  int64_t rest = ms % 1000;
  // Division truncates toward zero, so a time before 1970 leaves a negative remainder. For -1 ms,
  // seconds is 0 and rest is -1; the correction makes them -1 and 999.
  if (rest < 0) {
    rest += 1000;
    seconds -= 1;
  }
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm fields{};
  gmtime_r(&t, &fields);
  CalendarTime out;
  out.year = fields.tm_year + 1900;
  out.month = fields.tm_mon + 1;
  out.day = fields.tm_mday;
  out.hour = fields.tm_hour;
  out.minute = fields.tm_min;
  out.second = fields.tm_sec;
  out.millisecond = static_cast<int>(rest);
  out.day_of_week = fields.tm_wday;
  return out;
}

bool DeviceClock::FromCalendar(const CalendarTime& time, TimePoint* out) {
  if (time.month < 1 || time.month > 12 || time.day < 1 || time.day > 31 || time.hour < 0 || time.hour > 23 ||
      time.minute < 0 || time.minute > 59 || time.second < 0 || time.second > 59 || time.year < 1970 ||
      time.year > 9999) {
    return false;
  }
  std::tm fields{};
  fields.tm_year = time.year - 1900;
  fields.tm_mon = time.month - 1;
  fields.tm_mday = time.day;
  fields.tm_hour = time.hour;
  fields.tm_min = time.minute;
  fields.tm_sec = time.second;
  // timegm carries excess days over, so 31 April passes the check above and becomes 1 May.
  const std::time_t seconds = timegm(&fields);
  *out = system_clock::time_point(std::chrono::seconds(seconds)) + milliseconds(time.millisecond);
  return true;
}

std::string DeviceClock::Text(TimePoint time) {
  const CalendarTime c = ToCalendar(time);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", c.year, c.month, c.day, c.hour, c.minute,
                c.second, c.millisecond);
  return text;
}

}  // namespace dvr::devsim
