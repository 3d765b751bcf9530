// A host process killed while it writes rows: every row that DBAddRecord
// reported written is in the database when it is opened afterwards, and the
// file is sound.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/database/system/child_process.h"
#include "tests/database/system/keepbook_system_test.h"
#include "tests/database/system/sql_client.h"

namespace dvr::test {
namespace {

constexpr const char kWriterProgram[] = KEEPBOOK_WRITER_PATH;
// Each round kills a writer after it reported this many rows; further rows
// it reported before the signal landed are read from the pipe afterwards.
constexpr int kRowsBeforeKill = 150;
constexpr int kRounds = 3;
constexpr int kKilledStatus = 128 + SIGKILL;

using KilledWriter = KeepbookSystemTest;

TEST_F(KilledWriter, EveryReportedRowSurvivesTheKill) {
  std::set<std::string> reported;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string tag = "round" + std::to_string(round);
    ChildProcess writer;
    ASSERT_TRUE(
        writer.Start({kWriterProgram, KeepbookLibraryPath(), "append", placement_.folder, placement_.database, tag}));
    std::string line;
    int rows = 0;
    while (rows < kRowsBeforeKill && writer.ReadLine(&line)) {
      ASSERT_EQ(line, std::to_string(rows)) << "the writer did not report row " << rows;
      reported.insert(tag + "-" + line);
      ++rows;
    }
    ASSERT_EQ(rows, kRowsBeforeKill) << "the writer stopped early";
    writer.Kill();
    while (writer.ReadLine(&line)) {
      ASSERT_EQ(line, std::to_string(rows)) << "the writer did not report row " << rows;
      reported.insert(tag + "-" + line);
      ++rows;
    }
    EXPECT_EQ(writer.Wait(), kKilledStatus) << "the writer ended before it was killed";
  }

  Initialise();
  ASSERT_TRUE(DatabaseIsOpen());
  const std::optional<std::vector<std::string>> rows =
      QueryTexts(keepbook_.exports(), "SELECT * FROM downloadlog ORDER BY ID", "FileUrl");
  ASSERT_TRUE(rows.has_value());
  const std::set<std::string> stored(rows->begin(), rows->end());
  EXPECT_EQ(stored.size(), rows->size()) << "a row was stored twice";
  for (const std::string& row : reported) {
    EXPECT_EQ(stored.count(row), 1u) << "reported row " << row << " is missing";
  }
  // At most the one row of each round that was being written when the kill
  // landed may be there unreported.
  EXPECT_LE(stored.size(), reported.size() + kRounds);
  // The start-up renumbering ran over every row: IDs 1..N.
  const std::optional<std::vector<int>> ids =
      QueryIntegers(keepbook_.exports(), "SELECT * FROM downloadlog ORDER BY ID", "ID");
  ASSERT_TRUE(ids.has_value());
  ASSERT_FALSE(ids->empty());
  EXPECT_EQ(ids->front(), 1);
  EXPECT_EQ(ids->back(), static_cast<int>(ids->size()));
  keepbook_->DBDllClose();

  if (SqlcipherProgram().empty()) {
    GTEST_SKIP() << "the sqlcipher program is needed for the integrity check";
  }
  const ProgramResult integrity = RunSqlcipher(placement_.database, DefaultPassword(), "PRAGMA integrity_check;");
  EXPECT_EQ(SplitLines(integrity.output), std::vector<std::string>{"ok"});
}

}  // namespace
}  // namespace dvr::test
