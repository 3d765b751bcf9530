#include "database/date_time_text.h"

#include <array>
#include <cstdio>

#include "common/date_time.h"
#include "common/system_time.h"

namespace keepbook {
namespace {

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

// The time as a real calendar second (fields in range, the day within its
// month), with its day of week filled and milliseconds 0; nullopt for any
// other time. The shared date-time routines carry an overlong day into the
// next month, so a round trip through them tells 2023-02-29 from a real date.
std::optional<SYSTEMTIME> CalendarTime(SYSTEMTIME time) {
  if (dvr::IsValidSystemTime(time) == 0) return std::nullopt;
  time.wMilliseconds = 0;
  SYSTEMTIME round_trip{};
  if (dvr::DateTimeToSystemTime(dvr::DateTimeFromSystemTime(time), &round_trip) == 0) return std::nullopt;
  if (round_trip.wYear != time.wYear || round_trip.wMonth != time.wMonth || round_trip.wDay != time.wDay) {
    return std::nullopt;
  }
  return round_trip;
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
  if (!CalendarTime(time)) return std::nullopt;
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
  // The fields are at most 4 and 2 digits, so they fit their 16-bit fields.
  const std::optional<SYSTEMTIME> calendar =
      CalendarTime(SYSTEMTIME{static_cast<uint16_t>(year), static_cast<uint16_t>(month), 0, static_cast<uint16_t>(day),
                              static_cast<uint16_t>(hour), static_cast<uint16_t>(minute),
                              static_cast<uint16_t>(second), 0});
  if (!calendar) return false;
  *time = *calendar;
  return true;
}

bool ParseStoredDateTimeText(std::string_view text, SYSTEMTIME* time) {
  return text.size() == kDateTimeTextLength && ParseDateTimeText(text, time);
}

}  // namespace keepbook
