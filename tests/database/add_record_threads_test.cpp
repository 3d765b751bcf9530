// DBAddRecord from many threads at once: every row is written and every
// identifier is taken once, while a host thread reads through the cursor.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/database/keepbook_test.h"

namespace dvr::test {
namespace {

constexpr int kWriterThreads = 8;
constexpr int kRowsPerThread = 50;

using AddRecordThreads = KeepbookTest;

TEST_F(AddRecordThreads, ConcurrentWritersGetDistinctIdentifiersAndLoseNoRow) {
  Initialise();
  // Each call adds its return value, 1 for a stored row, so a total of 8 * 50 = 400 means that no
  // call failed.
  std::atomic<int> written{0};
  std::atomic<bool> writing{true};
  std::vector<std::thread> writers;
  for (int thread = 0; thread < kWriterThreads; ++thread) {
    // The loop variable is captured by value because it changes while the threads run; the counter
    // is shared by reference and outlives them through the joins.
    writers.emplace_back([thread, &written] {
      const std::string address = "10.0.0." + std::to_string(thread);
      for (int row = 0; row < kRowsPerThread; ++row) written += DBAddRecord(KEEPBOOK_LOG_LOGIN, address.c_str());
    });
  }
  std::thread reader([&writing] {
    // The rows read are not checked, as their number grows meanwhile. The loop is there to keep
    // the cursor busy during the writes.
    while (writing) {
      const int rows = DBOpenTable("SELECT ID FROM log");
      for (int row = 0; row < rows; ++row) {
        int id = 0;
        DBGetIntItem("ID", &id);
        DBMoveNext();
      }
      DBCloseTable();
    }
  });
  // The flag is cleared only after the last writer has ended, so the reader competes with them
  // throughout.
  for (std::thread& writer : writers) writer.join();
  writing = false;
  reader.join();

  constexpr int kRows = kWriterThreads * kRowsPerThread;
  EXPECT_EQ(written, kRows);
  const std::vector<RawRow> rows = RawDatabase(database_path()).Query("SELECT ID FROM log");
  // Duplicates collapse in a set, so 400 entries from 400 rows prove the identifiers distinct.
  std::set<std::string> identifiers;
  for (const RawRow& row : rows) identifiers.insert(row[0].value_or(""));
  EXPECT_EQ(rows.size(), static_cast<std::size_t>(kRows));
  EXPECT_EQ(identifiers.size(), static_cast<std::size_t>(kRows));
  ASSERT_EQ(DBAddRecord(KEEPBOOK_LOG_LOGIN, "10.0.0.99"), 1);
  EXPECT_EQ(RawDatabase(database_path()).QueryValue("SELECT max(ID) FROM log"), std::to_string(kRows + 1));
}

}  // namespace
}  // namespace dvr::test
