// Range checks and ordering of SYSTEMTIME records, to the second.
#include "common/system_time.h"

#include <array>

namespace dvr {
namespace {

struct FieldRange {
  int minimum;
  int maximum;
};

// Year, month, day, hour, minute, second, in the order IsValidDateTime takes them.
constexpr std::array<FieldRange, 6> kFieldRanges{{
    {0, 9999},
    {1, 12},
    {1, 31},
    {0, 23},
    {0, 59},
    {0, 59},
}};

// The fields CompareSystemTimes looks at, most significant first.
constexpr std::array<uint16_t SYSTEMTIME::*, 6> kComparedFields{
    &SYSTEMTIME::wYear, &SYSTEMTIME::wMonth,  &SYSTEMTIME::wDay,
    &SYSTEMTIME::wHour, &SYSTEMTIME::wMinute, &SYSTEMTIME::wSecond,
};

}  // namespace

int IsValidDateTime(int year, int month, int day, int hour, int minute, int second) {
  const std::array<int, kFieldRanges.size()> values{year, month, day, hour, minute, second};
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] < kFieldRanges[i].minimum || values[i] > kFieldRanges[i].maximum) {
      return 0;
    }
  }
  return 1;
}

int IsValidSystemTime(const SYSTEMTIME& time) {
  return IsValidDateTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
}

int CompareSystemTimes(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  for (const auto field : kComparedFields) {
    if (a.*field != b.*field) {
      return a.*field > b.*field ? 1 : -1;
    }
  }
  return 0;
}

}  // namespace dvr
