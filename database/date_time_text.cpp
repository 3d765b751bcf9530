#include "database/date_time_text.h"

#include <array>
#include <cstdio>

namespace keepbook {
namespace {

constexpr int kMaxYear = 9999;
constexpr int kMonthsPerYear = 12;
constexpr int kHoursPerDay = 24;
constexpr int kMinutesPerHour = 60;
constexpr int kSecondsPerMinute = 60;
constexpr int kDaysPerWeek = 7;
constexpr std::array<int, kMonthsPerYear> kDaysInMonth = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// "YYYY-MM-DD HH:MM:SS" and its date part.
constexpr std::size_t kDateTimeTextLength = 19;
constexpr std::size_t kDateTextLength = 10;
// Character positions of the fields in the text.
struct TextField {
  std::size_t position;
  std::size_t length;
};
constexpr TextField kYearField{0, 4};
constexpr TextField kMonthField{5, 2};
constexpr TextField kDayField{8, 2};
constexpr TextField kHourField{11, 2};
constexpr TextField kMinuteField{14, 2};
constexpr TextField kSecondField{17, 2};
struct Separator {
  std::size_t position;
  char character;
};
constexpr std::array<Separator, 5> kSeparators = {{{4, '-'}, {7, '-'}, {10, ' '}, {13, ':'}, {16, ':'}}};

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  if (month == 2 && IsLeapYear(year)) return kDaysInMonth[1] + 1;
  return kDaysInMonth[static_cast<std::size_t>(month - 1)];
}

bool IsCalendarTime(int year, int month, int day, int hour, int minute, int second) {
  if (year < 0 || year > kMaxYear || month < 1 || month > kMonthsPerYear) return false;
  if (day < 1 || day > DaysInMonth(year, month)) return false;
  return hour >= 0 && hour < kHoursPerDay && minute >= 0 && minute < kMinutesPerHour && second >= 0 &&
         second < kSecondsPerMinute;
}

// 0 = Sunday .. 6 = Saturday, by the days-from-civil count of the proleptic
// Gregorian calendar (1970-01-01, day 0, was a Thursday).
int DayOfWeek(int year, int month, int day) {
  const int shifted_year = month <= 2 ? year - 1 : year;
  const int era = (shifted_year >= 0 ? shifted_year : shifted_year - 399) / 400;
  const int year_of_era = shifted_year - era * 400;
  const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  const long long days = static_cast<long long>(era) * 146097 + day_of_era - 719468;
  constexpr int kThursday = 4;
  const long long weekday = (days + kThursday) % kDaysPerWeek;
  return static_cast<int>(weekday < 0 ? weekday + kDaysPerWeek : weekday);
}

bool ReadNumber(std::string_view text, TextField field, int* value) {
  int number = 0;
  for (std::size_t i = field.position; i < field.position + field.length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    number = number * 10 + (text[i] - '0');
  }
  *value = number;
  return true;
}

}  // namespace

std::optional<std::string> DateTimeText(const SYSTEMTIME& time) {
  if (!IsCalendarTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond)) {
    return std::nullopt;
  }
  // Room for any unsigned 16-bit fields, so the compiler can see that nothing
  // is cut; a calendar time always yields exactly kDateTimeTextLength characters.
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%04u-%02u-%02u %02u:%02u:%02u", unsigned{time.wYear}, unsigned{time.wMonth},
                unsigned{time.wDay}, unsigned{time.wHour}, unsigned{time.wMinute}, unsigned{time.wSecond});
  return std::string(text.data(), kDateTimeTextLength);
}

bool ParseDateTimeText(std::string_view text, SYSTEMTIME* time) {
  if (text.size() != kDateTimeTextLength && text.size() != kDateTextLength) return false;
  for (const Separator& separator : kSeparators) {
    if (separator.position < text.size() && text[separator.position] != separator.character) return false;
  }
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!ReadNumber(text, kYearField, &year) || !ReadNumber(text, kMonthField, &month) ||
      !ReadNumber(text, kDayField, &day)) {
    return false;
  }
  if (text.size() == kDateTimeTextLength &&
      (!ReadNumber(text, kHourField, &hour) || !ReadNumber(text, kMinuteField, &minute) ||
       !ReadNumber(text, kSecondField, &second))) {
    return false;
  }
  if (!IsCalendarTime(year, month, day, hour, minute, second)) return false;
  *time = SYSTEMTIME{static_cast<uint16_t>(year),
                     static_cast<uint16_t>(month),
                     static_cast<uint16_t>(DayOfWeek(year, month, day)),
                     static_cast<uint16_t>(day),
                     static_cast<uint16_t>(hour),
                     static_cast<uint16_t>(minute),
                     static_cast<uint16_t>(second),
                     0};
  return true;
}

}  // namespace keepbook
