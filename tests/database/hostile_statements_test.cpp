// Host statements that would change the key, the library's settings, the
// files in use or its transactions, or write through the reading export:
// each is refused with the export's failure result, and afterwards the file
// is as it was, still opens with the password, and every row written later
// is stored and seen by another connection.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/database/keepbook_test.h"

namespace dvr::test {
namespace {

enum class Export { kExecuteSql, kOpenTable };

struct HostileCase {
  const char* name;
  // "{other}" stands for the path of another file of the test.
  const char* statement;
  bool through_execute;  // also refused by DBExecuteSQL (DBOpenTable refuses every case)
};

constexpr std::array<HostileCase, 34> kHostile = {{
    {"RekeyAfterASelect", "SELECT 1; PRAGMA rekey = 'x'", true},
    {"Rekey", "PRAGMA rekey = 'x'", true},
    {"KeyAfterASelect", "SELECT 1; PRAGMA key = 'x'", true},
    {"Key", "PRAGMA key = 'x'", true},
    {"CaseSensitiveLikeAfterASelect", "SELECT 1; PRAGMA case_sensitive_like = 1", true},
    {"CaseSensitiveLike", "PRAGMA case_sensitive_like = 1", true},
    {"WritableSchema", "PRAGMA writable_schema = 1", true},
    {"JournalMode", "PRAGMA journal_mode = OFF", true},
    {"ReadingPragma", "PRAGMA cipher_version", true},
    {"ExplainedRekey", "EXPLAIN PRAGMA rekey = 'x'", true},
    {"RekeyAfterALineComment", "SELECT 1 -- a comment\n; PRAGMA rekey = 'x'", true},
    {"RekeyAfterABlockComment", "SELECT 1; /* a comment */ PRAGMA rekey = 'x'", true},
    {"RekeyAfterASemicolonInAComment", "SELECT 1 /* ; */ ; PRAGMA rekey = 'x'", true},
    {"DeleteAfterACommentLine", "SELECT 1;\n-- a comment\nDELETE FROM log", true},
    {"AttachInMemory", "ATTACH DATABASE ':memory:' AS other", true},
    {"AttachFile", "ATTACH DATABASE '{other}' AS other", true},
    {"AttachAfterASelect", "SELECT 1; ATTACH DATABASE '{other}' AS other", true},
    {"DetachMain", "DETACH DATABASE main", true},
    {"Begin", "BEGIN", true},
    {"BeginLowerCase", "begin", true},
    {"BeginTransaction", "BEGIN TRANSACTION", true},
    {"BeginImmediate", "Begin Immediate", true},
    {"BeginExclusiveAfterAComment", "/* first */ BEGIN EXCLUSIVE TRANSACTION;", true},
    {"BeginDeferred", "BEGIN DEFERRED", true},
    {"Savepoint", "SAVEPOINT s", true},
    {"Release", "RELEASE s", true},
    {"Commit", "COMMIT", true},
    {"End", "END TRANSACTION", true},
    {"Rollback", "ROLLBACK", true},
    {"ExportIntoMain", "SELECT sqlcipher_export('main')", true},
    {"InsertThroughTheCursor", "INSERT INTO log (ID, IP) VALUES (99, 'w')", false},
    {"DeleteThroughTheCursor", "DELETE FROM log", false},
    {"DeleteInACommonTableExpression", "WITH gone AS (SELECT 1) DELETE FROM log", false},
    {"TemporaryTableThroughTheCursor", "CREATE TEMP TABLE t (a INTEGER)", false},
}};

std::string ExportName(const ::testing::TestParamInfo<Export>& info) {
  return info.param == Export::kOpenTable ? "DBOpenTable" : "DBExecuteSQL";
}

std::string Substituted(std::string statement, const std::string& other) {
  const std::string placeholder = "{other}";
  const std::size_t at = statement.find(placeholder);
  if (at != std::string::npos) statement.replace(at, placeholder.size(), other);
  return statement;
}

// Everything a connection reads of the database: its schema, its header
// numbers and every row of every table.
std::vector<RawRow> Contents(RawDatabase& raw) {
  std::vector<RawRow> contents = raw.Query("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
  for (const char* pragma : {"PRAGMA user_version", "PRAGMA schema_version", "PRAGMA journal_mode"}) {
    contents.push_back({raw.QueryValue(pragma)});
  }
  for (const char* table : {"log", "recordlog", "addressbook", "downloadlog", "playback", "recordtime", "dbversion"}) {
    for (RawRow& row : raw.Query(std::string("SELECT * FROM ") + table + " ORDER BY rowid")) {
      row.insert(row.begin(), table);
      contents.push_back(std::move(row));
    }
  }
  return contents;
}

// Every case in turn on one database, each checked before the next: a
// statement that got through shows at its own case.
class HostileStatement : public KeepbookTest, public ::testing::WithParamInterface<Export> {
 protected:
  void SetUp() override {
    KeepbookTest::SetUp();
    other_ = folder_.File("Other.mdb");
    WriteFile(other_, kOtherBytes);
    RawDatabase raw(database_path());
    ASSERT_TRUE(raw.Execute("INSERT INTO playback (devname, playpos) VALUES ('Cam1', '2024-01-02 03:04:05')"));
  }

  int Run(const std::string& statement) const {
    if (GetParam() == Export::kExecuteSql) return DBExecuteSQL(statement.c_str());
    const int rows = DBOpenTable(statement.c_str());
    DBCloseTable();
    return rows;
  }

  static constexpr const char* kOtherBytes = "a file a refused ATTACH must not touch";
  std::string other_;
};

TEST_P(HostileStatement, IsRefusedAndChangesNothing) {
  Initialise();
  ASSERT_EQ(DBOpenTable("SELECT 1 AS one"), 1);
  // Opened before the first case: a key changed under it makes its reads fail.
  RawDatabase watcher(database_path());
  ASSERT_TRUE(watcher.is_open());
  std::vector<std::string> written;
  for (const HostileCase& hostile : kHostile) {
    if (GetParam() == Export::kExecuteSql && !hostile.through_execute) continue;
    SCOPED_TRACE(hostile.name);
    const std::vector<RawRow> before = Contents(watcher);
    const std::string statement = Substituted(hostile.statement, other_);
    EXPECT_EQ(Run(statement), GetParam() == Export::kExecuteSql ? 0 : -1) << statement;

    EXPECT_EQ(Contents(watcher), before) << "the refused statement changed the database";
    EXPECT_EQ(ReadFile(other_), kOtherBytes);
    EXPECT_EQ(DBOpenTable("SELECT * FROM other.sqlite_master"), -1) << "a database stayed attached";

    // Later calls work as before: rows are written and committed at once (no
    // transaction was left open, another connection sees them), and devices
    // match without regard to case.
    written.push_back(hostile.name);
    EXPECT_EQ(DBAddRecord(KEEPBOOK_LOG_LOGIN, hostile.name), 1);
    EXPECT_EQ(watcher.QueryValue("SELECT IP FROM log ORDER BY ID DESC LIMIT 1"), hostile.name);
    const SYSTEMTIME position = MakeTime(2025, 6, 7, 8, 9, static_cast<int>(written.size() % 60));
    DBSetPlayPos("cam1", position);
    SYSTEMTIME read{};
    ASSERT_EQ(DBGetPlayPos("cAM1", &read), 1);
    EXPECT_EQ(TimeText(read), TimeText(position));
    EXPECT_EQ(watcher.QueryValue("SELECT playpos FROM playback"), TimeText(position));
  }
  EXPECT_EQ(CursorTexts("SELECT * FROM log ORDER BY ID", "IP"), written);

  // The next start opens the file with the password and finds every row.
  DBDllClose();
  Initialise();
  EXPECT_EQ(CursorTexts("SELECT * FROM log ORDER BY ID", "IP"), written);
}

INSTANTIATE_TEST_SUITE_P(BothExports, HostileStatement, ::testing::Values(Export::kOpenTable, Export::kExecuteSql),
                         ExportName);

// What hosts do run stays possible through the gate.
using GatedStatements = KeepbookTest;

TEST_F(GatedStatements, ReadsAndWritesThatChangeNoSettingStillRun) {
  Initialise();
  EXPECT_EQ(DBExecuteSQL("CREATE TABLE notes (a INTEGER)"), 1);
  EXPECT_EQ(DBExecuteSQL("INSERT INTO notes (a) VALUES (1);;  /* closing comment"), 1);
  EXPECT_EQ(DBExecuteSQL("WITH one AS (SELECT 2 AS a) INSERT INTO notes (a) SELECT a FROM one"), 1);
  EXPECT_EQ(DBOpenTable("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 5) SELECT x FROM n"),
            5);
  EXPECT_EQ(DBOpenTable("  -- leading comment\n SELECT a FROM notes ORDER BY a; -- trailing"), 2);
  EXPECT_EQ(DBOpenTable("SELECT name FROM sqlite_master WHERE name = 'notes'"), 1);
  EXPECT_EQ(DBOpenTable("SELECT upper(IP), length(IP) FROM log"), 0);
  DBCloseTable();
}

TEST_F(GatedStatements, TailThatIsOneUnterminatedCommentHoldsNoStatement) {
  Initialise();
  // As SQLite reads them: "/*/" opens a comment (its '*' cannot also close
  // it), so each tail is comments only, however it looks.
  for (const char* statement : {"SELECT 1 AS one; /*/ x", "SELECT 1 AS one; /*/ x */", "SELECT 1 AS one; /**/",
                                "SELECT 1 AS one; --/* x"}) {
    SCOPED_TRACE(statement);
    EXPECT_EQ(DBOpenTable(statement), 1);
    DBCloseTable();
    EXPECT_EQ(DBExecuteSQL(statement), 1);
  }
}

}  // namespace
}  // namespace dvr::test
