// The settings of the library's own connection, read back from it after
// DBDllInitial: the write-ahead log with synchronous NORMAL, so that a
// commit does not wait for the disk, and the number of log pages after
// which a commit copies the log into the file. The library refuses PRAGMA
// from its host, so this test links the library's code whole (with its
// private SQLCipher) and asks the connection in the library's state.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "database/library_state.h"
#include "keepbook.h"
#include "tests/database/system/database_placement.h"
#include "tests/support/temporary_folder.h"

namespace dvr::test {
namespace {

constexpr const char kShippedDatabase[] = KEEPBOOK_SHIPPED_DATABASE;

// The first value "PRAGMA <name>" answers on handle, as text.
std::optional<std::string> PragmaValue(sqlite3* handle, const std::string& name) {
  sqlite3_stmt* statement = nullptr;
  std::optional<std::string> value;
  const std::string text = "PRAGMA " + name;
  if (sqlite3_prepare_v2(handle, text.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr) {
    value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  }
  sqlite3_finalize(statement);
  return value;
}

TEST(LibraryConnection, RunsTheLogWithSynchronousNormalAndItsCheckpointInterval) {
  struct Setting {
    const char* pragma;
    const char* value;
  };
  constexpr std::array<Setting, 3> kSettings = {{
      {"journal_mode", "wal"},
      {"synchronous", "1"},  // NORMAL
      {"wal_autocheckpoint", "10000"},
  }};
  const TemporaryFolder folder;
  const std::optional<DatabasePlacement> placement = PlaceDatabase(folder.path(), "DvrData.mdb");
  ASSERT_TRUE(placement.has_value());
  std::filesystem::copy_file(kShippedDatabase, placement->database);
  DBDllInitial(placement->folder.c_str(), placement->database.c_str());
  const keepbook::LibraryState* state = keepbook::State();
  ASSERT_NE(state, nullptr);
  ASSERT_TRUE(state->connection) << "the database did not open";
  for (const Setting& setting : kSettings) {
    EXPECT_EQ(PragmaValue(state->connection->handle(), setting.pragma), std::optional<std::string>(setting.value))
        << setting.pragma;
  }
  DBDllClose();
}

}  // namespace
}  // namespace dvr::test
