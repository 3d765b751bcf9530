// Conversions between ticks, broken-down times and SYSTEMTIME records, and
// span arithmetic. Every 64-bit step that could overflow is checked: a
// result that does not fit is a failure, never a wrapped value.
#include "common/date_time.h"

#include <array>

namespace dvr {
namespace {

constexpr int32_t kYearLimit = 29000;
constexpr int32_t kMonthsPerYear = 12;
constexpr int32_t kFebruary = 2;
constexpr int32_t kLeapDayOfYear = 60;  // February 29 in a leap year
constexpr int32_t kLeapDay = 29;

// Days before each month in a common year, January first.
constexpr std::array<int64_t, kMonthsPerYear> kDaysBeforeMonth{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Day numbers count days from 0000-01-01 (day 0); 1601-01-01 is tick 0.
constexpr int64_t kDayNumberOfOrigin = 584754;
constexpr int64_t kDaysPerWeek = 7;
constexpr int64_t kDaysPerCommonYear = 365;
constexpr int64_t kDaysPerFourYears = 1461;    // four years, the first of them leap
constexpr int64_t kDaysPerCentury = 36524;     // a century whose first year is common
constexpr int64_t kDaysPer400Years = 146097;   // the Gregorian cycle, starting with a leap year
constexpr int64_t kYearsPerFourYears = 4;
constexpr int64_t kYearsPerCentury = 100;
constexpr int64_t kYearsPer400Years = 400;

constexpr int64_t kHoursPerDay = 24;
constexpr int64_t kMinutesPerHour = 60;
constexpr int64_t kSecondsPerMinute = 60;
constexpr int64_t kSecondsPerHour = kSecondsPerMinute * kMinutesPerHour;
constexpr int64_t kSecondsPerDay = kSecondsPerHour * kHoursPerDay;
constexpr int64_t kSubunitsPerUnit = 1000;  // ms per s, us per ms, ns per us
constexpr int64_t kNanosecondsPerTick = 100;
constexpr int64_t kHalfTickNanoseconds = kNanosecondsPerTick / 2;
constexpr int64_t kTicksPerMicrosecond = 10;
constexpr int64_t kTicksPerMillisecond = kTicksPerMicrosecond * kSubunitsPerUnit;
constexpr int64_t kTicksPerMinute = kTicksPerSecond * kSecondsPerMinute;
constexpr int64_t kTicksPerHour = kTicksPerSecond * kSecondsPerHour;
static_assert(kTicksPerDay == kTicksPerSecond * kSecondsPerDay);

bool IsLeapYear(int64_t year) {
  return year % kYearsPerFourYears == 0 && (year % kYearsPerCentury != 0 || year % kYearsPer400Years == 0);
}

// Division and remainder rounding toward minus infinity (divisor > 0).
int64_t FloorDivide(int64_t value, int64_t divisor) {
  const int64_t quotient = value / divisor;
  return value % divisor < 0 ? quotient - 1 : quotient;
}
int64_t FloorModulo(int64_t value, int64_t divisor) {
  const int64_t remainder = value % divisor;
  return remainder < 0 ? remainder + divisor : remainder;
}

// *total += count * unit; false (and *total unchanged) when it does not fit.
bool AddProduct(int64_t* total, int64_t count, int64_t unit) {
  int64_t product = 0;
  int64_t sum = 0;
  if (__builtin_mul_overflow(count, unit, &product) || __builtin_add_overflow(*total, product, &sum)) {
    return false;
  }
  *total = sum;
  return true;
}

struct CalendarDate {
  int64_t year;
  int64_t day_of_year;  // 1-based
  int64_t month;        // 1..12
  int64_t day;          // 1-based
};

// Resolves a day number by the 400-year, century, four-year and year cycles.
CalendarDate DateFromDayNumber(int64_t day_number) {
  const int64_t cycles = FloorDivide(day_number, kDaysPer400Years);
  int64_t day = FloorModulo(day_number, kDaysPer400Years);
  int64_t year = cycles * kYearsPer400Years;

  // The first century of a cycle starts with a leap year and has one day more.
  const int64_t century = day <= kDaysPerCentury ? 0 : (day - 1) / kDaysPerCentury;
  if (century > 0) {
    day = (day - 1) % kDaysPerCentury;
  }
  year += century * kYearsPerCentury;

  // In the other centuries the first four years are all common (one day less).
  bool starts_with_leap_year = true;
  int64_t group = 0;
  if (century == 0) {
    group = day / kDaysPerFourYears;
    day %= kDaysPerFourYears;
  } else {
    group = (day + 1) / kDaysPerFourYears;
    if (group == 0) {
      starts_with_leap_year = false;
    } else {
      day = (day + 1) % kDaysPerFourYears;
    }
  }
  year += group * kYearsPerFourYears;

  int64_t year_in_group = 0;
  if (!starts_with_leap_year) {
    year_in_group = day / kDaysPerCommonYear;
    day %= kDaysPerCommonYear;
  } else if (day > kDaysPerCommonYear) {
    year_in_group = (day - 1) / kDaysPerCommonYear;
    day = (day - 1) % kDaysPerCommonYear;
  }
  year += year_in_group;

  CalendarDate date{year, day + 1, kFebruary, 0};
  int64_t lookup = date.day_of_year;
  if (IsLeapYear(year)) {
    if (lookup == kLeapDayOfYear) {
      date.day = kLeapDay;
      return date;
    }
    if (lookup > kLeapDayOfYear) {
      --lookup;  // later days of a leap year: the common-year table shifted by one
    }
  }
  int64_t month = kMonthsPerYear;
  while (kDaysBeforeMonth[static_cast<std::size_t>(month - 1)] >= lookup) {
    --month;
  }
  date.month = month;
  date.day = lookup - kDaysBeforeMonth[static_cast<std::size_t>(month - 1)];
  return date;
}

// The rules shared by AddSpan and SubtractSpan: Null wins over Invalid, and
// a result that does not fit in 64 bits is Invalid.
DateTime Offset(const DateTime& value, const DateTimeSpan& span, bool subtract) {
  if (value.status == DateTimeStatus::Null || span.status == DateTimeStatus::Null) {
    return {DateTimeStatus::Null, 0};
  }
  if (value.status != DateTimeStatus::Valid || span.status != DateTimeStatus::Valid) {
    return {DateTimeStatus::Invalid, 0};
  }
  int64_t ticks = 0;
  const bool overflow = subtract ? __builtin_sub_overflow(value.ticks, span.ticks, &ticks)
                                 : __builtin_add_overflow(value.ticks, span.ticks, &ticks);
  if (overflow) {
    return {DateTimeStatus::Invalid, 0};
  }
  return {DateTimeStatus::Valid, ticks};
}

}  // namespace

int TicksFromBrokenDown(const BrokenDownTime& time, int64_t* ticks) {
  if (ticks == nullptr || time.year > kYearLimit || time.year < -kYearLimit || time.month < 1 ||
      time.month > kMonthsPerYear) {
    return 0;
  }
  // Carries by truncating division, each unit into the next larger one.
  const int64_t nanosecond = int64_t{time.nanosecond} + kHalfTickNanoseconds;
  const int64_t tick_units = nanosecond / kNanosecondsPerTick;
  const int64_t microsecond = time.microsecond + nanosecond / kSubunitsPerUnit;
  const int64_t millisecond = time.millisecond + microsecond / kSubunitsPerUnit;
  const int64_t second = time.second + millisecond / kSubunitsPerUnit;
  const int64_t minute = time.minute + second / kSecondsPerMinute;
  const int64_t hour = time.hour + minute / kMinutesPerHour;
  const int64_t day = time.day + hour / kHoursPerDay;

  const int64_t year = time.year;
  int64_t day_number = kDaysPerCommonYear * year + year / kYearsPerFourYears - year / kYearsPerCentury +
                       year / kYearsPer400Years + kDaysBeforeMonth[time.month - 1] + day;
  if (IsLeapYear(year) && time.month <= kFebruary) {
    --day_number;
  }
  const int64_t seconds = (day_number - kDayNumberOfOrigin) * kSecondsPerDay + (hour % kHoursPerDay) * kSecondsPerHour +
                          (minute % kMinutesPerHour) * kSecondsPerMinute + second % kSecondsPerMinute;
  int64_t result = (millisecond % kSubunitsPerUnit) * kTicksPerMillisecond +
                   (microsecond % kSubunitsPerUnit) * kTicksPerMicrosecond + tick_units % kTicksPerMicrosecond;
  if (!AddProduct(&result, seconds, kTicksPerSecond)) {
    return 0;
  }
  *ticks = result;
  return 1;
}

int BrokenDownFromTicks(int64_t ticks, BrokenDownTime* time) {
  if (time == nullptr) {
    return 0;
  }
  const int64_t units = FloorModulo(ticks, kTicksPerSecond);
  const int64_t seconds = FloorDivide(ticks, kTicksPerSecond);
  const int64_t second_of_day = FloorModulo(seconds, kSecondsPerDay);
  const int64_t day_number = FloorDivide(seconds, kSecondsPerDay) + kDayNumberOfOrigin;
  const CalendarDate date = DateFromDayNumber(day_number);

  time->year = static_cast<int32_t>(date.year);
  time->month = static_cast<int32_t>(date.month);
  time->day = static_cast<int32_t>(date.day);
  time->hour = static_cast<int32_t>(second_of_day / kSecondsPerHour);
  time->minute = static_cast<int32_t>((second_of_day / kSecondsPerMinute) % kMinutesPerHour);
  time->second = static_cast<int32_t>(second_of_day % kSecondsPerMinute);
  const int64_t microseconds = units / kTicksPerMicrosecond;
  time->millisecond = static_cast<int32_t>(microseconds / kSubunitsPerUnit);
  time->microsecond = static_cast<int32_t>(microseconds % kSubunitsPerUnit);
  time->nanosecond = static_cast<int32_t>((units % kTicksPerMicrosecond) * kNanosecondsPerTick);
  time->day_of_year = static_cast<int32_t>(date.day_of_year);
  time->day_of_week = static_cast<int32_t>(FloorModulo(day_number - 1, kDaysPerWeek) + 1);
  return 1;
}

DateTime DateTimeFromSystemTime(const SYSTEMTIME& time) {
  BrokenDownTime broken_down;
  broken_down.year = time.wYear;
  broken_down.month = time.wMonth;
  broken_down.day = time.wDay;
  broken_down.hour = time.wHour;
  broken_down.minute = time.wMinute;
  broken_down.second = time.wSecond;
  broken_down.millisecond = time.wMilliseconds;
  int64_t ticks = 0;
  if (TicksFromBrokenDown(broken_down, &ticks) == 0) {
    return {DateTimeStatus::Invalid, 0};
  }
  return {DateTimeStatus::Valid, ticks};
}

int DateTimeToSystemTime(const DateTime& value, SYSTEMTIME* out) {
  if (out == nullptr || value.status != DateTimeStatus::Valid) {
    return 0;
  }
  BrokenDownTime time;
  BrokenDownFromTicks(value.ticks, &time);
  if (time.year < 0) {
    return 0;  // before year 0: SYSTEMTIME has no place for it
  }
  out->wYear = static_cast<uint16_t>(time.year);
  out->wMonth = static_cast<uint16_t>(time.month);
  out->wDayOfWeek = static_cast<uint16_t>(time.day_of_week - 1);
  out->wDay = static_cast<uint16_t>(time.day);
  out->wHour = static_cast<uint16_t>(time.hour);
  out->wMinute = static_cast<uint16_t>(time.minute);
  out->wSecond = static_cast<uint16_t>(time.second);
  out->wMilliseconds = static_cast<uint16_t>(time.millisecond);
  return 1;
}

DateTimeSpan MakeSpan(int32_t days, int32_t hours, int32_t minutes, int32_t seconds, int32_t milliseconds,
                      int32_t microseconds, int32_t nanoseconds) {
  // Nanoseconds rounded to whole ticks half away from zero.
  const int64_t rounding = nanoseconds < 0 ? -kHalfTickNanoseconds : kHalfTickNanoseconds;
  const int64_t tick_units = (int64_t{nanoseconds} + rounding) / kNanosecondsPerTick;
  struct Term {
    int64_t count;
    int64_t ticks_per_unit;
  };
  const std::array<Term, 7> terms{{
      {days, kTicksPerDay},
      {hours, kTicksPerHour},
      {minutes, kTicksPerMinute},
      {seconds, kTicksPerSecond},
      {milliseconds, kTicksPerMillisecond},
      {microseconds, kTicksPerMicrosecond},
      {tick_units, 1},
  }};
  int64_t total = 0;
  for (const Term& term : terms) {
    if (!AddProduct(&total, term.count, term.ticks_per_unit)) {
      return {DateTimeStatus::Invalid, 0};
    }
  }
  return {DateTimeStatus::Valid, total};
}

DateTime AddSpan(const DateTime& value, const DateTimeSpan& span) { return Offset(value, span, false); }

DateTime SubtractSpan(const DateTime& value, const DateTimeSpan& span) { return Offset(value, span, true); }

}  // namespace dvr
