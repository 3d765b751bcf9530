// FormatDateTime: the sub-second codes are filled in first, then the C
// library's strftime formats the rest with the "C" locale's English names,
// whatever locale the process runs under.
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "common/date_time.h"
#include "common/text.h"
#include "platform/c_locale_time.h"

namespace dvr {
namespace {

constexpr char kInvalidText[] = "Invalid datetime";
constexpr int32_t kStrftimeBaseYear = 1900;
// Room for any 32-bit value printed with a pattern below, with its NUL.
constexpr std::size_t kValueTextSize = 12;

struct ExtraCode {
  std::string_view code;
  int32_t BrokenDownTime::*field;
  const char* pattern;
};

// Replaced in this order, each at every place it occurs.
constexpr std::array<ExtraCode, 6> kExtraCodes{{
    {"%s", &BrokenDownTime::millisecond, "%03d"},
    {"%#s", &BrokenDownTime::millisecond, "%d"},
    {"%u", &BrokenDownTime::microsecond, "%03d"},
    {"%#u", &BrokenDownTime::microsecond, "%d"},
    {"%n", &BrokenDownTime::nanosecond, "%03d"},
    {"%#n", &BrokenDownTime::nanosecond, "%d"},
}};

// The position of the next '%' at or after from that starts a conversion,
// or npos. A "%%" pair is a literal percent sign and is stepped over whole,
// so "%%s" is the text "%s", not a code.
std::size_t NextConversion(std::string_view text, std::size_t from) {
  for (std::size_t position = text.find('%', from); position != std::string_view::npos;
       position = text.find('%', position + 2)) {
    if (position + 1 >= text.size() || text[position + 1] != '%') {
      return position;
    }
  }
  return std::string_view::npos;
}

// Replaces each occurrence of code.code in text by the value, except where
// the text would grow past limit characters: there the code stays.
void ReplaceCode(std::string* text, const ExtraCode& code, int32_t value, std::size_t limit) {
  std::array<char, kValueTextSize> digits{};
  const int printed = std::snprintf(digits.data(), digits.size(), code.pattern, value);
  if (printed < 0) {
    return;
  }
  const std::string_view replacement(digits.data(), static_cast<std::size_t>(printed));
  for (std::size_t position = NextConversion(*text, 0); position != std::string::npos;
       position = NextConversion(*text, position)) {
    if (std::string_view(*text).substr(position, code.code.size()) != code.code) {
      ++position;
      continue;
    }
    if (text->size() - code.code.size() + replacement.size() > limit) {
      position += code.code.size();
      continue;
    }
    text->replace(position, code.code.size(), replacement);
    position += replacement.size();
  }
}

// The format handed to strftime: a code that was left in place because its
// value did not fit has its percent sign doubled, so that it comes out as
// the code's own text rather than as whatever strftime makes of it.
std::string StrftimeFormat(std::string_view text) {
  std::string format;
  format.reserve(text.size() + 1);
  std::size_t copied = 0;
  for (std::size_t position = NextConversion(text, 0); position != std::string_view::npos;
       position = NextConversion(text, position + 1)) {
    for (const ExtraCode& code : kExtraCodes) {
      if (text.substr(position, code.code.size()) == code.code) {
        format.append(text.substr(copied, position - copied)).push_back('%');
        copied = position;
        break;
      }
    }
  }
  format.append(text.substr(copied));
  return format;
}

std::tm StrftimeParts(const BrokenDownTime& time) {
  std::tm parts{};
  parts.tm_year = time.year - kStrftimeBaseYear;
  parts.tm_mon = time.month - 1;
  parts.tm_mday = time.day;
  parts.tm_hour = time.hour;
  parts.tm_min = time.minute;
  parts.tm_sec = time.second;
  parts.tm_wday = time.day_of_week - 1;
  parts.tm_yday = time.day_of_year - 1;
  parts.tm_isdst = 0;
  return parts;
}

}  // namespace

char* FormatDateTime(const DateTime& value, char* buffer, int32_t length, const char* format) {
  if (buffer == nullptr || format == nullptr || value.status == DateTimeStatus::Null || length <= 0) {
    return nullptr;
  }
  const auto capacity = static_cast<std::size_t>(length);
  if (value.status != DateTimeStatus::Valid) {
    CopyText(buffer, capacity, kInvalidText);
    return buffer;
  }
  BrokenDownTime time;
  BrokenDownFromTicks(value.ticks, &time);
  // The format as the buffer would hold it: at most length - 1 characters.
  const std::size_t limit = capacity - 1;
  std::string text(format, strnlen(format, limit));
  for (const ExtraCode& code : kExtraCodes) {
    ReplaceCode(&text, code, time.*code.field, limit);
  }
  if (platform::FormatTimeInCLocale(buffer, capacity, StrftimeFormat(text).c_str(), StrftimeParts(time)) == 0) {
    buffer[0] = '\0';  // strftime leaves the buffer undefined when the text does not fit
  }
  return buffer;
}

}  // namespace dvr
