// A host process that has loaded a plain libsqlite3 before the library
// (RTLD_GLOBAL) must not get its database written in the clear: either the
// library still uses SQLCipher and the file stays encrypted, or it refuses to
// open. The test runs the host in a process of its own and shows which holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tests/database/system/child_process.h"
#include "tests/database/system/keepbook_system_test.h"
#include "tests/database/system/sql_client.h"

namespace dvr::test {
namespace {

constexpr const char kWriterProgram[] = KEEPBOOK_WRITER_PATH;
constexpr const char kPlainSqliteHeader[] = "SQLite format 3";

using PreloadedPlainSqlite = KeepbookSystemTest;

TEST_F(PreloadedPlainSqlite, DatabaseStaysEncryptedOrTheLibraryRefuses) {
  if (SqlcipherProgram().empty() || Sqlite3Program().empty()) {
    GTEST_SKIP() << "the sqlcipher and sqlite3 programs are needed (Debian packages sqlcipher and sqlite3)";
  }
  const std::string before = ReadFile(placement_.database);

  const ProgramResult host =
      RunProgram({kWriterProgram, KeepbookLibraryPath(), "preloaded", placement_.folder, placement_.database}, "");
  ASSERT_EQ(host.status, 0) << host.output;
  const std::vector<std::string> lines = SplitLines(host.output);
  ASSERT_EQ(lines.size(), 2u) << host.output;
  const bool added = lines[0] == "added 1";
  const bool refused = lines[0] == "added 0" && lines[1] == "rows -1";
  ASSERT_TRUE(added || refused) << "neither written nor refused: " << host.output;

  // Whichever holds, no file of the folder is in SQLite's plain format and the
  // plain sqlite3 program cannot read the database.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.path())) {
    if (entry.is_regular_file()) {
      EXPECT_NE(ReadFile(entry.path().string()).rfind(kPlainSqliteHeader, 0), 0u) << entry.path();
    }
  }
  const ProgramResult plain = RunSqlite3(placement_.database, "SELECT * FROM log;");
  EXPECT_NE(plain.status, 0) << plain.output;
  EXPECT_EQ(plain.output.find("preloaded-row"), std::string::npos) << plain.output;

  if (refused) {
    std::cout << "With a plain libsqlite3 loaded first, the library refused to open the database\n";
    EXPECT_EQ(ReadFile(placement_.database), before) << "a refused database was changed";
    return;
  }
  std::cout << "With a plain libsqlite3 loaded first, the library still wrote through SQLCipher\n";
  EXPECT_EQ(lines[1], "rows 1");
  const ProgramResult encrypted = RunSqlcipher(placement_.database, DefaultPassword(), "SELECT Event, IP FROM log;");
  EXPECT_EQ(SplitLines(encrypted.output), std::vector<std::string>{"Login|preloaded-row"});
}

}  // namespace
}  // namespace dvr::test
