// The date-time conversions, checked against the calendar arithmetic of
// std::chrono over every day from 1601 to 9999 and over pseudo-random
// instants, plus the carries, limits and span rules.
#include "common/date_time.h"
#include "tests/common/broken_down_time_builder.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <limits>
#include <random>

namespace dvr {
namespace {

namespace chrono = std::chrono;
using Ticks = chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
using TickTime = chrono::sys_time<Ticks>;

// Tick 0 is midnight of this day. Ticks count 100 ns units from here, and earlier instants have
// negative counts.
constexpr chrono::sys_days kOrigin{chrono::year{1601} / chrono::January / 1};
// An exclusive bound: the last tick under test is TicksOf(kYear10000) - 1, the final 100 ns of
// 9999.
constexpr chrono::sys_days kYear10000{chrono::year{10000} / chrono::January / 1};
// std::chrono has a year 0, followed downwards by year -1. One tick before this day the year turns
// negative, which a SYSTEMTIME cannot hold.
constexpr chrono::sys_days kYear0{chrono::year{0} / chrono::January / 1};
// Held in 64 bits so that products such as kMaximumInt32 * kTicksPerSecond do not overflow. It is
// cast down again where a field takes it.
constexpr int64_t kMaximumInt32 = std::numeric_limits<int32_t>::max();

using Fields = std::array<int32_t, 11>;

// Flattens the fields so that one comparison covers them all and GoogleTest can print them. The
// literal expectations below depend on this order: the date, the time down to nanoseconds, then
// the day of the year and the day of the week.
Fields AllFields(const BrokenDownTime& t) {
  return {t.year,        t.month,       t.day,        t.hour,        t.minute,     t.second,
          t.millisecond, t.microsecond, t.nanosecond, t.day_of_year, t.day_of_week};
}

// The oracle: the broken-down time of a tick count, by std::chrono.
BrokenDownTime OracleBrokenDown(int64_t ticks) {
  const TickTime instant = kOrigin + Ticks{ticks};
  // The floor matters for every instant before 1970, because sys_time counts from there and such
  // counts are negative. A truncating cast would round towards 1970 and pick the following day,
  // leaving a negative time of day.
  const chrono::sys_days day = chrono::floor<chrono::days>(instant);
  const chrono::year_month_day date{day};
  const chrono::hh_mm_ss<Ticks> time{instant - day};
  // The ticks within the second, 0 to 9,999,999. For example, 1,234,567 splits into 1,234,567 /
  // 10,000 = 123 ms, 123,456 % 1000 = 456 us and 7 * 100 = 700 ns.
  const int64_t fraction = time.subseconds().count();
  BrokenDownTime t = test::MakeBrokenDownTime(static_cast<int>(date.year()), static_cast<int32_t>(static_cast<unsigned>(date.month())),
                              static_cast<int32_t>(static_cast<unsigned>(date.day())),
                              static_cast<int32_t>(time.hours().count()), static_cast<int32_t>(time.minutes().count()),
                              static_cast<int32_t>(time.seconds().count()), static_cast<int32_t>(fraction / 10'000),
                              static_cast<int32_t>(fraction / 10 % 1000), static_cast<int32_t>(fraction % 10 * 100));
  // Counted from one: January 1 gives 1, and December 31 of a leap year gives 366.
  t.day_of_year = static_cast<int32_t>((day - chrono::sys_days{date.year() / chrono::January / 1}).count() + 1);
  // c_encoding counts from Sunday = 0, while day_of_week runs from Sunday = 1 to Saturday = 7.
  t.day_of_week = static_cast<int32_t>(chrono::weekday{day}.c_encoding() + 1);
  return t;
}

// The oracle: the tick count of a calendar instant (nanoseconds rounded half up to ticks).
int64_t OracleTicks(const chrono::year_month_day& date, int hour = 0, int minute = 0, int second = 0,
                    int millisecond = 0, int microsecond = 0, int nanosecond = 0) {
  // The sum is exact in microseconds, and hours or minutes beyond their usual range simply add up.
  // Nanoseconds stay out of it because they need rounding: 949 gives (949 + 50) / 100 = 9 ticks,
  // and 950 gives 10, a whole microsecond.
  const auto since = chrono::sys_days{date} - kOrigin + chrono::hours{hour} + chrono::minutes{minute} +
                     chrono::seconds{second} + chrono::milliseconds{millisecond} + chrono::microseconds{microsecond};
  return chrono::duration_cast<Ticks>(since).count() + (nanosecond + 50) / 100;
}

// The tick count of midnight of the day, negative before 1601.
int64_t TicksOf(chrono::sys_days day) { return chrono::duration_cast<Ticks>(day - kOrigin).count(); }

// For times that must convert. A rejection is reported with EXPECT_EQ, since the ASSERT macros
// cannot be used in a function that returns a value, and the caller then carries on with whatever
// ticks holds.
int64_t TicksOrFailure(const BrokenDownTime& time) {
  int64_t ticks = 0;
  EXPECT_EQ(TicksFromBrokenDown(time, &ticks), 1);
  return ticks;
}

// The opposite direction to TicksOrFailure, returning the fields in the order of AllFields.
Fields ConvertBack(int64_t ticks) {
  BrokenDownTime time;
  EXPECT_EQ(BrokenDownFromTicks(ticks, &time), 1);
  return AllFields(time);
}

// Both directions for one tick count; false (after reporting) on a mismatch.
bool MatchesOracle(int64_t ticks) {
  const BrokenDownTime expected = OracleBrokenDown(ticks);
  BrokenDownTime actual;
  int64_t back = 0;
  // The way back starts from the oracle's fields, not from the converted ones, so that an error in
  // one direction cannot cancel the same error in the other. The conditions short-circuit: if the
  // first direction fails, the second is not tried and the message shows back as 0.
  if (BrokenDownFromTicks(ticks, &actual) != 1 || AllFields(actual) != AllFields(expected) ||
      TicksFromBrokenDown(expected, &back) != 1 || back != ticks) {
    // This failure is not fatal. The caller learns of it from the return value and decides when to
    // stop.
    ADD_FAILURE() << "ticks " << ticks << ": expected " << testing::PrintToString(AllFields(expected)) << ", got "
                  << testing::PrintToString(AllFields(actual)) << " and back " << back;
    return false;
  }
  return true;
}

TEST(DateTimeConversionTest, EveryDayFrom1601To9999MatchesTheCalendar) {
  // A systematic error would otherwise print a report for each of about three million days.
  constexpr int kFailuresShown = 10;
  int failures = 0;
  // The day number also sets the time of day below. Each step adds 7,919,000,003 ticks, roughly
  // 792 seconds, and the remainder keeps the sum inside the day. At about 3.07 million days the
  // product is near 2.4e16, well within 64 bits.
  int64_t index = 0;
  for (chrono::sys_days day = kOrigin; day < kYear10000; day += chrono::days{1}, ++index) {
    // A different time of day for each day, with sub-second parts.
    const int64_t ticks = TicksOf(day) + (index * 7'919'000'003 + 1'234'567) % kTicksPerDay;
    // The counter moves only on a mismatch, because && skips the increment when the oracle agrees.
    if (!MatchesOracle(ticks) && ++failures >= kFailuresShown) {
      return;
    }
  }
  // Shows that the loop visited each day once. The expected count is 3,067,671.
  EXPECT_EQ(index, (kYear10000 - kOrigin).count());
}

TEST(DateTimeConversionTest, PseudoRandomInstantsMatchTheCalendar) {
  // The fixed seed repeats the same engine sequence on each run, so that a failure can be
  // reproduced.
  std::mt19937_64 random(20240305);
  // Both ends of uniform_int_distribution are inclusive, hence the - 1.
  std::uniform_int_distribution<int64_t> any_tick(0, TicksOf(kYear10000) - 1);
  for (int i = 0; i < 200'000; ++i) {
    // MatchesOracle has already reported the mismatch, so the test only has to stop.
    if (!MatchesOracle(any_tick(random))) {
      return;
    }
  }
}

// Unlike the tests that start from a tick count, this one draws the fields themselves. Its
// nanoseconds are therefore not just multiples of 100, and the rounding to ticks is exercised
// together with its carries.
TEST(DateTimeConversionTest, PseudoRandomFieldsGiveTheCalendarsTicks) {
  std::mt19937 random(1601);
  std::uniform_int_distribution<int> year(1601, 9999), month(1, 12), hour(0, 23), sixty(0, 59), thousand(0, 999);
  for (int i = 0; i < 100'000; ++i) {
    // The last day of the drawn month bounds the day, so that each date exists: February 2000
    // allows 1 to 29, February 1900 would allow 1 to 28.
    const chrono::year_month_day_last last{chrono::year{year(random)}, chrono::month_day_last{chrono::month{
                                                                           static_cast<unsigned>(month(random))}}};
    // Built anew in each round because its upper bound depends on the month just drawn.
    std::uniform_int_distribution<unsigned> day(1, static_cast<unsigned>(last.day()));
    const chrono::year_month_day date{last.year(), last.month(), chrono::day{day(random)}};
    const int h = hour(random), m = sixty(random), s = sixty(random);
    const int ms = thousand(random), us = thousand(random), ns = thousand(random);
    const BrokenDownTime fields = test::MakeBrokenDownTime(static_cast<int>(date.year()), static_cast<int32_t>(static_cast<unsigned>(date.month())),
                                           static_cast<int32_t>(static_cast<unsigned>(date.day())), h, m, s, ms, us, ns);
    int64_t ticks = 0;
    ASSERT_EQ(TicksFromBrokenDown(fields, &ticks), 1);
    // The oracle adds its units without limits, so 999 ns at the end of a microsecond carries
    // upwards there too.
    ASSERT_EQ(ticks, OracleTicks(date, h, m, s, ms, us, ns)) << testing::PrintToString(AllFields(fields));
  }
}

TEST(DateTimeConversionTest, TicksBefore1601ContinueTheCalendarBackwards) {
  // One tick before the origin is the last 100 ns of 1600. That year is a leap year, hence day
  // 366, and its last day was a Sunday, hence 1. Division that truncates towards zero would give
  // negative time fields here.
  EXPECT_EQ(ConvertBack(-1), (Fields{1600, 12, 31, 23, 59, 59, 999, 999, 900, 366, 1}));
  std::mt19937_64 random(1600);
  // From the first tick of year 0 to the last tick before 1601.
  std::uniform_int_distribution<int64_t> earlier(TicksOf(kYear0), -1);
  for (int i = 0; i < 20'000; ++i) {
    const int64_t ticks = earlier(random);
    const BrokenDownTime expected = OracleBrokenDown(ticks);
    ASSERT_EQ(ConvertBack(ticks), AllFields(expected)) << ticks;
  }
}

TEST(DateTimeConversionTest, KnownInstants) {
  struct Case {
    BrokenDownTime time;
    int64_t ticks;
  };
  // The literal tick counts do not pass through the oracle, so they also anchor the origin and the
  // tick length by themselves: one day is 864,000,000,000 ticks and one second 10,000,000.
  const Case kCases[] = {
      {test::MakeBrokenDownTime(1601, 1, 1), 0},
      {test::MakeBrokenDownTime(1601, 1, 2), 864'000'000'000},
      {test::MakeBrokenDownTime(1601, 1, 1, 0, 0, 1), 10'000'000},
      {test::MakeBrokenDownTime(1601, 1, 1, 0, 0, 0, 0, 0, 100), 1},
      {test::MakeBrokenDownTime(1970, 1, 1), 116'444'736'000'000'000},  // the Unix epoch in file-time ticks
      {test::MakeBrokenDownTime(2000, 2, 29), OracleTicks(chrono::year{2000} / 2 / 29)},
      {test::MakeBrokenDownTime(2004, 2, 29), OracleTicks(chrono::year{2004} / 2 / 29)},
      {test::MakeBrokenDownTime(29000, 12, 31, 23, 59, 59, 999, 999, 900), OracleTicks(chrono::year{29000} / 12 / 31, 23, 59, 59, 999, 999, 900)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(AllFields(c.time)));
    EXPECT_EQ(TicksOrFailure(c.time), c.ticks);
  }
  // The origin was a Monday, which is 2 when Sunday is 1.
  EXPECT_EQ(ConvertBack(0), (Fields{1601, 1, 1, 0, 0, 0, 0, 0, 0, 1, 2}));
  // 2000 is divisible by 400 and so a leap year: its last day is number 366.
  EXPECT_EQ(ConvertBack(TicksOf(chrono::sys_days{chrono::year{2000} / 12 / 31})),
            (Fields{2000, 12, 31, 0, 0, 0, 0, 0, 0, 366, 1}));
  // 12,345,678 ticks are 1.2345678 seconds: 1 s, 234 ms, 567 us and 800 ns. February 29 is day 31
  // + 29 = 60.
  EXPECT_EQ(ConvertBack(TicksOf(chrono::sys_days{chrono::year{2000} / 2 / 29}) + 12'345'678),
            (Fields{2000, 2, 29, 0, 0, 1, 234, 567, 800, 60, 3}));
  // 1900 is divisible by 100 but not by 400, so it has no February 29, and March 1 is day 31 + 28
  // + 1 = 60.
  EXPECT_EQ(ConvertBack(TicksOf(chrono::sys_days{chrono::year{1900} / 3 / 1})),
            (Fields{1900, 3, 1, 0, 0, 0, 0, 0, 0, 60, 5}));
}

TEST(DateTimeConversionTest, YearAndMonthLimits) {
  struct Case {
    int32_t year;
    int32_t month;
    int expected;
  };
  // The year and the month are limits and do not carry: month 13 is rejected instead of becoming
  // January of the next year. Year 29000 is the last one accepted, and year 0 and negative years
  // are accepted as well.
  constexpr Case kCases[] = {
      {29000, 12, 1}, {-27000, 1, 1}, {29001, 1, 0}, {-29001, 12, 0}, {2000, 0, 0},
      {2000, 13, 0},  {2000, 1, 1},   {2000, 12, 1}, {0, 1, 1},       {2000, -1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month);
    // An arbitrary marker that shows whether a rejected call has touched the result.
    int64_t ticks = 77;
    EXPECT_EQ(TicksFromBrokenDown(test::MakeBrokenDownTime(c.year, c.month, 1), &ticks), c.expected);
    if (c.expected == 0) {
      EXPECT_EQ(ticks, 77) << "a rejected time must not write the result";
    }
  }
}

TEST(DateTimeConversionTest, OutOfRangeFieldsCarryIntoLargerUnits) {
  struct Case {
    BrokenDownTime carried;
    BrokenDownTime normal;
  };
  // Days may lie outside their month: day 0 is the last day of the month before, and January 366
  // of 2001, a year of 365 days, is January 1 of 2002. Several carries add up: 48 hours, 120
  // minutes and 3600 seconds are two days and three hours. Nanoseconds are rounded first, so 950
  // becomes 10 ticks, a whole microsecond that can carry through to the next year, while 49
  // disappears.
  const Case kCases[] = {
      {test::MakeBrokenDownTime(1900, 2, 29), test::MakeBrokenDownTime(1900, 3, 1)},
      {test::MakeBrokenDownTime(2001, 3, 0), test::MakeBrokenDownTime(2001, 2, 28)},
      {test::MakeBrokenDownTime(2000, 3, 0), test::MakeBrokenDownTime(2000, 2, 29)},
      {test::MakeBrokenDownTime(2001, 1, 0), test::MakeBrokenDownTime(2000, 12, 31)},
      {test::MakeBrokenDownTime(2001, 1, 32), test::MakeBrokenDownTime(2001, 2, 1)},
      {test::MakeBrokenDownTime(2001, 1, 366), test::MakeBrokenDownTime(2002, 1, 1)},
      {test::MakeBrokenDownTime(2001, 5, 5, 10, 75), test::MakeBrokenDownTime(2001, 5, 5, 11, 15)},
      {test::MakeBrokenDownTime(2001, 5, 5, 10, 0, 60), test::MakeBrokenDownTime(2001, 5, 5, 10, 1)},
      {test::MakeBrokenDownTime(2001, 5, 5, 24), test::MakeBrokenDownTime(2001, 5, 6)},
      {test::MakeBrokenDownTime(2001, 5, 5, 48, 120, 3600), test::MakeBrokenDownTime(2001, 5, 7, 3)},
      {test::MakeBrokenDownTime(2001, 5, 5, 0, 0, 0, 1000), test::MakeBrokenDownTime(2001, 5, 5, 0, 0, 1)},
      {test::MakeBrokenDownTime(2001, 5, 5, 0, 0, 0, 0, 1000), test::MakeBrokenDownTime(2001, 5, 5, 0, 0, 0, 1)},
      {test::MakeBrokenDownTime(2001, 5, 5, 0, 0, 0, 0, 0, 950), test::MakeBrokenDownTime(2001, 5, 5, 0, 0, 0, 0, 1)},
      {test::MakeBrokenDownTime(2001, 12, 31, 23, 59, 59, 999, 999, 950), test::MakeBrokenDownTime(2002, 1, 1)},
      {test::MakeBrokenDownTime(2001, 5, 5, 0, 0, 0, 0, 0, 49), test::MakeBrokenDownTime(2001, 5, 5)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(AllFields(c.carried)));
    // Both sides use the conversion under test, so this proves only that they agree. The absolute
    // values are pinned by the tests against the oracle.
    EXPECT_EQ(TicksOrFailure(c.carried), TicksOrFailure(c.normal));
  }
}

TEST(DateTimeConversionTest, NanosecondsRoundHalfUpToWholeTicks) {
  // Rounding is measured as the distance from this instant, which has no sub-second part.
  const int64_t base = TicksOrFailure(test::MakeBrokenDownTime(2010, 7, 1, 8, 30));
  struct Case {
    int32_t nanosecond;
    int64_t ticks;
  };
  // The result is (nanosecond + 50) / 100 in whole numbers: 149 gives 199 / 100 = 1, 150 gives 2,
  // and 999 gives 10, a full microsecond.
  constexpr Case kCases[] = {{0, 0}, {49, 0}, {50, 1}, {149, 1}, {150, 2}, {949, 9}, {999, 10}};
  for (const Case& c : kCases) {
    EXPECT_EQ(TicksOrFailure(test::MakeBrokenDownTime(2010, 7, 1, 8, 30, 0, 0, 0, c.nanosecond)) - base, c.ticks)
        << "nanosecond " << c.nanosecond;
  }
}

TEST(DateTimeConversionTest, ResultsBeyond64BitsAreRejected) {
  // The first two overflow through a single field: 2^31 - 1 days are about 1.9e21 ticks and as
  // many hours about 7.7e19, against a limit near 9.2e18. In the third, the date (about 8.6e18)
  // and the million days (about 8.6e17) each fit, and only their sum does not.
  const BrokenDownTime kCases[] = {
      test::MakeBrokenDownTime(2000, 1, static_cast<int32_t>(kMaximumInt32)),
      test::MakeBrokenDownTime(2000, 1, 1, static_cast<int32_t>(kMaximumInt32)),
      test::MakeBrokenDownTime(29000, 12, 1'000'000),
      // Within the year limits, but more than 2^63 ticks before 1601.
      test::MakeBrokenDownTime(-29000, 1, 1),
      test::MakeBrokenDownTime(-27627, 1, 1),
  };
  for (const BrokenDownTime& time : kCases) {
    int64_t ticks = 77;
    EXPECT_EQ(TicksFromBrokenDown(time, &ticks), 0) << testing::PrintToString(AllFields(time));
    EXPECT_EQ(ticks, 77);
  }
  // The earliest whole year that fits, and large but representable carries.
  EXPECT_EQ(TicksOrFailure(test::MakeBrokenDownTime(-27626, 1, 1)), TicksOrFailure(test::MakeBrokenDownTime(-27627, 12, 31)) + kTicksPerDay);
  // 2^31 - 1 seconds, about 68 years, are accepted in the seconds field because only the final
  // tick count has to fit.
  EXPECT_EQ(TicksOrFailure(test::MakeBrokenDownTime(2000, 1, 1, 0, 0, static_cast<int32_t>(kMaximumInt32))),
            OracleTicks(chrono::year{2000} / 1 / 1) + kMaximumInt32 * kTicksPerSecond);
}

// SYSTEMTIME stores the day of the week between the month and the day. Here it comes last and is
// optional, so the arguments read in calendar order and the initializer puts them in their places.
SYSTEMTIME MakeSystemTime(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
                          uint16_t second, uint16_t milliseconds, uint16_t day_of_week = 0) {
  return SYSTEMTIME{year, month, day_of_week, day, hour, minute, second, milliseconds};
}

TEST(SystemTimeConversionTest, FromSystemTimeTakesTheDateTimeAndMilliseconds) {
  // The day of the week passed here is 6, although March 5, 2024 was a Tuesday. The expected ticks
  // follow from the date alone, so a wrong day of the week in the input has no effect.
  const DateTime value = DateTimeFromSystemTime(MakeSystemTime(2024, 3, 5, 12, 5, 9, 7, 6));
  EXPECT_EQ(value.status, DateTimeStatus::Valid);
  EXPECT_EQ(value.ticks, OracleTicks(chrono::year{2024} / 3 / 5, 12, 5, 9, 7));

  // Out-of-range days and times carry; only the year and month are limits.
  EXPECT_EQ(DateTimeFromSystemTime(MakeSystemTime(2023, 2, 31, 25, 0, 0, 1500)).ticks,
            OracleTicks(chrono::year{2023} / 3 / 4, 1, 0, 1, 500));
  // A rejected record must give 0 ticks along with the Invalid status, so that no partial result
  // is left in the value.
  for (const SYSTEMTIME& bad : {MakeSystemTime(2024, 0, 5, 0, 0, 0, 0), MakeSystemTime(2024, 13, 5, 0, 0, 0, 0),
                                MakeSystemTime(29001, 1, 1, 0, 0, 0, 0)}) {
    const DateTime invalid = DateTimeFromSystemTime(bad);
    EXPECT_EQ(invalid.status, DateTimeStatus::Invalid) << bad.wYear << "-" << bad.wMonth;
    EXPECT_EQ(invalid.ticks, 0);
  }
}

TEST(SystemTimeConversionTest, ToSystemTimeWritesDayOfWeekFromSundayZero) {
  struct Case {
    chrono::year_month_day date;
    uint16_t day_of_week;
  };
  // Covers both ends of the range, 0 and 6. BrokenDownTime counts the same days from 1 to 7, so
  // the conversion has to subtract one.
  const Case kCases[] = {
      {chrono::year{2023} / 1 / 1, 0},  // a Sunday
      {chrono::year{2023} / 1 / 7, 6},  // a Saturday
      {chrono::year{1601} / 1 / 1, 1},  // a Monday
  };
  for (const Case& c : kCases) {
    SYSTEMTIME out{};
    // The 17 microseconds are part of the value but have no field in SYSTEMTIME. The expected
    // record keeps the 16 milliseconds, so they must be dropped and not rounded in.
    const DateTime value{DateTimeStatus::Valid, OracleTicks(c.date, 13, 14, 15, 16, 17, 18)};
    ASSERT_EQ(DateTimeToSystemTime(value, &out), 1);
    const SYSTEMTIME expected = MakeSystemTime(static_cast<uint16_t>(static_cast<int>(c.date.year())),
                                               static_cast<uint16_t>(static_cast<unsigned>(c.date.month())),
                                               static_cast<uint16_t>(static_cast<unsigned>(c.date.day())), 13, 14, 15,
                                               16, c.day_of_week);
    // Comparing bytes is sound because SYSTEMTIME is eight 16-bit fields with no padding between
    // them.
    EXPECT_EQ(std::memcmp(&out, &expected, sizeof out), 0)
        << out.wYear << "-" << out.wMonth << "-" << out.wDay << " dow " << out.wDayOfWeek << " " << out.wHour << ":"
        << out.wMinute << ":" << out.wSecond << "." << out.wMilliseconds;
  }
}

TEST(SystemTimeConversionTest, ToSystemTimeWritesNothingForValuesItCannotHold) {
  // The status decides before the ticks do: Invalid is refused even with a tick count that would
  // convert.
  const DateTime kCases[] = {
      {DateTimeStatus::Null, 0},
      {DateTimeStatus::Invalid, 0},
      {DateTimeStatus::Invalid, 123'456'789},
      {DateTimeStatus::Valid, TicksOf(kYear0) - 1},  // the last day of year -1
  };
  for (const DateTime& value : kCases) {
    // Each field gets a different value, so that a write to any single one would show in the
    // comparison.
    SYSTEMTIME out = MakeSystemTime(1, 2, 3, 4, 5, 6, 7, 8);
    const SYSTEMTIME before = out;
    EXPECT_EQ(DateTimeToSystemTime(value, &out), 0) << static_cast<int>(value.status) << " " << value.ticks;
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
  }
}

TEST(SystemTimeConversionTest, RoundTripsThroughSystemTime) {
  std::mt19937_64 random(42);
  std::uniform_int_distribution<int64_t> any_tick(0, TicksOf(kYear10000) - 1);
  for (int i = 0; i < 50'000; ++i) {
    const BrokenDownTime expected = OracleBrokenDown(any_tick(random));
    // The record starts out in whole milliseconds, so the trip through DateTime can lose nothing.
    // The day of the week is compared too, although the way in ignores it: it has to be computed
    // again from the date.
    const SYSTEMTIME record = MakeSystemTime(
        static_cast<uint16_t>(expected.year), static_cast<uint16_t>(expected.month), static_cast<uint16_t>(expected.day),
        static_cast<uint16_t>(expected.hour), static_cast<uint16_t>(expected.minute),
        static_cast<uint16_t>(expected.second), static_cast<uint16_t>(expected.millisecond),
        static_cast<uint16_t>(expected.day_of_week - 1));
    SYSTEMTIME back{};
    ASSERT_EQ(DateTimeToSystemTime(DateTimeFromSystemTime(record), &back), 1);
    ASSERT_EQ(std::memcmp(&back, &record, sizeof back), 0) << testing::PrintToString(AllFields(expected));
  }
}

TEST(SpanTest, MakeSpanSumsEveryUnitAndRoundsNanosecondsAwayFromZero) {
  struct Case {
    std::array<int32_t, 7> arguments;  // days, hours, minutes, seconds, ms, us, ns
    int64_t ticks;
  };
  // The arguments may have mixed signs and are summed: 1 day and -1 hour are 23 hours. Nanoseconds
  // round half away from zero, so -50 gives -1 and -150 gives -2, while -8 in the mixed case adds
  // nothing. Ten million days, 8.64e18 ticks, still fit below 2^63, about 9.22e18.
  constexpr Case kCases[] = {
      {{1, 0, 0, 0, 0, 0, 0}, 864'000'000'000},
      {{0, 1, 0, 0, 0, 0, 0}, 36'000'000'000},
      {{0, 0, 1, 0, 0, 0, 0}, 600'000'000},
      {{0, 0, 0, 1, 0, 0, 0}, 10'000'000},
      {{0, 0, 0, 0, 1, 0, 0}, 10'000},
      {{0, 0, 0, 0, 0, 1, 0}, 10},
      {{0, 0, 0, 0, 0, 0, 49}, 0},
      {{0, 0, 0, 0, 0, 0, 50}, 1},
      {{0, 0, 0, 0, 0, 0, 149}, 1},
      {{0, 0, 0, 0, 0, 0, -49}, 0},
      {{0, 0, 0, 0, 0, 0, -50}, -1},
      {{0, 0, 0, 0, 0, 0, -150}, -2},
      {{1, -1, 0, 0, 0, 0, 0}, 23 * 36'000'000'000},
      {{-2, 3, -4, 5, -6, 7, -8}, -2 * 864'000'000'000 + 3 * 36'000'000'000 - int64_t{4} * 600'000'000 + 5 * 10'000'000 -
                                      6 * 10'000 + 7 * 10},
      {{10'000'000, 0, 0, 0, 0, 0, 0}, 8'640'000'000'000'000'000},
      {{0, 0, 0, 0, 0, 0, 0}, 0},
  };
  for (const Case& c : kCases) {
    const auto& a = c.arguments;
    const DateTimeSpan span = MakeSpan(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    EXPECT_EQ(span.status, DateTimeStatus::Valid) << testing::PrintToString(a);
    EXPECT_EQ(span.ticks, c.ticks) << testing::PrintToString(a);
  }
}

TEST(SpanTest, MakeSpanBeyond64BitsIsInvalid) {
  constexpr int32_t kMaximum = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMinimum = std::numeric_limits<int32_t>::min();
  // In the last case both parts fit alone, 8.64e18 ticks of days and about 1.29e18 of minutes, but
  // their sum does not. The check therefore has to cover the additions as well as the products.
  const DateTimeSpan kCases[] = {
      MakeSpan(kMaximum, 0, 0, 0, 0, 0, 0),
      MakeSpan(kMinimum, 0, 0, 0, 0, 0, 0),
      MakeSpan(0, kMaximum, 0, 0, 0, 0, 0),
      MakeSpan(10'000'000, 0, kMaximum, 0, 0, 0, 0),
  };
  for (const DateTimeSpan& span : kCases) {
    EXPECT_EQ(span.status, DateTimeStatus::Invalid);
    EXPECT_EQ(span.ticks, 0);
  }
  // With days and hours at 0, the remaining units fit together even at their largest values.
  const DateTimeSpan largest = MakeSpan(0, 0, kMaximum, kMaximum, kMaximum, kMaximum, kMaximum);
  EXPECT_EQ(largest.status, DateTimeStatus::Valid);
  // The nanoseconds are widened before the 50 is added, since kMaximum + 50 would overflow 32
  // bits.
  EXPECT_EQ(largest.ticks, int64_t{kMaximum} * (600'000'000 + 10'000'000 + 10'000 + 10) + (int64_t{kMaximum} + 50) / 100);
}

TEST(SpanTest, AddAndSubtractFollowTheStatusRules) {
  using enum DateTimeStatus;
  struct Case {
    DateTimeStatus value;
    DateTimeStatus span;
    DateTimeStatus result;
  };
  // Null on either side gives Null, even against Invalid. Otherwise Invalid on either side gives
  // Invalid, and only two Valid operands are calculated.
  constexpr Case kCases[] = {
      {Valid, Valid, Valid},     {Valid, Invalid, Invalid}, {Valid, Null, Null},
      {Invalid, Valid, Invalid}, {Invalid, Invalid, Invalid}, {Invalid, Null, Null},
      {Null, Valid, Null},       {Null, Invalid, Null},       {Null, Null, Null},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.value) << " with " << static_cast<int>(c.span));
    // The operands carry ticks even when their status is not Valid, so the expected 0 shows that
    // these ticks do not reach the result.
    const DateTime value{c.value, 1'000};
    const DateTimeSpan span{c.span, 300};
    const DateTime sum = AddSpan(value, span);
    const DateTime difference = SubtractSpan(value, span);
    EXPECT_EQ(sum.status, c.result);
    EXPECT_EQ(difference.status, c.result);
    EXPECT_EQ(sum.ticks, c.result == Valid ? 1'300 : 0);
    EXPECT_EQ(difference.ticks, c.result == Valid ? 700 : 0);
  }
}

TEST(SpanTest, AddAndSubtractBeyond64BitsAreInvalid) {
  constexpr int64_t kMaximum = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMinimum = std::numeric_limits<int64_t>::min();
  const DateTime sum = AddSpan({DateTimeStatus::Valid, kMaximum}, {DateTimeStatus::Valid, 1});
  const DateTime difference = SubtractSpan({DateTimeStatus::Valid, kMinimum}, {DateTimeStatus::Valid, 1});
  EXPECT_EQ(sum.status, DateTimeStatus::Invalid);
  EXPECT_EQ(sum.ticks, 0);
  EXPECT_EQ(difference.status, DateTimeStatus::Invalid);
  EXPECT_EQ(difference.ticks, 0);
  // 5 - (minimum + 6) = -1 - minimum = 2^63 - 1, exactly the largest value. The range check must
  // not refuse a result that just fits.
  const DateTime negative = SubtractSpan({DateTimeStatus::Valid, 5}, {DateTimeStatus::Valid, kMinimum + 6});
  EXPECT_EQ(negative.status, DateTimeStatus::Valid);
  EXPECT_EQ(negative.ticks, kMaximum);
}

TEST(SpanTest, ADayLaterIsTheNextCalendarDay) {
  // Half an hour, less a quarter of a second, before the leap day of 2000.
  const DateTime start = DateTimeFromSystemTime(MakeSystemTime(2000, 2, 28, 23, 30, 0, 250));
  SYSTEMTIME out{};
  ASSERT_EQ(DateTimeToSystemTime(AddSpan(start, MakeSpan(1, 0, 0, 0, 0, 0, 0)), &out), 1);
  EXPECT_EQ(out.wMonth, 2);
  EXPECT_EQ(out.wDay, 29);
  // 23:30:00.250 plus 30 minutes minus 250 ms is exactly midnight, so the date has to change while
  // the time becomes zero.
  ASSERT_EQ(DateTimeToSystemTime(AddSpan(start, MakeSpan(0, 0, 30, 0, -250, 0, 0)), &out), 1);
  EXPECT_EQ((std::array<int, 4>{out.wDay, out.wHour, out.wMinute, out.wMilliseconds}), (std::array<int, 4>{29, 0, 0, 0}));
  // February 28 is day 59 of the year, so 59 days earlier is the last day of the year before.
  ASSERT_EQ(DateTimeToSystemTime(SubtractSpan(start, MakeSpan(59, 0, 0, 0, 0, 0, 0)), &out), 1);
  EXPECT_EQ((std::array<int, 3>{out.wYear, out.wMonth, out.wDay}), (std::array<int, 3>{1999, 12, 31}));
}

}  // namespace
}  // namespace dvr
