// The lifecycle: the three states, the failure result of every export in
// the two states without a database, the second DBDllInitial, DBDllClose
// without or after DBDllInitial, the password setting and the version read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "tests/database/holder_process.h"
#include "tests/database/keepbook_test.h"
#include "tests/support/scoped_environment.h"

namespace dvr::test {
namespace {

constexpr const char kPasswordVariable[] = "KEEPBOOK_DB_PASSWORD";
constexpr const char kOtherPassword[] = "another password";
constexpr std::size_t kCorruptFileSize = 8192;
// Output arguments are filled with this value before a call that must fail, so that any write to
// them shows.
constexpr char kUntouched = 'U';
// The value, 48879, fits both the 16-bit wYear and an int, so one marker serves both kinds of
// output.
constexpr uint16_t kUntouchedNumber = 0xBEEF;

enum class Condition { kNotInitialised, kMissingFile, kWrongPassword, kCorruptFile };

struct ConditionCase {
  const char* name;
  Condition condition;
};

constexpr std::array<ConditionCase, 4> kConditions = {{
    {"NotInitialised", Condition::kNotInitialised},
    {"MissingFile", Condition::kMissingFile},
    {"WrongPassword", Condition::kWrongPassword},
    {"CorruptFile", Condition::kCorruptFile},
}};

class WithoutDatabase : public KeepbookTest, public ::testing::WithParamInterface<ConditionCase> {
 protected:
  // Brings the library into the state of the case and records the file's bytes for the later
  // comparison. Call it once, before any export.
  void Prepare() {
    // The not-initialised case returns early and keeps this snapshot; the others take a new one
    // after changing the file.
    before_ = ReadFile(database_path());
    switch (GetParam().condition) {
      case Condition::kNotInitialised:
        return;
      case Condition::kMissingFile:
        unlink(database_path().c_str());
        break;
      case Condition::kWrongPassword:
        // A valid database under a password the library is not given, so only the key is wrong.
        MakeDatabase(database_path(), 4, kOtherPassword);
        break;
      case Condition::kCorruptFile:
        // The file is not empty, which keeps this case apart from the zero-byte file tested
        // further down.
        WriteFile(database_path(), std::string(kCorruptFileSize, '\x5A'));
        break;
    }
    before_ = ReadFile(database_path());
    Initialise();
  }
  // True also where opening failed: DBDllInitial has run, and the library counts as initialised
  // without a database.
  bool initialised() const { return GetParam().condition != Condition::kNotInitialised; }

  std::string before_;
};

TEST_P(WithoutDatabase, EveryExportGivesItsFailureResultAndTouchesNoFile) {
  Prepare();
  const LoginParams login{};
  const KeepbookRecordTime record_time{};
  EXPECT_EQ(DBAddRecord(KEEPBOOK_LOG_LOGIN, "10.0.0.5"), 0);
  EXPECT_EQ(DBAddRecord(KEEPBOOK_ADDRESS_BOOK, &login), 0);
  EXPECT_EQ(DBExecuteSQL("DELETE FROM log"), 0);
  // The exception among the exports: it returns 1 once DBDllInitial has run, even with no database
  // open, and 0 only before that.
  EXPECT_EQ(DBDeleteAllRecords("log"), initialised() ? 1 : 0);
  EXPECT_EQ(DBOpenTable("SELECT 1 AS one"), -1);
  EXPECT_EQ(DBMoveNext(), 0);

  std::array<char, kTextBuffer> text{};
  text.fill(kUntouched);
  EXPECT_EQ(DBGetStrItem("one", text.data()), 0);
  EXPECT_EQ(text[0], kUntouched);
  int number = kUntouchedNumber;
  EXPECT_EQ(DBGetIntItem("one", &number), 0);
  EXPECT_EQ(number, kUntouchedNumber);
  SYSTEMTIME time{};
  time.wYear = kUntouchedNumber;
  EXPECT_EQ(DBGetTimeItem("one", &time), 0);
  EXPECT_EQ(time.wYear, kUntouchedNumber);
  unsigned char flag = kUntouched;
  EXPECT_EQ(DBGetBoolItem("one", &flag), 0);
  EXPECT_EQ(flag, kUntouched);
  DBCloseTable();
  EXPECT_EQ(DBAppendRecord("recordtime", &record_time), 0);
  EXPECT_EQ(DBGetPlayPos("cam1", &time), 0);
  EXPECT_EQ(time.wYear, kUntouchedNumber);
  // No result is checked here, so the file comparison below is what shows that nothing was stored.
  DBSetPlayPos("cam1", MakeTime(2024, 1, 2, 3, 4, 5));

  EXPECT_EQ(ReadFile(database_path()), before_) << "the database file changed";
  if (GetParam().condition == Condition::kMissingFile) {
    // Checked on its own, because comparing contents need not tell an absent file from an empty
    // one.
    EXPECT_NE(access(database_path().c_str(), F_OK), 0) << "the library created the database file";
  }
  EXPECT_NE(access(scratch_path().c_str(), F_OK), 0) << "a scratch file remains";
}

TEST_P(WithoutDatabase, OnlyCloseThenInitialiseRetries) {
  Prepare();
  // A good database now lies at the path, so the only thing that can still keep it from opening is
  // the state the library is in.
  MakeDatabase(database_path());
  Initialise();
  // In the not-initialised case this was the first DBDllInitial, so it opens the file and the
  // query gives 1. In the other three it was the second and is ignored, which gives -1.
  EXPECT_EQ(DBOpenTable("SELECT 1 AS one"), initialised() ? -1 : 1) << "a second DBDllInitial must change nothing";
  // The close resets the library, so the next DBDllInitial tries to open the file again.
  DBDllClose();
  Initialise();
  EXPECT_EQ(DBOpenTable("SELECT 1 AS one"), 1);
}

INSTANTIATE_TEST_SUITE_P(States, WithoutDatabase, ::testing::ValuesIn(kConditions),
                         [](const ::testing::TestParamInfo<ConditionCase>& info) { return info.param.name; });

// Database arguments that name no existing, non-empty regular file by a
// plain path: the library stays initialised but not open, and creates and
// changes nothing.
enum class Named { kEmpty, kNull, kMemory, kUri, kUriCreating, kZeroByteFile, kFolder };

struct NamingCase {
  const char* name;
  Named named;
};

constexpr std::array<NamingCase, 7> kNamings = {{
    {"EmptyText", Named::kEmpty},
    {"NullPointer", Named::kNull},
    {"InMemoryName", Named::kMemory},
    {"FileUri", Named::kUri},
    {"FileUriThatMayCreate", Named::kUriCreating},
    {"ZeroByteFile", Named::kZeroByteFile},
    {"Folder", Named::kFolder},
}};

void PrintTo(const NamingCase& naming, std::ostream* out) { *out << naming.name; }

class DatabaseArgument : public KeepbookTest, public ::testing::WithParamInterface<NamingCase> {
 protected:
  // The database argument of the case; prepares what it names.
  std::string Argument() {
    switch (GetParam().named) {
      case Named::kEmpty:
      case Named::kNull:
        // Both cases give an empty text here; the test itself replaces it with a null pointer for
        // kNull.
        return "";
      case Named::kMemory:
        return ":memory:";
      case Named::kUri:
        // The URI names a good database, so a refusal can only come from the form of the name.
        return "file:" + database_path();
      case Named::kUriCreating:
        // In an SQLite URI, mode=rwc allows the file to be created, so a library that passed the
        // name on would leave Created.mdb behind.
        return "file:" + folder_.File("Created.mdb") + "?mode=rwc";
      case Named::kZeroByteFile:
        WriteFile(database_path(), "");
        return database_path();
      case Named::kFolder:
        return folder_.path();
    }
    return "";
  }
};

TEST_P(DatabaseArgument, LeavesTheLibraryInitialisedButNotOpen) {
  // Argument must run before the snapshot below, since the zero-byte case empties the database
  // file. The string also has to outlive the pointer taken from it.
  const std::string argument = Argument();
  const std::string database_before = ReadFile(database_path());
  const char* database = GetParam().named == Named::kNull ? nullptr : argument.c_str();
  DBDllInitial(placement_.folder.c_str(), database);

  EXPECT_EQ(DBOpenTable("SELECT 1 AS one"), -1);
  EXPECT_EQ(DBAddRecord(KEEPBOOK_LOG_LOGIN, "10.0.0.5"), 0);
  // An in-memory database opened by mistake would accept this statement and return 1, without
  // leaving a trace on disk.
  EXPECT_EQ(DBExecuteSQL("CREATE TABLE created (a INTEGER)"), 0);
  EXPECT_EQ(DBDeleteAllRecords("log"), 1);
  DBDllClose();
  // Comparing inside EXPECT_TRUE keeps a failure from printing the whole binary file, as EXPECT_EQ
  // would.
  EXPECT_TRUE(ReadFile(database_path()) == database_before) << "the database file changed";
  EXPECT_NE(access(folder_.File("Created.mdb").c_str(), F_OK), 0) << "a file was created";
  EXPECT_NE(access(scratch_path().c_str(), F_OK), 0) << "a scratch file remains";
  // A library that took ":memory:" for a plain relative path would create a file of that name in
  // the working folder.
  EXPECT_NE(access(":memory:", F_OK), 0) << "a file was created in the current folder";

  // The same library opens a proper database afterwards.
  if (GetParam().named == Named::kZeroByteFile) MakeDatabase(database_path());
  // The close above makes this a first DBDllInitial again; without it the call would change
  // nothing.
  Initialise();
  EXPECT_EQ(DBOpenTable("SELECT 1 AS one"), 1);
}

INSTANTIATE_TEST_SUITE_P(Namings, DatabaseArgument, ::testing::ValuesIn(kNamings),
                         [](const ::testing::TestParamInfo<NamingCase>& info) { return info.param.name; });

using Lifecycle = KeepbookTest;

TEST_F(Lifecycle, SecondInitialiseKeepsTheFirstDatabaseEvenNamingAnother) {
  Initialise();
  TemporaryFolder other;
  const std::string other_database = other.File("Other.mdb");
  MakeDatabase(other_database, 3);
  DBDllInitial((other.path() + "/").c_str(), other_database.c_str());
  // Both databases have a dbversion table, so this only shows that one is open. The row added next
  // tells which.
  ASSERT_EQ(DBOpenTable("SELECT * FROM dbversion"), 1);
  ASSERT_EQ(DBAddRecord(KEEPBOOK_LOG_LOGIN, "10.0.0.5"), 1);
  // Read through a separate connection while the library is still open, so the row must already be
  // committed.
  EXPECT_EQ(RawDatabase(database_path()).QueryValue("SELECT count(*) FROM log"), "1");
  EXPECT_EQ(RawDatabase(other_database).QueryValue("SELECT count(*) FROM log"), "0");
}

TEST_F(Lifecycle, WritesGoToTheWriteAheadLogAndCloseLeavesThemInTheFileAlone) {
  Initialise();
  for (const char* address : {"10.0.0.1", "10.0.0.2", "10.0.0.3"}) ASSERT_EQ(DBAddRecord(KEEPBOOK_LOG_LOGIN, address), 1);
  // WAL mode is stored in the database file, so a second connection reports the mode the library
  // set.
  EXPECT_EQ(RawDatabase(database_path()).QueryValue("PRAGMA journal_mode"), "wal");
  EXPECT_TRUE(std::filesystem::exists(database_path() + "-wal"));
  DBDllClose();
  for (const char* suffix : {"-wal", "-shm"}) {
    EXPECT_FALSE(std::filesystem::exists(database_path() + suffix)) << suffix << " left beside the database";
  }
  // The file alone, without anything that lay beside it, holds every row.
  const std::string alone = folder_.File("Alone.mdb");
  // Only the main file is copied, so rows still waiting in a log would be missing from the count.
  std::filesystem::copy_file(database_path(), alone);
  EXPECT_EQ(RawDatabase(alone).QueryValue("SELECT group_concat(IP) FROM log"), "10.0.0.1,10.0.0.2,10.0.0.3");
}

TEST_F(Lifecycle, CloseCopiesTheLogIntoTheFileWhileAnotherProcessHoldsItOpen) {
  Initialise();
  for (const char* address : {"10.0.0.1", "10.0.0.2", "10.0.0.3"}) ASSERT_EQ(DBAddRecord(KEEPBOOK_LOG_LOGIN, address), 1);
  // Another process with the file open across the close (an idle
  // connection in the log's mode keeps a shared lock): SQLite itself copies
  // the log into the file only when the last connection closes, so here
  // only the library's own checkpoint empties it.
  HolderProcess other([this] {
    // Open until the holder ends.
    auto* held = new RawDatabase(database_path());
    // The query makes the connection really read the file, and 3 proves that it sees the rows in
    // the log. The object is never deleted, so the connection stays open until the child ends.
    return held->QueryValue("SELECT count(*) FROM log") == "3";
  });
  ASSERT_TRUE(other.Holds()) << "the other process cannot read the database";
  // The log must hold something before the close, or the zero size afterwards would prove nothing.
  ASSERT_GT(std::filesystem::file_size(database_path() + "-wal"), 0u);
  DBDllClose();
  std::error_code error;
  // If the log were gone, this overload would return the largest uintmax_t and set error, so a
  // missing log does not pass for an empty one.
  EXPECT_EQ(std::filesystem::file_size(database_path() + "-wal", error), 0u) << "the log was not copied into the file";
  EXPECT_FALSE(error) << "the log went away although another process holds the file: " << error.message();
  other.Release();
  const std::string alone = folder_.File("Alone.mdb");
  std::filesystem::copy_file(database_path(), alone);
  EXPECT_EQ(RawDatabase(alone).QueryValue("SELECT group_concat(IP) FROM log"), "10.0.0.1,10.0.0.2,10.0.0.3");
}

TEST_F(Lifecycle, CloseWithoutInitialiseAndCloseTwiceDoNothing) {
  // A close before any DBDllInitial must be harmless and must not count as initialising: the first
  // DBDllInitial below still opens the database.
  DBDllClose();
  EXPECT_EQ(DBOpenTable("SELECT 1 AS one"), -1);
  Initialise();
  ASSERT_EQ(DBOpenTable("SELECT 1 AS one"), 1);
  DBDllClose();
  DBDllClose();
  EXPECT_EQ(DBOpenTable("SELECT 1 AS one"), -1);
  EXPECT_EQ(DBAddRecord(KEEPBOOK_LOG_LOGIN, "10.0.0.5"), 0);
}

TEST_F(Lifecycle, InitialiseLeavesTheCursorClosed) {
  Initialise();
  int number = kUntouchedNumber;
  // A database is open here, so these failures come from the closed cursor and not from a missing
  // connection.
  EXPECT_EQ(DBMoveNext(), 0);
  EXPECT_EQ(DBGetIntItem("version", &number), 0);
  EXPECT_EQ(number, kUntouchedNumber);
}

TEST_F(Lifecycle, PasswordSettingKeysTheDatabase) {
  MakeDatabase(database_path(), 4, kOtherPassword);
  {
    const ScopedEnvironment password(kPasswordVariable, kOtherPassword);
    Initialise();
    EXPECT_EQ(DBOpenTable("SELECT * FROM dbversion"), 1);
    // Closed while the setting is still in place. Left open, the DBDllInitial below would be
    // ignored and the first connection would answer.
    DBDllClose();
  }
  // A null value removes the variable, which leaves the library with the password it was built
  // with.
  const ScopedEnvironment unset(kPasswordVariable, nullptr);
  Initialise();
  EXPECT_EQ(DBOpenTable("SELECT * FROM dbversion"), -1) << "the build's default must not open it";
}

TEST_F(Lifecycle, EmptyPasswordSettingCountsAsUnset) {
  // The fixture's database uses the default password, so it opens only if the empty setting is
  // passed over and not used as a key.
  const ScopedEnvironment empty(kPasswordVariable, "");
  Initialise();
  EXPECT_EQ(DBOpenTable("SELECT * FROM dbversion"), 1) << "opened with the build's default";
}

// The version read shows in the playback positions, which exist from 4 on.
TEST_F(Lifecycle, VersionIsReadFromDbversion) {
  struct VersionCase {
    const char* setup;
    bool positions_kept;
  };
  // A missing row and a missing table act like a version below 4: the position is not kept, and
  // DBGetPlayPos returns 0.
  constexpr std::array<VersionCase, 4> kCases = {{
      {"UPDATE dbversion SET version = 4", true},
      {"UPDATE dbversion SET version = 3", false},
      {"DELETE FROM dbversion", false},
      {"DROP TABLE dbversion", false},
  }};
  for (const VersionCase& version : kCases) {
    SCOPED_TRACE(version.setup);
    MakeDatabase(database_path());
    // The temporary connection closes at the end of this statement, so the change is in the file
    // before the library opens it.
    ASSERT_TRUE(RawDatabase(database_path()).Execute(version.setup));
    Initialise();
    DBSetPlayPos("cam1", MakeTime(2024, 5, 6, 7, 8, 9));
    SYSTEMTIME position{};
    EXPECT_EQ(DBGetPlayPos("cam1", &position), version.positions_kept ? 1 : 0);
    // Each case needs its own close, because the next DBDllInitial would otherwise be ignored and
    // the version of the case before would stay in use.
    DBDllClose();
  }
}

}  // namespace
}  // namespace dvr::test
