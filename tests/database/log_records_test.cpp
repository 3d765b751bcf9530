// DBAddRecord: the row of each kind, the identifiers, and texts stored
// byte for byte.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "tests/database/keepbook_test.h"

namespace dvr::test {
namespace {

// Apostrophe, quote, semicolon, and bytes of 0x80 and above.
const std::string kAwkwardText = "a'b\"c;d--\xE9\xFF";

// Fixture for the DBAddRecord tests. SetUp leaves an initialised database, a test then adds rows
// through the library, and it reads them back through RawDatabase on the same path, so the checks
// do not rely on the library's own reading.
class AddRecord : public KeepbookTest {
 protected:
  void SetUp() override {
    KeepbookTest::SetUp();
    Initialise();
  }
  // The RawDatabase is a temporary that lasts for this one query, so no second connection stays
  // around between calls.
  std::vector<RawRow> Rows(const std::string& statement) { return RawDatabase(database_path()).Query(statement); }
};

// Longer texts are cut to the field. The address may fill its field to the last byte and then has
// no NUL, while the path copy leaves the final byte at the zero that the initialisation put there.
KeepbookRecordLog RecordLog(const std::string& address, const std::string& path, const SYSTEMTIME& start) {
  KeepbookRecordLog record{};
  record.start_time = start;
  std::memcpy(record.address, address.data(), std::min(address.size(), sizeof record.address));
  std::memcpy(record.file_path, path.data(), std::min(path.size(), sizeof record.file_path - 1));
  return record;
}

TEST_F(AddRecord, LogKindsWriteTheirEventWithTheLocalTimeToTheSecond) {
  struct EventCase {
    unsigned int kind;
    const char* event;
  };
  constexpr std::array<EventCase, 3> kEvents = {{{1, "Login"}, {2, "Logout"}, {3, "Relogin"}}};
  // The library takes the log time itself, so the test can only bracket it: each LogTime must lie
  // between the texts taken before and after the calls. Comparing texts orders times only while
  // both sides share one format with the largest unit first.
  const std::string before = LocalTimeText();
  for (const EventCase& event : kEvents) EXPECT_EQ(DBAddRecord(event.kind, "10.0.0.5"), 1);
  const std::string after = LocalTimeText();
  const std::vector<RawRow> rows = Rows("SELECT ID, Event, IP, LogTime FROM log ORDER BY ID");
  // Fatal on purpose, because the loop indexes kEvents by row and extra rows would run past its
  // end.
  ASSERT_EQ(rows.size(), kEvents.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][0], std::to_string(i + 1));
    EXPECT_EQ(rows[i][1], kEvents[i].event);
    EXPECT_EQ(rows[i][2], "10.0.0.5");
    ASSERT_TRUE(rows[i][3].has_value());
    EXPECT_GE(*rows[i][3], before);
    EXPECT_LE(*rows[i][3], after);
  }
}

// Kind 0x104 has the low eight bits 0x04, so it must give the same RecEvent, "1", as kind 4.
TEST_F(AddRecord, RecordLogKindsAndOnlyTheLowEightBitsOfTheKind) {
  struct RecordCase {
    unsigned int kind;
    const char* record_event;
  };
  constexpr std::array<RecordCase, 4> kKinds = {{{4, "1"}, {5, "2"}, {6, "3"}, {0x104, "1"}}};
  SYSTEMTIME start = MakeTime(2024, 3, 9, 8, 7, 6);
  // The stored time must drop the milliseconds and not round: 08:07:06.999 is expected as
  // 08:07:06, not 08:07:07.
  start.wMilliseconds = 999;
  for (const RecordCase& kind : kKinds) {
    const KeepbookRecordLog record = RecordLog("192.168.1.9", "/rec/ch01_0001.kmx", start);
    EXPECT_EQ(DBAddRecord(kind.kind, &record), 1);
  }
  const std::vector<RawRow> rows =
      Rows("SELECT ID, StartTime, EndTime, RecEvent, IP, FileURL, ErrorMark FROM recordlog ORDER BY ID");
  ASSERT_EQ(rows.size(), kKinds.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i], (RawRow{std::to_string(i + 1), "2024-03-09 08:07:06", std::nullopt, kKinds[i].record_event,
                               "192.168.1.9", "/rec/ch01_0001.kmx", "0"}));
  }
}

// An all-zero SYSTEMTIME counts as no time, and the column must be NULL and not a text made of
// zeros.
TEST_F(AddRecord, RecordLogWithoutAStartTimeLeavesItEmpty) {
  const KeepbookRecordLog record = RecordLog("10.0.0.1", "/rec/a.kmx", SYSTEMTIME{});
  ASSERT_EQ(DBAddRecord(KEEPBOOK_RECORD_LOG_1, &record), 1);
  EXPECT_EQ(Rows("SELECT StartTime FROM recordlog"), (std::vector<RawRow>{{std::nullopt}}));
}

TEST_F(AddRecord, FieldsWithoutTheirNulStopAtTheFieldsEnd) {
  // Exactly as long as the field, so RecordLog copies no NUL. A reader that looked for one would
  // run on into the bytes after the field, and the stored IP would be longer than this text.
  const std::string full_address(sizeof(KeepbookRecordLog::address), 'A');
  const KeepbookRecordLog record = RecordLog(full_address, "/rec/b.kmx", MakeTime(2024, 1, 1, 0, 0, 0));
  ASSERT_EQ(DBAddRecord(KEEPBOOK_RECORD_LOG_2, &record), 1);
  EXPECT_EQ(Rows("SELECT IP, FileURL FROM recordlog"), (std::vector<RawRow>{{full_address, "/rec/b.kmx"}}));
}

TEST_F(AddRecord, AddressBookKindTakesAddressPortAndUserName) {
  LoginParams login{};
  std::strcpy(login.address, "cam.example");
  login.port = 8081;
  std::strcpy(login.user_name, "admin");
  std::strcpy(login.password, "pw");
  ASSERT_EQ(DBAddRecord(KEEPBOOK_ADDRESS_BOOK, &login), 1);
  // The same entry again is not a duplicate to refuse: it gets a row of its own with ID 2.
  ASSERT_EQ(DBAddRecord(KEEPBOOK_ADDRESS_BOOK, &login), 1);
  EXPECT_EQ(Rows("SELECT ID, IpAddress, Port, UserName FROM addressbook ORDER BY ID"),
            (std::vector<RawRow>{{"1", "cam.example", "8081", "admin"}, {"2", "cam.example", "8081", "admin"}}));
}

TEST_F(AddRecord, DownloadLogKind) {
  KeepbookDownloadLog download{};
  // The two times differ, so a mix-up of LogTime and StartTime would show in the row.
  download.log_time = MakeTime(2023, 12, 31, 23, 59, 58);
  download.start_time = MakeTime(2023, 12, 30, 1, 2, 3);
  std::strcpy(download.address, "10.1.1.1");
  std::strcpy(download.host_name, "Front door");
  std::strcpy(download.file_path, "/downloads/front.kmx");
  ASSERT_EQ(DBAddRecord(KEEPBOOK_DOWNLOAD_LOG, &download), 1);
  EXPECT_EQ(Rows("SELECT ID, LogTime, IP, HostName, StartTime, FileUrl, Reserve, Error, ErrorFile FROM downloadlog"),
            (std::vector<RawRow>{{"1", "2023-12-31 23:59:58", "10.1.1.1", "Front door", "2023-12-30 01:02:03",
                                  "/downloads/front.kmx", "0", "0", std::nullopt}}));
}

TEST_F(AddRecord, OtherKindsWriteNothingAndUseNoIdentifier) {
  // 0x100 is refused like 0, since its low eight bits are 0.
  for (const unsigned int kind : {0u, 9u, 0x100u, 0xFFu}) {
    EXPECT_EQ(DBAddRecord(kind, "10.0.0.5"), 0) << kind;
  }
  // This connection stays open while the library adds the row below, and its last query must see
  // that row.
  RawDatabase raw(database_path());
  for (const char* table : {"log", "recordlog", "addressbook", "downloadlog"}) {
    EXPECT_EQ(raw.QueryValue(std::string("SELECT count(*) FROM ") + table), "0") << table;
  }
  // ID 1 for the first accepted record shows that the refused calls used up no identifier.
  ASSERT_EQ(DBAddRecord(KEEPBOOK_LOG_LOGIN, "10.0.0.5"), 1);
  EXPECT_EQ(raw.QueryValue("SELECT ID FROM log"), "1");
}

TEST_F(AddRecord, TextsAreStoredByteForByte) {
  ASSERT_EQ(DBAddRecord(KEEPBOOK_LOG_LOGOUT, kAwkwardText.c_str()), 1);
  const KeepbookRecordLog record =
      RecordLog(kAwkwardText, "/rec/" + kAwkwardText + ".kmx", MakeTime(2024, 1, 1, 0, 0, 0));
  ASSERT_EQ(DBAddRecord(KEEPBOOK_RECORD_LOG_3, &record), 1);
  LoginParams login{};
  std::strcpy(login.user_name, kAwkwardText.c_str());
  ASSERT_EQ(DBAddRecord(KEEPBOOK_ADDRESS_BOOK, &login), 1);
  RawDatabase raw(database_path());
  EXPECT_EQ(raw.QueryValue("SELECT IP FROM log"), kAwkwardText);
  EXPECT_EQ(raw.QueryValue("SELECT IP FROM recordlog"), kAwkwardText);
  EXPECT_EQ(raw.QueryValue("SELECT FileURL FROM recordlog"), "/rec/" + kAwkwardText + ".kmx");
  EXPECT_EQ(raw.QueryValue("SELECT UserName FROM addressbook"), kAwkwardText);
  // Text pasted unescaped into a statement could end it at the quote or semicolon, so the table
  // count is checked as well as the values.
  EXPECT_EQ(raw.QueryValue("SELECT count(*) FROM sqlite_master WHERE type = 'table'"), "7") << "no table was touched";
}

// The refused row takes ID 2 with it and the next one gets 3. The highest ID in the file is still
// 1 at that point, so numbering from the file alone would give 2 again.
TEST_F(AddRecord, RowThatCannotBeWrittenUsesItsIdentifier) {
  ASSERT_TRUE(RawDatabase(database_path())
                  .Execute("CREATE TRIGGER refuse BEFORE INSERT ON log WHEN NEW.IP = '10.0.0.2' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  EXPECT_EQ(DBAddRecord(KEEPBOOK_LOG_LOGIN, "10.0.0.1"), 1);
  EXPECT_EQ(DBAddRecord(KEEPBOOK_LOG_LOGIN, "10.0.0.2"), 0) << "the trigger refuses it";
  EXPECT_EQ(DBAddRecord(KEEPBOOK_LOG_LOGIN, "10.0.0.3"), 1);
  EXPECT_EQ(Rows("SELECT ID, IP FROM log ORDER BY ID"), (std::vector<RawRow>{{"1", "10.0.0.1"}, {"3", "10.0.0.3"}}));
}

TEST_F(AddRecord, RowsAnotherConnectionAddedMoveTheIdentifierOn) {
  // Another process, or the host's own tool, adds rows while the library
  // has the file open: the next ID follows the highest one the file holds.
  ASSERT_TRUE(RawDatabase(database_path()).Execute("INSERT INTO log (ID, Event) VALUES (2, 'by the host')"));
  // The file's highest ID is 2, so this row gets 3. After the host's row 7 the next one gets 8,
  // and the gap from 4 to 6 stays unfilled.
  EXPECT_EQ(DBAddRecord(KEEPBOOK_LOG_LOGIN, "10.0.0.1"), 1);
  ASSERT_TRUE(RawDatabase(database_path()).Execute("INSERT INTO log (ID, Event) VALUES (7, 'by the host')"));
  EXPECT_EQ(DBAddRecord(KEEPBOOK_LOG_LOGIN, "10.0.0.2"), 1);
  // The host's rows have a NULL IP because their INSERT names only ID and Event.
  EXPECT_EQ(Rows("SELECT ID, IP FROM log ORDER BY ID"),
            (std::vector<RawRow>{{"2", std::nullopt}, {"3", "10.0.0.1"}, {"7", std::nullopt}, {"8", "10.0.0.2"}}));
}

// A null record is reported as 0, like an unknown kind, and leaves the log table empty.
TEST_F(AddRecord, NullRecordWritesNothing) {
  EXPECT_EQ(DBAddRecord(KEEPBOOK_LOG_LOGIN, nullptr), 0);
  EXPECT_EQ(RawDatabase(database_path()).QueryValue("SELECT count(*) FROM log"), "0");
}

}  // namespace
}  // namespace dvr::test
