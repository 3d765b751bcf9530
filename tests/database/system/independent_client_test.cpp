// The database files read by programs that share no code with the library:
// the sqlcipher command-line program opens the shipped database and a
// database the library wrote, with the password only, and sees the rows the
// library wrote; the plain sqlite3 program cannot read either file; no
// address-book password is stored in clear, in the file, its journal or the
// column.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/database/system/keepbook_records.h"
#include "tests/database/system/keepbook_system_test.h"
#include "tests/database/system/sql_client.h"

namespace dvr::test {
namespace {

constexpr const char kShippedDatabase[] = KEEPBOOK_SHIPPED_DATABASE;
// The first 16 bytes of every file in SQLite's own, unencrypted format.
constexpr const char kPlainSqliteHeader[] = "SQLite format 3";
constexpr uint16_t kDevicePort = 8080;
constexpr const char kDeviceAddress[] = "172.31.94.17";
constexpr const char kAddressBookPassword[] = "Zq7-pw'kestrel";
constexpr const char kAddressBookUser[] = "operator";

#define DVR_REQUIRE_CLIENTS()                                                                       \
  if (SqlcipherProgram().empty() || Sqlite3Program().empty()) {                                     \
    GTEST_SKIP() << "the sqlcipher and sqlite3 programs are needed (Debian packages sqlcipher and " \
                    "sqlite3, installed by tools/run_tests)";                                       \
  }

// The table names of the schema, in name order.
const std::vector<std::string> kTables = {"addressbook", "dbversion", "downloadlog", "log",
                                          "playback",    "recordlog", "recordtime"};

// Every regular file under folder whose bytes contain text.
std::vector<std::string> FilesContaining(const std::string& folder, const std::string& text) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && ReadFile(entry.path().string()).find(text) != std::string::npos) {
      found.push_back(entry.path().string());
    }
  }
  return found;
}

void ExpectUnreadableByPlainSqlite(const std::string& database) {
  const ProgramResult plain = RunSqlite3(database, "SELECT name FROM sqlite_master;");
  EXPECT_NE(plain.status, 0) << plain.output;
  EXPECT_EQ(plain.output.find("dbversion"), std::string::npos) << plain.output;
  EXPECT_NE(ReadFile(database).rfind(kPlainSqliteHeader, 0), 0u) << database << " is a plain SQLite file";
}

TEST(ShippedDatabase, OpensInSqlcipherWithThePasswordOnly) {
  DVR_REQUIRE_CLIENTS();
  ASSERT_TRUE(std::filesystem::exists(kShippedDatabase)) << kShippedDatabase << " was not built";

  const ProgramResult tables = RunSqlcipher(kShippedDatabase, DefaultPassword(),
                                            "SELECT name FROM sqlite_master WHERE type = 'table' "
                                            "ORDER BY name;");
  ASSERT_EQ(tables.status, 0) << tables.output;
  EXPECT_EQ(SplitLines(tables.output), kTables);
  const ProgramResult version = RunSqlcipher(kShippedDatabase, DefaultPassword(), "SELECT version FROM dbversion;");
  EXPECT_EQ(SplitLines(version.output), std::vector<std::string>{"4"});

  const ProgramResult wrong_key = RunSqlcipher(kShippedDatabase, DefaultPassword() + "x", "SELECT * FROM dbversion;");
  EXPECT_NE(wrong_key.status, 0) << wrong_key.output;
  ExpectUnreadableByPlainSqlite(kShippedDatabase);
}

class LibraryWrittenDatabase : public KeepbookSystemTest {
 protected:
  void SetUp() override {
    KeepbookSystemTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    Initialise();
    ASSERT_TRUE(DatabaseIsOpen());
    ASSERT_EQ(keepbook_->DBAddRecord(KEEPBOOK_LOG_LOGIN, kDeviceAddress), 1);
    ASSERT_EQ(keepbook_->DBAddRecord(KEEPBOOK_LOG_LOGOUT, "o'brien-dvr"), 1);
    const LoginParams address = AddressBookRecord(kDeviceAddress, kDevicePort, kAddressBookUser, kAddressBookPassword);
    ASSERT_EQ(keepbook_->DBAddRecord(KEEPBOOK_ADDRESS_BOOK, &address), 1);
    const KeepbookDownloadLog download = DownloadLogRecord(kDeviceAddress, folder_.File("clip.kmx"));
    ASSERT_EQ(keepbook_->DBAddRecord(KEEPBOOK_DOWNLOAD_LOG, &download), 1);
  }
};

TEST_F(LibraryWrittenDatabase, SqlcipherSeesTheRowsAndPlainSqliteCannotRead) {
  DVR_REQUIRE_CLIENTS();
  keepbook_->DBDllClose();

  const ProgramResult log =
      RunSqlcipher(placement_.database, DefaultPassword(), "SELECT ID, Event, IP FROM log ORDER BY ID;");
  ASSERT_EQ(log.status, 0) << log.output;
  EXPECT_EQ(SplitLines(log.output),
            (std::vector<std::string>{std::string("1|Login|") + kDeviceAddress, "2|Logout|o'brien-dvr"}));
  const ProgramResult address =
      RunSqlcipher(placement_.database, DefaultPassword(), "SELECT ID, IpAddress, Port, UserName FROM addressbook;");
  EXPECT_EQ(SplitLines(address.output),
            std::vector<std::string>{std::string("1|") + kDeviceAddress + "|8080|" + kAddressBookUser});
  const ProgramResult download = RunSqlcipher(placement_.database, DefaultPassword(),
                                              "SELECT ID, IP, HostName, FileUrl, Reserve, Error FROM downloadlog;");
  EXPECT_EQ(SplitLines(download.output),
            std::vector<std::string>{std::string("1|") + kDeviceAddress + "|system-test-dvr|" +
                                     folder_.File("clip.kmx") + "|0|0"});
  const ProgramResult integrity = RunSqlcipher(placement_.database, DefaultPassword(), "PRAGMA integrity_check;");
  EXPECT_EQ(SplitLines(integrity.output), std::vector<std::string>{"ok"});

  const ProgramResult wrong_key = RunSqlcipher(placement_.database, "quilmo2", "SELECT * FROM log;");
  EXPECT_NE(wrong_key.status, 0) << wrong_key.output;
  ExpectUnreadableByPlainSqlite(placement_.database);
}

TEST_F(LibraryWrittenDatabase, NoPasswordInClearInAnyFileOrInTheColumn) {
  DVR_REQUIRE_CLIENTS();
  // While the database is still open (a journal, if any, is still there) and
  // after it is closed: no file of the folder, nor of the user's settings,
  // holds the password or any other row text in clear.
  const char* settings = std::getenv("XDG_CONFIG_HOME");
  const auto expect_nothing_in_clear = [&] {
    EXPECT_EQ(FilesContaining(folder_.path(), kAddressBookPassword), std::vector<std::string>{});
    EXPECT_EQ(FilesContaining(folder_.path(), kDeviceAddress), std::vector<std::string>{});
    EXPECT_EQ(FilesContaining(folder_.path(), kPlainSqliteHeader), std::vector<std::string>{});
    if (settings != nullptr && std::filesystem::exists(settings)) {
      EXPECT_EQ(FilesContaining(settings, kAddressBookPassword), std::vector<std::string>{});
    }
  };
  {
    SCOPED_TRACE("database open");
    expect_nothing_in_clear();
  }
  keepbook_->DBDllClose();
  {
    SCOPED_TRACE("database closed");
    expect_nothing_in_clear();
  }

  const ProgramResult column =
      RunSqlcipher(placement_.database, DefaultPassword(), "SELECT Password FROM addressbook;");
  ASSERT_EQ(column.status, 0) << column.output;
  const std::vector<std::string> stored = SplitLines(column.output);
  ASSERT_EQ(stored.size(), 1u) << column.output;
  EXPECT_FALSE(stored.front().empty());
  EXPECT_EQ(stored.front().find(kAddressBookPassword), std::string::npos) << stored.front();
  EXPECT_EQ(stored.front().find("kestrel"), std::string::npos) << stored.front();

  // The host still reads it back in clear through the cursor.
  Initialise();
  EXPECT_EQ(QueryTexts(keepbook_.exports(), "SELECT * FROM addressbook", "Password"),
            std::vector<std::string>{kAddressBookPassword});
}

}  // namespace
}  // namespace dvr::test
