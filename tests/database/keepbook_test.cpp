/*
 * Places and creates the database before each test and turns times and cursor rows into text that
 * tests can compare. Both time helpers share one format, so their results match stored texts
 * directly.
 */
#include "tests/database/keepbook_test.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <optional>

#include "tests/support/real_time_seconds.h"

namespace dvr::test {

void KeepbookTest::SetUp() {
  const std::optional<DatabasePlacement> placement = PlaceDatabase(folder_.path(), "DvrData.mdb");
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with an empty
  // placement.
  ASSERT_TRUE(placement.has_value()) << "cannot place the database in " << folder_.path();
  placement_ = *placement;
  MakeDatabase(placement_.database);
}

std::string TimeText(const SYSTEMTIME& time) {
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%04u-%02u-%02u %02u:%02u:%02u", unsigned{time.wYear}, unsigned{time.wMonth},
                unsigned{time.wDay}, unsigned{time.wHour}, unsigned{time.wMinute}, unsigned{time.wSecond});
  return text.data();
}

std::string LocalTimeText(int offset_seconds) {
  const std::time_t now = RealTimeSeconds() + offset_seconds;
  std::tm local{};
  localtime_r(&now, &local);
  // The tm structure counts years from 1900 and months from 0.
  return TimeText(
      MakeTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec));
}

std::vector<std::string> CursorTexts(const char* statement, const char* column) {
  std::vector<std::string> texts;
  const int rows = DBOpenTable(statement);
  EXPECT_GE(rows, 0) << statement;
  for (int row = 0; row < rows; ++row) {
    // The buffer is new for each row, so no text carries over from the previous one.
    std::array<char, kTextBuffer> text{};
    texts.push_back(DBGetStrItem(column, text.data()) == 1 ? std::string(text.data()) : std::string("<0>"));
    DBMoveNext();
  }
  DBCloseTable();
  return texts;
}

}  // namespace dvr::test
