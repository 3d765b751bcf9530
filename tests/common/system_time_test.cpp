// IsValidDateTime, IsValidSystemTime and CompareSystemTimes.
#include "common/system_time.h"

#include <gtest/gtest.h>

namespace dvr {
namespace {

// The fields are signed ints, as IsValidDateTime takes them, so that a case can hold -1, the value
// just below a lower bound of 0.
struct DateTimeFields {
  int year, month, day, hour, minute, second;
};

TEST(IsValidDateTimeTest, AcceptsEachFieldUpToItsBoundsAndNoFurther) {
  struct Case {
    DateTimeFields fields;
    int expected;
  };
  // Each refused row starts from 2024-06-15 12:30:30 and moves a single field one step past one of
  // its bounds, such as hour 24 or minute -1, so a failing row points at the one check that is
  // off.
  constexpr Case kCases[] = {
      {{2024, 6, 15, 12, 30, 30}, 1},
      {{0, 1, 1, 0, 0, 0}, 1},
      {{9999, 12, 31, 23, 59, 59}, 1},
      {{2023, 2, 31, 0, 0, 0}, 1},  // the day is not checked against the month
      {{-1, 6, 15, 12, 30, 30}, 0},
      {{10000, 6, 15, 12, 30, 30}, 0},
      {{2024, 0, 15, 12, 30, 30}, 0},
      {{2024, 13, 15, 12, 30, 30}, 0},
      {{2024, 6, 0, 12, 30, 30}, 0},
      {{2024, 6, 32, 12, 30, 30}, 0},
      {{2024, 6, 15, -1, 30, 30}, 0},
      {{2024, 6, 15, 24, 30, 30}, 0},
      {{2024, 6, 15, 12, -1, 30}, 0},
      {{2024, 6, 15, 12, 60, 30}, 0},
      {{2024, 6, 15, 12, 30, -1}, 0},
      {{2024, 6, 15, 12, 30, 60}, 0},
  };
  for (const Case& c : kCases) {
    const DateTimeFields& f = c.fields;
    SCOPED_TRACE(testing::Message() << f.year << "-" << f.month << "-" << f.day << " " << f.hour << ":" << f.minute
                                    << ":" << f.second);
    EXPECT_EQ(IsValidDateTime(f.year, f.month, f.day, f.hour, f.minute, f.second), c.expected);
  }
}

SYSTEMTIME MakeSystemTime(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute, uint16_t second,
                          uint16_t milliseconds = 0, uint16_t day_of_week = 0) {
  // SYSTEMTIME holds the day of the week between month and day, so the arguments are reordered
  // here. All members are 16-bit numbers, so a swapped pair would still compile.
  return SYSTEMTIME{year, month, day_of_week, day, hour, minute, second, milliseconds};
}

TEST(IsValidSystemTimeTest, ChecksTheDateAndTimeFieldsOnly) {
  EXPECT_EQ(IsValidSystemTime(MakeSystemTime(0, 1, 1, 0, 0, 0)), 1);
  EXPECT_EQ(IsValidSystemTime(MakeSystemTime(10000, 1, 1, 0, 0, 0)), 0);
  EXPECT_EQ(IsValidSystemTime(MakeSystemTime(2023, 2, 31, 0, 0, 0)), 1);
  // The last two arguments are the milliseconds and the day of the week. Both are far out of range
  // here, and the result must still be 1.
  EXPECT_EQ(IsValidSystemTime(MakeSystemTime(2023, 2, 28, 23, 59, 59, 65535, 65535)), 1);
  // Year 0 passes above, so it is the month and day of 0 that make an all-zero time invalid.
  EXPECT_EQ(IsValidSystemTime(MakeSystemTime(0, 0, 0, 0, 0, 0)), 0);
  EXPECT_EQ(IsValidSystemTime(MakeSystemTime(2023, 2, 28, 65535, 0, 0)), 0);
}

TEST(CompareSystemTimesTest, OrdersByYearMonthDayHourMinuteSecond) {
  const SYSTEMTIME base = MakeSystemTime(2020, 6, 15, 12, 30, 30);
  // The order runs from most to least significant, and the inner loop below relies on it: the
  // fields after index i must be those that field i outranks.
  uint16_t SYSTEMTIME::*const kFields[] = {&SYSTEMTIME::wYear, &SYSTEMTIME::wMonth,  &SYSTEMTIME::wDay,
                                           &SYSTEMTIME::wHour, &SYSTEMTIME::wMinute, &SYSTEMTIME::wSecond};
  for (std::size_t i = 0; i < std::size(kFields); ++i) {
    SCOPED_TRACE(testing::Message() << "field " << i);
    SYSTEMTIME later = base;
    later.*kFields[i] = static_cast<uint16_t>(later.*kFields[i] + 1);
    EXPECT_EQ(CompareSystemTimes(later, base), 1);
    EXPECT_EQ(CompareSystemTimes(base, later), -1);
    // A more significant field decides over every less significant one.
    for (std::size_t j = i + 1; j < std::size(kFields); ++j) {
      // For i = 1 and j = 2 this compares 2020-07-00 with 2020-06-15. The month must decide,
      // although the day alone would give -1.
      SYSTEMTIME mixed = later;
      mixed.*kFields[j] = 0;
      EXPECT_EQ(CompareSystemTimes(mixed, base), 1) << "less significant field " << j;
    }
  }
}

TEST(CompareSystemTimesTest, IgnoresMillisecondsAndDayOfWeek) {
  const SYSTEMTIME a = MakeSystemTime(2020, 6, 15, 12, 30, 30, 1, 0);
  const SYSTEMTIME b = MakeSystemTime(2020, 6, 15, 12, 30, 30, 999, 6);
  EXPECT_EQ(CompareSystemTimes(a, b), 0);
  EXPECT_EQ(CompareSystemTimes(b, a), 0);
  EXPECT_EQ(CompareSystemTimes(a, a), 0);
}

TEST(CompareSystemTimesTest, ComparesAsUnsigned16BitNumbers) {
  // 40000 would be negative as a signed 16-bit number.
  EXPECT_EQ(CompareSystemTimes(MakeSystemTime(40000, 1, 1, 0, 0, 0), MakeSystemTime(1, 1, 1, 0, 0, 0)), 1);
  // Read as a signed 16-bit number, 65535 would be -1, and the second time would wrongly come out
  // as the earlier one.
  EXPECT_EQ(CompareSystemTimes(MakeSystemTime(2020, 1, 1, 0, 0, 0), MakeSystemTime(2020, 1, 1, 0, 0, 65535)), -1);
}

}  // namespace
}  // namespace dvr
