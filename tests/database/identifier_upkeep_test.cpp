// The start-up upkeep of the identifiers: the trim of "log" and the
// renumbering of the four tables.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "tests/database/keepbook_test.h"

namespace dvr::test {
namespace {

// Of IDs 1 to 1500 the newest 1000 stay, that is 501 to 1500, and they are renumbered 1 to 1000.
constexpr int kLogRows = 1500;
constexpr int kKeptLogRows = 1000;

// Pairs a table with the record kind that makes DBAddRecord write to it, so that one loop can fill
// a table directly and then extend it through the library.
struct TableCase {
  const char* table;
  unsigned int kind;
};

constexpr std::array<TableCase, 4> kTables = {{
    {"log", KEEPBOOK_LOG_LOGIN},
    {"recordlog", KEEPBOOK_RECORD_LOG_1},
    {"addressbook", KEEPBOOK_ADDRESS_BOOK},
    {"downloadlog", KEEPBOOK_DOWNLOAD_LOG},
}};

// A record every kind accepts: a NUL-filled block, large enough for the
// largest record (the address book's LoginParams); kinds 1 to 3 read it as
// the empty text.
const LoginParams kEmptyRecord{};

constexpr std::size_t kKeptRecordingSize = 1024;

class IdentifierUpkeep : public KeepbookTest {
 protected:
  // Rows with these IDs. Rows of "recordlog" name a recording that the
  // record-log upkeep keeps.
  void InsertIdentifiers(const std::string& table, const std::vector<int>& identifiers) {
    const std::string recording = folder_.File("kept.kmx");
    WriteFile(recording, std::string(kKeptRecordingSize, 'r'));
    const bool record_log = table == "recordlog";
    const std::string insert = record_log ? "INSERT INTO recordlog (ID, StartTime, EndTime, FileURL) "
                                            "VALUES (?, '2024-01-01 00:00:00', '2024-01-01 01:00:00', ?)"
                                          : "INSERT INTO " + table + " (ID) VALUES (?)";
    RawDatabase raw(database_path());
    ASSERT_TRUE(raw.Execute("BEGIN"));
    for (const int id : identifiers) {
      // The number of values must match the placeholders chosen above: two for "recordlog", the ID
      // and the file, and one for the other tables.
      std::vector<RawValue> values = {std::to_string(id)};
      if (record_log) values.push_back(recording);
      ASSERT_TRUE(raw.Execute(insert, values));
    }
    ASSERT_TRUE(raw.Execute("COMMIT"));
  }
  std::vector<RawRow> Identifiers(const std::string& table) {
    // Sorting by rowid gives the order of insertion, which renumbering leaves alone, so the result
    // shows which row received which number.
    return RawDatabase(database_path()).Query("SELECT ID FROM " + table + " ORDER BY rowid");
  }
};

TEST_F(IdentifierUpkeep, LogIsCutToItsNewestRowsAndRenumbered) {
  {
    RawDatabase raw(database_path());
    ASSERT_TRUE(raw.Execute("BEGIN"));
    // The IP text repeats the original ID, so a row can still be recognised once its ID has
    // changed.
    for (int id = 1; id <= kLogRows; ++id) {
      ASSERT_TRUE(
          raw.Execute("INSERT INTO log (ID, IP) VALUES (?, ?)", {std::to_string(id), "ip" + std::to_string(id)}));
    }
    ASSERT_TRUE(raw.Execute("COMMIT"));
  }
  Initialise();
  ASSERT_EQ(DBAddRecord(KEEPBOOK_LOG_LOGIN, "next"), 1);
  RawDatabase raw(database_path());
  EXPECT_EQ(raw.QueryValue("SELECT count(*) FROM log"), std::to_string(kKeptLogRows + 1));
  // The oldest row that survives is 1500 - 1000 + 1 = 501, so "ip501" must now hold ID 1.
  EXPECT_EQ(raw.QueryValue("SELECT IP FROM log WHERE ID = 1"), "ip" + std::to_string(kLogRows - kKeptLogRows + 1));
  EXPECT_EQ(raw.QueryValue("SELECT IP FROM log WHERE ID = ?", {std::to_string(kKeptLogRows)}), "ip1500");
  EXPECT_EQ(raw.QueryValue("SELECT ID FROM log WHERE IP = 'next'"), std::to_string(kKeptLogRows + 1));
}

TEST_F(IdentifierUpkeep, ExactlyTheKeptCountIsNotCut) {
  std::vector<int> identifiers;
  // The IDs are 2, 4, up to 2000. A trim that went by the largest ID and not by the number of rows
  // would delete some of them; the maximum then falls to 1000 through renumbering alone.
  for (int id = 1; id <= kKeptLogRows; ++id) identifiers.push_back(id * 2);
  InsertIdentifiers("log", identifiers);
  Initialise();
  EXPECT_EQ(RawDatabase(database_path()).QueryValue("SELECT count(*) FROM log"), std::to_string(kKeptLogRows));
  EXPECT_EQ(RawDatabase(database_path()).QueryValue("SELECT max(ID) FROM log"), std::to_string(kKeptLogRows));
}

TEST_F(IdentifierUpkeep, GapsCloseInTheirOrderAndNewRowsContinue) {
  for (const TableCase& table : kTables) {
    SCOPED_TRACE(table.table);
    // Each table gets a new database. DBDllClose at the end of the round comes before the next one
    // is made, so the library does not hold the old file open.
    MakeDatabase(database_path());
    InsertIdentifiers(table.table, {8, 3, 7});
    Initialise();
    ASSERT_EQ(DBAddRecord(table.kind, &kEmptyRecord), 1);
    DBDllClose();
    // In ascending order 3 becomes 1, 7 becomes 2 and 8 becomes 3. Listed as inserted (8, 3, 7)
    // that reads 3, 1, 2, and the added row follows with 4.
    EXPECT_EQ(Identifiers(table.table), (std::vector<RawRow>{{"3"}, {"1"}, {"2"}, {"4"}}));
  }
}

TEST_F(IdentifierUpkeep, EmptyTablesStartAtOne) {
  Initialise();
  // All four tables are filled in one session, so a counter shared between them would show as an
  // ID above 1.
  for (const TableCase& table : kTables) ASSERT_EQ(DBAddRecord(table.kind, &kEmptyRecord), 1) << table.table;
  DBDllClose();
  for (const TableCase& table : kTables)
    EXPECT_EQ(Identifiers(table.table), (std::vector<RawRow>{{"1"}})) << table.table;
}

TEST_F(IdentifierUpkeep, WriteThatFailsStopsTheWalkAndNextFollowsTheLastIdentifier) {
  // 0 would become 1, which the next row holds already.
  InsertIdentifiers("downloadlog", {0, 1, 5});
  // The first step, 0 to 1, fails and ends the walk, so 5 is not moved down either. The next
  // identifier is the largest plus one, 6, and not the row count plus one, which would be 4.
  Initialise();
  ASSERT_EQ(DBAddRecord(KEEPBOOK_DOWNLOAD_LOG, &kEmptyRecord), 1);
  DBDllClose();
  EXPECT_EQ(Identifiers("downloadlog"), (std::vector<RawRow>{{"0"}, {"1"}, {"5"}, {"6"}}));
}

TEST_F(IdentifierUpkeep, RowsWithoutIdentifierAreNumberedFirst) {
  // SQLite sorts NULL before every number, so the row without an ID takes 1 and the row with 4
  // moves to 2.
  RawDatabase(database_path()).Execute("INSERT INTO addressbook (ID, IpAddress) VALUES (NULL, 'none'), (4, 'four')");
  Initialise();
  DBDllClose();
  EXPECT_EQ(RawDatabase(database_path()).Query("SELECT ID, IpAddress FROM addressbook ORDER BY ID"),
            (std::vector<RawRow>{{"1", "none"}, {"2", "four"}}));
}

}  // namespace
}  // namespace dvr::test
