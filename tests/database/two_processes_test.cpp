// Two processes writing one database, each with its own DBDllInitial and so
// its own identifier counters: their rows interleave, yet every row of both
// is stored under an identifier of its own, and the next start finds the
// identifiers running 1..N.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "tests/database/keepbook_test.h"
#include "tests/database/system/keepbook_records.h"
#include "tests/database/system/sql_client.h"

namespace dvr::test {
namespace {

// Rows each writer adds in strict turns with the other (log rows), then as
// fast as it can while the other does the same (download-log rows).
constexpr int kTurnRows = 40;
constexpr int kFreeRows = 150;
constexpr std::array<const char*, 2> kWriters = {"first", "second"};

std::string RowText(const char* writer, int row) { return std::string(writer) + "-" + std::to_string(row); }

// A pipe whose ends are closed with it.
struct Pipe {
  Pipe() { EXPECT_EQ(pipe(ends.data()), 0); }
  ~Pipe() {
    for (const int end : ends) close(end);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  bool Signal() const { return write(ends[1], "t", 1) == 1; }
  bool Wait() const {
    char token = 0;
    return read(ends[0], &token, 1) == 1;
  }
  std::array<int, 2> ends{-1, -1};
};

// The body of one writer process: its rows written in turns (waiting on
// own_turn, then handing the turn to other_turn), then freely. Its exit
// status: the number of rows DBAddRecord did not write, at most 100; 101 when
// a pipe broke.
[[noreturn]] void RunWriter(const DatabasePlacement& placement, const char* writer, const Pipe& ready,
                            const Pipe& own_turn, const Pipe& other_turn) {
  constexpr int kPipeBroke = 101;
  constexpr int kMostCounted = 100;
  DBDllInitial(placement.folder.c_str(), placement.database.c_str());
  int failed = 0;
  bool pipes_ok = ready.Signal();
  for (int row = 0; row < kTurnRows && pipes_ok; ++row) {
    pipes_ok = own_turn.Wait();
    failed += DBAddRecord(KEEPBOOK_LOG_LOGIN, RowText(writer, row).c_str()) == 1 ? 0 : 1;
    pipes_ok = pipes_ok && other_turn.Signal();
  }
  for (int row = 0; row < kFreeRows && pipes_ok; ++row) {
    const KeepbookDownloadLog record = DownloadLogRecord("10.0.0.9", RowText(writer, row));
    failed += DBAddRecord(KEEPBOOK_DOWNLOAD_LOG, &record) == 1 ? 0 : 1;
  }
  DBDllClose();
  _exit(pipes_ok ? std::min(failed, kMostCounted) : kPipeBroke);
}

class TwoProcesses : public KeepbookTest {
 protected:
  // Runs both writers to their end; their exit statuses.
  std::vector<int> RunWriters() {
    const Pipe ready;
    const std::array<Pipe, 2> turns;
    std::vector<pid_t> children;
    for (std::size_t index = 0; index < kWriters.size(); ++index) {
      const pid_t child = fork();
      if (child == 0) {
        RunWriter(placement_, kWriters[index], ready, turns[index], turns[1 - index]);
      }
      EXPECT_GT(child, 0);
      if (child > 0) children.push_back(child);
    }
    // Both have read the file's identifiers before either writes.
    for (std::size_t started = 0; started < children.size(); ++started) EXPECT_TRUE(ready.Wait());
    EXPECT_TRUE(turns[0].Signal());
    std::vector<int> statuses;
    for (const pid_t child : children) {
      int status = 0;
      EXPECT_EQ(waitpid(child, &status, 0), child);
      statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    return statuses;
  }
};

std::set<std::string> ExpectedTexts(int rows) {
  std::set<std::string> texts;
  for (const char* writer : kWriters) {
    for (int row = 0; row < rows; ++row) texts.insert(RowText(writer, row));
  }
  return texts;
}

// The table's rows as the file holds them: their texts in column, and
// whether their identifiers are distinct.
struct StoredRows {
  std::set<std::string> texts;
  std::size_t rows = 0;
  std::size_t distinct_ids = 0;
};

StoredRows ReadStored(const std::string& database, const std::string& table, const std::string& column) {
  RawDatabase raw(database);
  StoredRows stored;
  std::set<std::string> ids;
  for (const RawRow& row : raw.Query("SELECT ID, " + column + " FROM " + table)) {
    ++stored.rows;
    if (row[0]) ids.insert(*row[0]);
    if (row[1]) stored.texts.insert(*row[1]);
  }
  stored.distinct_ids = ids.size();
  return stored;
}

TEST_F(TwoProcesses, InterleavedWritesKeepEveryRowUnderItsOwnIdentifier) {
  EXPECT_EQ(RunWriters(), std::vector<int>(kWriters.size(), 0)) << "a writer's rows were not written";

  const StoredRows log = ReadStored(database_path(), "log", "IP");
  EXPECT_EQ(log.rows, 2u * kTurnRows);
  EXPECT_EQ(log.distinct_ids, log.rows);
  EXPECT_EQ(log.texts, ExpectedTexts(kTurnRows));
  const StoredRows downloads = ReadStored(database_path(), "downloadlog", "FileUrl");
  EXPECT_EQ(downloads.rows, 2u * kFreeRows);
  EXPECT_EQ(downloads.distinct_ids, downloads.rows);
  EXPECT_EQ(downloads.texts, ExpectedTexts(kFreeRows));

  if (!SqlcipherProgram().empty()) {
    // The same seen by a reader that shares no code with the library.
    const ProgramResult counts = RunSqlcipher(database_path(), DefaultPassword(),
                                              "SELECT count(*), count(DISTINCT ID) FROM log;"
                                              "SELECT count(*), count(DISTINCT ID) FROM downloadlog;");
    EXPECT_EQ(SplitLines(counts.output), (std::vector<std::string>{"80|80", "300|300"})) << counts.output;
  }

  // The next start: identifiers 1..N in every table, and the next row N + 1.
  Initialise();
  EXPECT_EQ(DBAddRecord(KEEPBOOK_LOG_LOGIN, "next-start"), 1);
  const KeepbookDownloadLog record = DownloadLogRecord("10.0.0.9", "next-start");
  EXPECT_EQ(DBAddRecord(KEEPBOOK_DOWNLOAD_LOG, &record), 1);
  RawDatabase raw(database_path());
  for (const auto& [table, rows] : {std::pair{"log", 2 * kTurnRows}, std::pair{"downloadlog", 2 * kFreeRows}}) {
    SCOPED_TRACE(table);
    const std::vector<RawRow> ids = raw.Query(std::string("SELECT ID FROM ") + table + " ORDER BY ID");
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(rows + 1));
    for (std::size_t index = 0; index < ids.size(); ++index) EXPECT_EQ(ids[index][0], std::to_string(index + 1));
    EXPECT_EQ(raw.QueryValue(std::string("SELECT ID FROM ") + table + " WHERE rowid = (SELECT max(rowid) FROM " +
                             table + ")"),
              std::to_string(rows + 1));
  }
}

}  // namespace
}  // namespace dvr::test
