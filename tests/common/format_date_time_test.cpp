// FormatDateTime: the sub-second codes, English names under any locale, and
// buffers too small for the format or its result.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/date_time.h"
#include "tests/common/broken_down_time_builder.h"

namespace dvr {
namespace {

// Goes through TicksFromBrokenDown, so the nanoseconds are rounded to whole ticks of 100 ns and
// out-of-range fields would carry. A rejected time fails the calling test.
DateTime Instant(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                 int32_t millisecond = 0, int32_t microsecond = 0, int32_t nanosecond = 0) {
  const BrokenDownTime time =
      test::MakeBrokenDownTime(year, month, day, hour, minute, second, millisecond, microsecond, nanosecond);
  DateTime value{DateTimeStatus::Valid, 0};
  EXPECT_EQ(TicksFromBrokenDown(time, &value.ticks), 1);
  return value;
}

// Formats into a heap block of exactly length bytes (so that the address
// sanitizer sees any write outside it); the text, or "(null)".
std::string Format(const DateTime& value, const char* format, int32_t length = 128) {
  auto buffer = std::make_unique<char[]>(static_cast<std::size_t>(length));
  const char* result = FormatDateTime(value, buffer.get(), length, format);
  if (result == nullptr) {
    return "(null)";
  }
  // On success the function returns the caller's own buffer.
  EXPECT_EQ(result, buffer.get());
  // strnlen stops at the end of the block, so an unterminated text is reported by the next check
  // and not read past its end.
  const std::size_t text_length = strnlen(buffer.get(), static_cast<std::size_t>(length));
  EXPECT_LT(text_length, static_cast<std::size_t>(length)) << "the text is not terminated inside the buffer";
  return std::string(buffer.get(), text_length);
}

struct FormatCase {
  const char* format;
  int32_t length;
  const char* expected;
};

// Each case has its own buffer length, because the length changes the result as well as the format
// does.
void ExpectFormats(const DateTime& value, const std::vector<FormatCase>& cases) {
  for (const FormatCase& c : cases) {
    EXPECT_EQ(Format(value, c.format, c.length), c.expected) << "format \"" << c.format << "\" length " << c.length;
  }
}

TEST(FormatDateTimeTest, SubSecondCodes) {
  // %s, %u and %n are milliseconds, microseconds and nanoseconds here, padded to three digits, and
  // # drops the leading zeros. This differs from strftime, where %u is the number of the weekday
  // and %n a line break.
  ExpectFormats(Instant(2024, 3, 5, 12, 5, 9, 7, 42, 300), {
                                                              {"%H:%M:%S.%s", 128, "12:05:09.007"},
                                                              {"%H:%M:%S.%#s", 128, "12:05:09.7"},
                                                              {"%u", 128, "042"},
                                                              {"%#u", 128, "42"},
                                                              {"%n", 128, "300"},
                                                              {"%#n", 128, "300"},
                                                              {"%s%#s%u%#u%n%#n", 128, "007704242300300"},
                                                              {"[%s] [%s]", 128, "[007] [007]"},
                                                          });
  // A part that is zero still prints a digit: 0 with the #, 000 without it.
  ExpectFormats(Instant(2024, 3, 5, 0, 0, 0, 5), {{"%s-%s", 128, "005-005"}, {"%#n|%n|%#u", 128, "0|000|0"}});
  ExpectFormats(Instant(2024, 3, 5, 0, 0, 0, 999, 999, 900), {{"%#s.%#u.%#n", 128, "999.999.900"}});
}

TEST(FormatDateTimeTest, DoubledPercentIsALiteralPercentSign) {
  // Percent signs pair up from the left. In "%%%s" the first two make a literal % and the third
  // starts the code, giving %007. In "%%s" nothing is left over to start one, so the s is plain
  // text.
  ExpectFormats(Instant(2024, 3, 5, 12, 5, 9, 7), {
                                                      {"%%s", 128, "%s"},
                                                      {"%%%s", 128, "%007"},
                                                      {"%%#u %%n", 128, "%#u %n"},
                                                      {"100%% at %H", 128, "100% at 12"},
                                                  });
}

TEST(FormatDateTimeTest, OrdinaryCodesUseEnglishNames) {
  ExpectFormats(Instant(2024, 3, 5, 12, 5, 9), {
                                                   {"%Y/%b/%d %H:%M:%S (%a)", 128, "2024/Mar/05 12:05:09 (Tue)"},
                                                   {"%b/%d/%Y %H:%M:%S (%a)", 128, "Mar/05/2024 12:05:09 (Tue)"},
                                                   {"%d/%b/%Y %H:%M:%S (%a)", 128, "05/Mar/2024 12:05:09 (Tue)"},
                                                   {"%A %B %j %p %y", 128, "Tuesday March 065 PM 24"},
                                                   {"%c", 128, "Tue Mar  5 12:05:09 2024"},
                                               });
  // %w counts from Sunday = 0, so Monday is 1 here although BrokenDownTime calls it 2.
  ExpectFormats(Instant(1601, 1, 1, 0, 0, 0), {{"%a %A %j %w %Y", 128, "Mon Monday 001 1 1601"}});
  // The last day of 2000 was a Sunday. It opens a new week for %U, which starts weeks on Sunday,
  // but closes one for %W, which starts them on Monday: 53 against 52.
  ExpectFormats(Instant(2000, 12, 31, 23, 0, 0), {{"%a %j %U %W", 128, "Sun 366 53 52"}});
}

TEST(FormatDateTimeTest, InvalidValueWritesTheInvalidText) {
  const DateTime invalid{DateTimeStatus::Invalid, 0};
  // The text has 16 characters and needs 17 bytes with its terminator. In a smaller buffer it is
  // cut to length - 1 characters, whereas a formatted date that does not fit comes out empty.
  ExpectFormats(invalid, {
                             {"%Y", 128, "Invalid datetime"},
                             {"%Y", 17, "Invalid datetime"},
                             {"%Y", 16, "Invalid datetim"},
                             {"%Y", 5, "Inva"},
                             {"%Y", 1, ""},
                         });
  // A status of 7 is handled like Invalid.
  EXPECT_EQ(Format(DateTime{static_cast<DateTimeStatus>(7), 0}, "%Y"), "Invalid datetime");
}

TEST(FormatDateTimeTest, NothingWrittenWithoutAValueOrABuffer) {
  const DateTime valid = Instant(2024, 3, 5, 12, 5, 9);
  const DateTime null{DateTimeStatus::Null, 0};
  // Seven characters and the terminator fill the buffer. It must be unchanged after all five
  // refused calls.
  char buffer[8] = "#######";
  EXPECT_EQ(FormatDateTime(null, buffer, sizeof buffer, "%Y"), nullptr);
  EXPECT_EQ(FormatDateTime(valid, buffer, 0, "%Y"), nullptr);
  EXPECT_EQ(FormatDateTime(valid, buffer, -1, "%Y"), nullptr);
  EXPECT_EQ(FormatDateTime(valid, buffer, sizeof buffer, nullptr), nullptr);
  EXPECT_EQ(FormatDateTime(valid, nullptr, sizeof buffer, "%Y"), nullptr);
  EXPECT_STREQ(buffer, "#######");
}

// The format is first cut to what the buffer holds (length - 1 characters);
// a '%' left alone at its end comes out as itself.
TEST(FormatDateTimeTest, TinyBuffersAndFormatsLongerThanTheBuffer) {
  // With 4 bytes "%Y" survives the cut, but 2024 needs 5 bytes, so the text is empty. With 5 bytes
  // "%H:%M" is cut to "%H:%" and gives "12:%", which just fits.
  ExpectFormats(Instant(2024, 3, 5, 12, 5, 9, 7), {
                                                      {"%Y", 1, ""},
                                                      {"%Y", 2, "%"},
                                                      {"%Y", 4, ""},
                                                      {"%Y", 5, "2024"},
                                                      {"ab", 2, "a"},
                                                      {"abcdef", 5, "abcd"},
                                                      {"%s", 2, "%"},
                                                      {"%#s", 2, "%"},
                                                      {"%#s", 3, "%#"},
                                                      {"%#s", 4, "7"},
                                                      {"%H:%M", 5, "12:%"},
                                                      {"%H:%M:%S", 6, "12:05"},
                                                      {"", 5, ""},
                                                  });
}

TEST(FormatDateTimeTest, ACodeWhoseValueDoesNotFitStaysAsItsOwnText) {
  // A value is inserted only if it fits behind the text written so far with room for the
  // terminator. In 6 bytes "%s%s" gives 007 and then keeps the second code, since 007007 needs 7
  // bytes. "%u%#s" fits there, because 042 and 7 make only four characters.
  ExpectFormats(Instant(2024, 3, 5, 12, 5, 9, 7, 42), {
                                                          {"%s", 3, "%s"},
                                                          {"%s", 4, "007"},
                                                          {"%s%s", 6, "007%s"},
                                                          {"%s%s", 7, "007007"},
                                                          {"x%u", 4, "x%u"},
                                                          {"x%u", 5, "x042"},
                                                          {"%u%#s", 6, "0427"},
                                                          {"%#u%#u", 7, "4242"},
                                                      });
}

TEST(FormatDateTimeTest, ResultLongerThanTheBufferGivesAnEmptyText) {
  // Here the formats fit and their results do not. Tuesday has 7 characters and so needs 8 bytes:
  // one byte less gives an empty text and not a shortened name.
  ExpectFormats(Instant(2024, 3, 5, 12, 5, 9), {
                                                   {"%Y%Y%Y", 8, ""},
                                                   {"%A", 7, ""},
                                                   {"%A", 8, "Tuesday"},
                                                   {"%c", 10, ""},
                                               });
}

// Restores the process locale when it goes away.
class LocaleGuard {
 public:
  // With a null pointer setlocale only reports the current locale. The name is copied because a
  // later setlocale call may overwrite the returned string.
  LocaleGuard() : saved_(std::setlocale(LC_ALL, nullptr)) {}
  // Runs on each way out of the test, including a failed ASSERT and GTEST_SKIP, so later tests do
  // not inherit a foreign locale.
  ~LocaleGuard() { std::setlocale(LC_ALL, saved_.c_str()); }
  LocaleGuard(const LocaleGuard&) = delete;
  LocaleGuard& operator=(const LocaleGuard&) = delete;

 private:
  std::string saved_;
};

// The expected text in whatever locale the process has at the moment of the call, so callers set
// the locale first. strftime returns 0 when the result does not fit, which gives an empty string.
std::string PlainStrftime(const char* format, const std::tm& parts) {
  char text[256];
  const std::size_t length = std::strftime(text, sizeof text, format, &parts);
  return std::string(text, length);
}

// std::tm counts months, weekdays and days of the year from 0 and years from 1900, while
// BrokenDownTime starts the first three at 1. The year 1601 becomes -299.
std::tm PartsOf(const DateTime& value) {
  BrokenDownTime time;
  EXPECT_EQ(BrokenDownFromTicks(value.ticks, &time), 1);
  std::tm parts{};
  parts.tm_year = time.year - 1900;
  parts.tm_mon = time.month - 1;
  parts.tm_mday = time.day;
  parts.tm_hour = time.hour;
  parts.tm_min = time.minute;
  parts.tm_sec = time.second;
  parts.tm_wday = time.day_of_week - 1;
  parts.tm_yday = time.day_of_year - 1;
  return parts;
}

// The list leaves out %s, %u and %n, whose meaning differs from strftime's. The test below reads
// entries 0 and 3 as "%a" and "%B", so these must keep their places.
constexpr const char* kOrdinaryFormats[] = {
    "%a", "%A", "%b", "%B", "%c", "%C", "%d", "%D", "%e", "%F", "%g", "%G", "%h", "%H", "%I", "%j",
    "%m", "%M", "%p", "%r", "%R", "%S", "%T", "%U", "%V", "%w", "%W", "%x", "%X", "%y", "%Y", "%%",
    "%Y/%b/%d %H:%M:%S (%a)", "%A, %d. %B %Y"};

TEST(FormatDateTimeTest, EnglishNamesUnderANonEnglishProcessLocale) {
  LocaleGuard guard;
  const DateTime value = Instant(2024, 3, 5, 15, 5, 9);
  const std::tm parts = PartsOf(value);

  // The English texts have to be collected before the switch, while plain strftime still gives
  // English names.
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  std::vector<std::string> english;
  for (const char* format : kOrdinaryFormats) {
    english.push_back(PlainStrftime(format, parts));
  }
  ASSERT_EQ(english[0], "Tue");
  ASSERT_EQ(english[3], "March");

  // The same locale has different names on different systems. The first one that setlocale accepts
  // is also the one then in force, since a refused name changes nothing.
  const char* kCandidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "es_ES.UTF-8", "de_DE", "fr_FR"};
  const char* chosen = nullptr;
  for (const char* candidate : kCandidates) {
    if (std::setlocale(LC_ALL, candidate) != nullptr) {
      chosen = candidate;
      break;
    }
  }
  if (chosen == nullptr) {
    GTEST_SKIP() << "no German, French or Spanish locale is installed (Debian package locales-all)";
  }
  SCOPED_TRACE(chosen);
  // If the chosen locale gave English names too, the comparisons below would pass without proving
  // anything.
  ASSERT_NE(PlainStrftime("%a %A %b %B", parts), "Tue Tuesday Mar March")
      << "the locale does not give its own day and month names";

  for (std::size_t i = 0; i < std::size(kOrdinaryFormats); ++i) {
    EXPECT_EQ(Format(value, kOrdinaryFormats[i]), english[i]) << "format \"" << kOrdinaryFormats[i] << "\"";
  }

  // Pseudo-random instants: day and month names, week numbers and days of the year.
  std::mt19937 random(2024);
  std::uniform_int_distribution<int64_t> any_tick(0, Instant(9999, 12, 31, 23, 59, 59).ticks);
  // Contains %u.%s, which plain strftime reads differently, so the expected text below is put
  // together from three pieces.
  constexpr const char* kMixed = "%a %A %b %B %d %j %U %W %V %G %u.%s %p %c";
  for (int i = 0; i < 2'000; ++i) {
    const DateTime random_value{DateTimeStatus::Valid, any_tick(random)};
    BrokenDownTime time;
    ASSERT_EQ(BrokenDownFromTicks(random_value.ticks, &time), 1);
    // Must run while the chosen locale is in force, before the switch to "C" for the expected
    // text.
    const std::string formatted = Format(random_value, kMixed);
    std::setlocale(LC_ALL, "C");
    char sub_seconds[32];
    // Microseconds come first because the format says %u.%s.
    std::snprintf(sub_seconds, sizeof sub_seconds, "%03d.%03d", time.microsecond, time.millisecond);
    std::string expected = PlainStrftime("%a %A %b %B %d %j %U %W %V %G ", PartsOf(random_value)) + sub_seconds +
                           PlainStrftime(" %p %c", PartsOf(random_value));
    // Back to the foreign locale for the next round, which would otherwise format under "C" and
    // test nothing new.
    std::setlocale(LC_ALL, chosen);
    ASSERT_EQ(formatted, expected) << random_value.ticks;
  }
}

}  // namespace
}  // namespace dvr
