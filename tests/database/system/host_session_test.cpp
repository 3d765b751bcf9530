// The library loaded with dlopen and driven through the exports found by
// dlsym, as a host drives it: before initialisation, and a session whose rows
// of every kind are read back in the next session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/database/system/keepbook_records.h"
#include "tests/database/system/keepbook_system_test.h"

namespace dvr::test {
namespace {

// The smallest recording that the start-up upkeep keeps.
constexpr std::size_t kKeptRecordingSize = 1024;
constexpr uint16_t kDevicePort = 8000;
// The day of the week comes before the day, so this is 9 March 2024, 10:11:12, with the weekday
// left at 0.
constexpr SYSTEMTIME kRecordingStart{2024, 3, 0, 9, 10, 11, 12, 0};
// 2024-02-29 was a Thursday.
constexpr SYSTEMTIME kPlayPosition{2024, 2, 0, 29, 13, 5, 0, 0};
// Weekdays count from Sunday as 0. kPlayPosition carries 0 instead, so reading back 4 shows that
// the weekday is worked out from the date and not stored as passed.
constexpr uint16_t kThursday = 4;

// Uses no fixture, since the fixture's tests initialise the library; this one loads its own copy
// of the exports and never calls DBDllInitial.
TEST(KeepbookBeforeInitialisation, EveryExportGivesItsFailureResult) {
  const KeepbookHost keepbook(KeepbookLibraryPath());
  ASSERT_TRUE(keepbook.ok()) << keepbook.error();
  // Closing must be harmless with nothing open, both here and again at the end.
  keepbook->DBDllClose();

  EXPECT_EQ(keepbook->DBOpenTable("SELECT 1 AS one"), -1);
  EXPECT_EQ(keepbook->DBMoveNext(), 0);
  EXPECT_EQ(keepbook->DBAddRecord(KEEPBOOK_LOG_LOGIN, "10.0.0.5"), 0);
  EXPECT_EQ(keepbook->DBExecuteSQL("DELETE FROM log"), 0);
  EXPECT_EQ(keepbook->DBDeleteAllRecords("log"), 0);
  // 7 is a marker: a failed read must leave the caller's variable as it was.
  int value = 7;
  EXPECT_EQ(keepbook->DBGetIntItem("one", &value), 0);
  EXPECT_EQ(value, 7);
  SYSTEMTIME position{};
  EXPECT_EQ(keepbook->DBGetPlayPos("cam1", &position), 0);
  // These calls have no result checked here; the test only needs them to return.
  keepbook->DBSetPlayPos("cam1", kPlayPosition);
  keepbook->DBCloseTable();
  keepbook->DBDllClose();
}

using KeepbookHostSession = KeepbookSystemTest;

TEST_F(KeepbookHostSession, RowsOfEveryKindAreThereInTheNextSession) {
  const std::string recording = folder_.File("cam1-0001.kmx");
  // The recording must exist at the full 1024 bytes, because the second Initialise runs the upkeep
  // again before the recordlog row is read back.
  WriteFile(recording, std::string(kKeptRecordingSize, '\0'));
  // Only a path: no such file is created, and the download row is still expected in the next
  // session.
  const std::string download = folder_.File("download-0001.kmx");
  Initialise();
  ASSERT_TRUE(DatabaseIsOpen());

  EXPECT_EQ(keepbook_->DBAddRecord(KEEPBOOK_LOG_LOGIN, "10.0.0.5"), 1);
  EXPECT_EQ(keepbook_->DBAddRecord(KEEPBOOK_LOG_LOGOUT, "10.0.0.5"), 1);
  const KeepbookRecordLog record_log = RecordLogRecord(kRecordingStart, "10.0.0.5", recording);
  EXPECT_EQ(keepbook_->DBAddRecord(KEEPBOOK_RECORD_LOG_2, &record_log), 1);
  // The apostrophe in the password would end an SQL text literal if it were not escaped or bound.
  const LoginParams address = AddressBookRecord("10.0.0.5", kDevicePort, "admin", "s3cret'pw");
  EXPECT_EQ(keepbook_->DBAddRecord(KEEPBOOK_ADDRESS_BOOK, &address), 1);
  const KeepbookDownloadLog download_log = DownloadLogRecord("10.0.0.5", download);
  EXPECT_EQ(keepbook_->DBAddRecord(KEEPBOOK_DOWNLOAD_LOG, &download_log), 1);
  keepbook_->DBSetPlayPos("cam1", kPlayPosition);
  // Closing and initialising again makes the checks below read what reached the file, not what the
  // first session held in memory.
  keepbook_->DBDllClose();

  Initialise();
  ASSERT_TRUE(DatabaseIsOpen());
  const auto& keepbook = keepbook_.exports();
  // The query helpers return an optional, and an empty one never equals a vector, so a failed
  // query fails its check too.
  EXPECT_EQ(QueryTexts(keepbook, "SELECT * FROM log ORDER BY ID", "Event"),
            (std::vector<std::string>{"Login", "Logout"}));
  EXPECT_EQ(QueryTexts(keepbook, "SELECT * FROM log ORDER BY ID", "IP"),
            (std::vector<std::string>{"10.0.0.5", "10.0.0.5"}));
  EXPECT_EQ(QueryTexts(keepbook, "SELECT * FROM recordlog", "FileURL"), std::vector<std::string>{recording});
  // The row was added as KEEPBOOK_RECORD_LOG_2, and its event is read back as 2.
  EXPECT_EQ(QueryIntegers(keepbook, "SELECT * FROM recordlog", "RecEvent"), std::vector<int>{2});
  EXPECT_EQ(QueryTexts(keepbook, "SELECT * FROM addressbook", "Password"), std::vector<std::string>{"s3cret'pw"});
  EXPECT_EQ(QueryIntegers(keepbook, "SELECT * FROM addressbook", "Port"), std::vector<int>{kDevicePort});
  EXPECT_EQ(QueryTexts(keepbook, "SELECT * FROM downloadlog", "FileUrl"), std::vector<std::string>{download});

  SYSTEMTIME position{};
  // An ASSERT, because after a failed read the field checks below would only compare zeros.
  ASSERT_EQ(keepbook.DBGetPlayPos("cam1", &position), 1);
  EXPECT_EQ(position.wYear, kPlayPosition.wYear);
  EXPECT_EQ(position.wMonth, kPlayPosition.wMonth);
  EXPECT_EQ(position.wDay, kPlayPosition.wDay);
  EXPECT_EQ(position.wHour, kPlayPosition.wHour);
  EXPECT_EQ(position.wMinute, kPlayPosition.wMinute);
  EXPECT_EQ(position.wSecond, kPlayPosition.wSecond);
  EXPECT_EQ(position.wDayOfWeek, kThursday);
  EXPECT_EQ(position.wMilliseconds, 0);

  // New rows continue after the rows of the earlier session.
  EXPECT_EQ(keepbook.DBAddRecord(KEEPBOOK_LOG_RELOGIN, "10.0.0.6"), 1);
  // The first session used IDs 1 and 2, so the new row must get 3 and not start again at 1.
  EXPECT_EQ(QueryIntegers(keepbook, "SELECT * FROM log ORDER BY ID", "ID"), (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace dvr::test
