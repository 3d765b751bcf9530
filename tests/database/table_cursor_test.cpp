// The table cursor: opening, the snapshot, moving to the end, the readers
// by the columns' declared types, and DBAppendRecord.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "tests/database/keepbook_test.h"

namespace dvr::test {
namespace {

// Checks the table cursor against a database file: a statement is opened, the current row is read
// through four typed readers, and DBMoveNext steps on. SetUp writes the rows over a separate raw
// connection before the library is initialised, and each test then opens its own result. No handle
// is passed around, so one shared cursor serves the calls, and an open, a close or a play position
// call changes what later reads see. The case tables run through ExpectReads, which lets Read make
// the call and compares both the result and the output.
constexpr std::size_t kMaxStatementLength = 1023;
// Put into text and flag buffers before a read. As a number it is 85, which a flag reader's 0 or 1
// cannot match, and no expected text begins with a capital U.
constexpr char kUntouched = 'U';
// Equals 24301, which fits the 16-bit wYear as well as an int, so one marker serves both; no
// expected number or year in the tables is equal to it.
constexpr int kUntouchedNumber = 0x5EED;

class TableCursor : public KeepbookTest {
 protected:
  void SetUp() override {
    KeepbookTest::SetUp();
    RawDatabase raw(database_path());
    ASSERT_TRUE(raw.Execute("INSERT INTO log (ID, IP) VALUES (1, 'a'), (2, 'b'), (3, 'c')"));
    // The case tables depend on these exact values. Row 1 has a NULL StartTime and a Reserve too
    // large for 16 bits; row 2 has a date without a time, a StartTime that is no date, and NULL in
    // Reserve and ErrorFile.
    ASSERT_TRUE(
        raw.Execute("INSERT INTO downloadlog (ID, LogTime, IP, HostName, StartTime, Reserve, Error, ErrorFile) VALUES "
                    "(1, '2024-02-29 13:05:00', 'text', '', NULL, 70000, 1, 'x'), "
                    "(2, '2024-02-29', 'other', 'h', 'not a date', NULL, 0, NULL)"));
    Initialise();
  }
};

TEST_F(TableCursor, ThreeRowsThenTheEnd) {
  ASSERT_EQ(DBOpenTable("SELECT * FROM log ORDER BY ID"), 3);
  std::array<char, kTextBuffer> text{};
  for (const char* expected : {"a", "b", "c"}) {
    ASSERT_EQ(DBGetStrItem("IP", text.data()), 1);
    EXPECT_STREQ(text.data(), expected);
    // Moving off the last row still returns 1: after "c" the cursor stands at the end, and only
    // the move after that returns 0.
    EXPECT_EQ(DBMoveNext(), 1);
  }
  int id = kUntouchedNumber;
  EXPECT_EQ(DBGetIntItem("ID", &id), 0) << "at the end every reader returns 0";
  EXPECT_EQ(id, kUntouchedNumber);
  EXPECT_EQ(DBGetStrItem("IP", text.data()), 0);
  EXPECT_EQ(DBMoveNext(), 0);
  DBCloseTable();
  EXPECT_EQ(DBMoveNext(), 0);
}

TEST_F(TableCursor, ResultIsASnapshotOfTheMomentItOpened) {
  ASSERT_EQ(DBOpenTable("SELECT * FROM log ORDER BY ID"), 3);
  // The update touches three rows and still gives 1, so the result means success and is not a row
  // count.
  ASSERT_EQ(DBExecuteSQL("UPDATE log SET IP = 'changed'"), 1);
  ASSERT_EQ(DBExecuteSQL("DELETE FROM log WHERE ID = 3"), 1);
  std::array<char, kTextBuffer> text{};
  for (const char* expected : {"a", "b", "c"}) {
    ASSERT_EQ(DBGetStrItem("ip", text.data()), 1) << "columns are found without regard to case";
    EXPECT_STREQ(text.data(), expected);
    EXPECT_EQ(DBMoveNext(), 1);
  }
  EXPECT_EQ(DBMoveNext(), 0);
}

TEST_F(TableCursor, EmptyResultAndFailedStatements) {
  // An open that finds no rows gives 0, which callers must keep apart from the -1 of a failed
  // open.
  EXPECT_EQ(DBOpenTable("SELECT * FROM playback"), 0);
  std::array<char, kTextBuffer> text{};
  EXPECT_EQ(DBGetStrItem("devname", text.data()), 0);
  EXPECT_EQ(DBMoveNext(), 0);

  // A successful open comes first so that the failed one has a cursor to close; otherwise the read
  // after it would return 0 in any case.
  ASSERT_EQ(DBOpenTable("SELECT * FROM log"), 3);
  EXPECT_EQ(DBOpenTable("SELECT * FROM missing_table"), -1);
  EXPECT_EQ(DBGetStrItem("IP", text.data()), 0) << "a failed open leaves the cursor closed";
  EXPECT_EQ(DBOpenTable(nullptr), -1);
  EXPECT_EQ(DBOpenTable("SELECT * FROM log; DELETE FROM log"), -1);
  // 17 characters and 1023 spaces make 1040, over the limit. Trailing spaces are valid SQL, so
  // only the length can make this open fail.
  EXPECT_EQ(DBOpenTable(("SELECT * FROM log" + std::string(kMaxStatementLength, ' ')).c_str()), -1);
  EXPECT_EQ(DBOpenTable("DELETE FROM log"), -1) << "the cursor only reads";
  // Counted over a separate connection: neither of the two DELETE statements above may have run.
  EXPECT_EQ(RawDatabase(database_path()).QueryValue("SELECT count(*) FROM log"), "3");
}

// What a reader gives for each kind of value: its result and what it wrote
// ("untouched" when it left its output alone).
struct ReaderCase {
  // "Str", "Int" or "Time"; Read treats any other name as the flag reader, so a misspelt name
  // would run DBGetBoolItem.
  const char* reader;
  const char* column;
  int result;
  const char* output;
};

// Expectations for row 1. The stored Error of 1 reads as -1 through the int reader but as 1
// through the flag reader. The NULL StartTime succeeds with 0 for Int and Bool, while Str and Time
// return 0 and write nothing.
constexpr std::array<ReaderCase, 26> kReaderCases = {{
    {"Str", "IP", 1, "text"},
    {"Str", "HostName", 1, ""},
    {"Str", "ID", 0, "untouched"},
    {"Str", "LogTime", 0, "untouched"},
    {"Str", "StartTime", 0, "untouched"},
    {"Str", "Error", 0, "untouched"},
    {"Str", "FileUrl", 0, "untouched"},
    {"Str", "NoSuchColumn", 0, "untouched"},
    {"Int", "Reserve", 1, "70000"},
    {"Int", "Error", 1, "-1"},
    {"Int", "ID", 1, "1"},
    {"Int", "StartTime", 1, "0"},
    {"Int", "IP", 0, "untouched"},
    {"Int", "LogTime", 0, "untouched"},
    {"Int", "NoSuchColumn", 0, "untouched"},
    {"Time", "LogTime", 1, "2024-02-29 13:05:00 dow 4 ms 0"},
    {"Time", "IP", 0, "untouched"},
    {"Time", "ID", 0, "untouched"},
    {"Time", "StartTime", 0, "untouched"},
    {"Time", "Error", 0, "untouched"},
    {"Bool", "Error", 1, "1"},
    {"Bool", "StartTime", 1, "0"},
    {"Bool", "ID", 0, "untouched"},
    {"Bool", "IP", 0, "untouched"},
    {"Bool", "LogTime", 0, "untouched"},
    {"Bool", "NoSuchColumn", 0, "untouched"},
}};

std::string Read(const ReaderCase& reader, int* result) {
  const std::string name = reader.reader;
  if (name == "Str") {
    std::array<char, kTextBuffer> text{};
    text.fill(kUntouched);
    *result = DBGetStrItem(reader.column, text.data());
    // Only the first character is examined. An empty value puts its terminator there, so it comes
    // back as "" and stays distinct from an output left alone.
    return text[0] == kUntouched ? "untouched" : text.data();
  }
  if (name == "Int") {
    int number = kUntouchedNumber;
    *result = DBGetIntItem(reader.column, &number);
    return number == kUntouchedNumber ? "untouched" : std::to_string(number);
  }
  if (name == "Time") {
    SYSTEMTIME time{};
    time.wYear = kUntouchedNumber;
    *result = DBGetTimeItem(reader.column, &time);
    if (time.wYear == kUntouchedNumber) return "untouched";
    return TimeText(time) + " dow " + std::to_string(time.wDayOfWeek) + " ms " + std::to_string(time.wMilliseconds);
  }
  unsigned char flag = kUntouched;
  *result = DBGetBoolItem(reader.column, &flag);
  // std::to_string takes the flag as an int, so a flag of 1 becomes the text "1" and not a control
  // character.
  return flag == kUntouched ? "untouched" : std::to_string(flag);
}

// Runs each reader on the current row and checks its result and output.
template <typename Cases>
void ExpectReads(const Cases& cases) {
  // The cursor stays on the same row throughout, so the caller chooses the row and the order of
  // the cases does not matter.
  for (const ReaderCase& reader : cases) {
    int result = -2;
    const std::string output = Read(reader, &result);
    EXPECT_EQ(result, reader.result) << reader.reader << " " << reader.column;
    EXPECT_EQ(output, reader.output) << reader.reader << " " << reader.column;
  }
}

TEST_F(TableCursor, ReadersGoByTheDeclaredTypes) {
  ASSERT_EQ(DBOpenTable("SELECT * FROM downloadlog ORDER BY ID"), 2);
  ExpectReads(kReaderCases);
}

TEST_F(TableCursor, ReadersOnTheSecondRow) {
  ASSERT_EQ(DBOpenTable("SELECT * FROM downloadlog ORDER BY ID"), 2);
  ASSERT_EQ(DBMoveNext(), 1);
  // A date alone in the declared LogTime column reads as midnight, NULL numbers read as 0 with
  // success, and a NULL text returns 0.
  constexpr std::array<ReaderCase, 6> kSecondRow = {{
      {"Time", "LogTime", 1, "2024-02-29 00:00:00 dow 4 ms 0"},
      {"Time", "StartTime", 0, "untouched"},
      {"Int", "Reserve", 1, "0"},
      {"Int", "Error", 1, "0"},
      {"Bool", "Error", 1, "0"},
      {"Str", "ErrorFile", 0, "untouched"},
  }};
  ExpectReads(kSecondRow);
}

TEST_F(TableCursor, ColumnsWithoutADeclaredTypeGoByTheirValue) {
  ASSERT_EQ(DBOpenTable("SELECT count(*) AS rows, 'x' || IP AS label FROM log WHERE ID = 2"), 1);
  int rows = 0;
  ASSERT_EQ(DBGetIntItem("rows", &rows), 1);
  EXPECT_EQ(rows, 1);
  std::array<char, kTextBuffer> text{};
  ASSERT_EQ(DBGetStrItem("label", text.data()), 1);
  EXPECT_STREQ(text.data(), "xb");
}

// Computed columns have no declared type: a text in the stored date-time
// form is a date-time, anything else goes by its value.
TEST_F(TableCursor, ComputedDateTimesReadAsDateTimes) {
  struct ComputedQuery {
    const char* statement;
    std::vector<ReaderCase> cases;
  };
  // Each query yields one row. Stored times compare as text, so the longer "2024-02-29 13:05:00"
  // is the maximum and the bare date the minimum. max skips the NULL StartTime and leaves "not a
  // date"; coalesce skips it too and falls back to LogTime.
  const std::array<ComputedQuery, 2> kQueries = {{
      {"SELECT max(LogTime) AS latest, min(LogTime) AS earliest, max(ID) AS top, max(IP) AS address, "
       "max(StartTime) AS latest_start FROM downloadlog",
       {
           {"Time", "latest", 1, "2024-02-29 13:05:00 dow 4 ms 0"},
           {"Str", "latest", 0, "untouched"},
           {"Time", "earliest", 0, "untouched"},  // "2024-02-29" is not the stored form
           {"Str", "earliest", 1, "2024-02-29"},
           {"Int", "top", 1, "2"},
           {"Time", "top", 0, "untouched"},
           {"Str", "address", 1, "text"},
           {"Time", "latest_start", 0, "untouched"},
           {"Str", "latest_start", 1, "not a date"},
       }},
      {"SELECT coalesce(StartTime, LogTime) AS started, substr(LogTime, 1, 10) AS day FROM downloadlog WHERE ID = 1",
       {
           {"Time", "started", 1, "2024-02-29 13:05:00 dow 4 ms 0"},
           {"Str", "started", 0, "untouched"},
           {"Str", "day", 1, "2024-02-29"},
           {"Time", "day", 0, "untouched"},
       }},
  }};
  for (const ComputedQuery& query : kQueries) {
    SCOPED_TRACE(query.statement);
    ASSERT_EQ(DBOpenTable(query.statement), 1);
    ExpectReads(query.cases);
  }
}

TEST_F(TableCursor, PlayPositionCallClosesTheCursor) {
  ASSERT_EQ(DBOpenTable("SELECT * FROM log"), 3);
  SYSTEMTIME position{};
  DBGetPlayPos("cam1", &position);
  std::array<char, kTextBuffer> text{};
  EXPECT_EQ(DBGetStrItem("IP", text.data()), 0);
  EXPECT_EQ(DBMoveNext(), 0);
  // Opened again because the call above closed it; the set call needs an open cursor of its own to
  // show the same effect.
  ASSERT_EQ(DBOpenTable("SELECT * FROM log"), 3);
  DBSetPlayPos("cam1", MakeTime(2024, 1, 1, 0, 0, 0));
  EXPECT_EQ(DBGetStrItem("IP", text.data()), 0);
}

KeepbookRecordTime RecordTime(int32_t id) {
  KeepbookRecordTime record{};
  record.id = id;
  std::strcpy(record.address, "10.2.2.2");
  record.type = 3;
  record.method = 250;
  record.start_time = MakeTime(2024, 7, 1, 10, 0, 0);
  // The stored form has whole seconds, so the half second is expected to vanish: the row below
  // holds 10:00:00.
  record.start_time.wMilliseconds = 500;
  record.end_time = MakeTime(2024, 7, 1, 11, 30, 59);
  return record;
}

TEST_F(TableCursor, AppendRecordAddsToRecordtimeAndShowsTheNewRow) {
  ASSERT_EQ(DBOpenTable("SELECT * FROM recordtime"), 0);
  const KeepbookRecordTime record = RecordTime(-7);
  EXPECT_EQ(DBAppendRecord("RECORDTIME", &record), 1);
  EXPECT_EQ(RawDatabase(database_path()).Query("SELECT id, IP, type, method, starttime, endtime FROM recordtime"),
            (std::vector<RawRow>{{"-7", "10.2.2.2", "3", "250", "2024-07-01 10:00:00", "2024-07-01 11:30:59"}}));
  int id = 0;
  ASSERT_EQ(DBGetIntItem("id", &id), 1) << "the written row is the current row";
  EXPECT_EQ(id, -7);
  SYSTEMTIME end{};
  ASSERT_EQ(DBGetTimeItem("endtime", &end), 1);
  EXPECT_EQ(TimeText(end), "2024-07-01 11:30:59");
  // The appended row is the only one, so one move reaches the end and the next returns 0.
  EXPECT_EQ(DBMoveNext(), 1);
  EXPECT_EQ(DBMoveNext(), 0);
}

TEST_F(TableCursor, AppendRecordTableNames) {
  struct NameCase {
    const char* table;
    int result;
  };
  // The accepted names are beginnings of "recordtime" without regard to case, and the empty name
  // counts as one. "recordtimes" runs past the full name and is refused.
  constexpr std::array<NameCase, 6> kNames = {{
      {"recordtime", 1},
      {"RecordTime", 1},
      {"record", 1},
      {"", 1},
      {"logs", 0},
      {"recordtimes", 0},
  }};
  ASSERT_EQ(DBOpenTable("SELECT * FROM recordtime"), 0);
  int added = 0;
  for (const NameCase& name : kNames) {
    // The id follows the number of rows added so far, so the four accepted names write ids 1 to 4
    // and no id repeats.
    const KeepbookRecordTime record = RecordTime(added + 1);
    EXPECT_EQ(DBAppendRecord(name.table, &record), name.result) << name.table;
    added += name.result;
  }
  EXPECT_EQ(RawDatabase(database_path()).QueryValue("SELECT count(*) FROM recordtime"), std::to_string(added));
}

TEST_F(TableCursor, AppendRecordNeedsTheCursorOpenOnRecordtime) {
  const KeepbookRecordTime record = RecordTime(1);
  EXPECT_EQ(DBAppendRecord("recordtime", &record), 0) << "cursor closed";
  ASSERT_EQ(DBOpenTable("SELECT * FROM log"), 3);
  EXPECT_EQ(DBAppendRecord("recordtime", &record), 0) << "cursor on another table";
  EXPECT_EQ(RawDatabase(database_path()).QueryValue("SELECT count(*) FROM recordtime"), "0");
  EXPECT_EQ(RawDatabase(database_path()).QueryValue("SELECT count(*) FROM log"), "3");
}

}  // namespace
}  // namespace dvr::test
