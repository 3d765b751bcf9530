/*
 * Compares the conversions to SYSTEMTIME with the C library's own breakdown of the same second,
 * for fixed instants and for the current time. One test pins the time zone so that literal field
 * values can be checked; the others accept whatever zone the machine uses.
 */
#include "platform/local_time.h"

#include <gtest/gtest.h>

#include <ctime>

#include "tests/support/real_time_seconds.h"
#include "tests/support/scoped_environment.h"

namespace platform {
namespace {

using dvr::test::RealTimeSeconds;
using dvr::test::ScopedTimeZone;

// Bridges the different bases: tm counts years from 1900 and months from 0, so March 2024 is 124
// and 2 there but 2024 and 3 in SYSTEMTIME. Milliseconds have no counterpart in tm and are left to
// the callers.
bool Matches(const SYSTEMTIME& time, const tm& expected) {
  return time.wYear == expected.tm_year + 1900 && time.wMonth == expected.tm_mon + 1 &&
         time.wDayOfWeek == expected.tm_wday && time.wDay == expected.tm_mday && time.wHour == expected.tm_hour &&
         time.wMinute == expected.tm_min && time.wSecond == expected.tm_sec;
}

TEST(LocalTime, FromSecondsAgreesWithTheCLibrary) {
  // The largest value is the last second a signed 32-bit time can hold.
  for (const std::time_t seconds : {std::time_t{0}, std::time_t{951'782'400}, std::time_t{1'710'028'800},
                                    std::time_t{2'147'483'647}, std::time(nullptr)}) {
    SCOPED_TRACE(seconds);
    SYSTEMTIME converted{};
    ASSERT_TRUE(LocalTimeFromSeconds(seconds, &converted));
    tm expected{};
    ASSERT_NE(localtime_r(&seconds, &expected), nullptr);
    EXPECT_TRUE(Matches(converted, expected));
    EXPECT_EQ(converted.wMilliseconds, 0);
  }
  EXPECT_FALSE(LocalTimeFromSeconds(0, nullptr));
}

TEST(LocalTime, FieldsInAKnownZone) {
  // Without a fixed zone the hour, and even the day, would depend on the machine.
  ScopedTimeZone zone("UTC0");
  SYSTEMTIME converted{};
  ASSERT_TRUE(LocalTimeFromSeconds(1'710'042'225, &converted));  // Sunday 2024-03-10 03:43:45
  EXPECT_EQ(converted.wYear, 2024);
  EXPECT_EQ(converted.wMonth, 3);
  EXPECT_EQ(converted.wDay, 10);
  EXPECT_EQ(converted.wDayOfWeek, 0);
  EXPECT_EQ(converted.wHour, 3);
  EXPECT_EQ(converted.wMinute, 43);
  EXPECT_EQ(converted.wSecond, 45);
}

// The current time agrees with the C library's view of the second it was
// taken in (one of the seconds around the call).
TEST(LocalTime, NowAgreesWithTheCLibrary) {
  struct Case {
    const char* name;
    SYSTEMTIME (*now)();
    tm* (*break_down)(const std::time_t*, tm*);
  };
  for (const Case& test_case : {Case{"local", &LocalTimeNow, &localtime_r}, Case{"utc", &UtcTimeNow, &gmtime_r}}) {
    SCOPED_TRACE(test_case.name);
    const std::time_t before = RealTimeSeconds();
    const SYSTEMTIME now = test_case.now();
    const std::time_t after = RealTimeSeconds();
    tm first{};
    tm last{};
    test_case.break_down(&before, &first);
    test_case.break_down(&after, &last);
    // The second may tick over between the two readings, so a match with either end is accepted.
    EXPECT_TRUE(Matches(now, first) || Matches(now, last));
    EXPECT_LT(now.wMilliseconds, 1000);
  }
}

}  // namespace
}  // namespace platform
