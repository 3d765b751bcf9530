// The compaction pass of DBDllInitial through the scratch file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/database/keepbook_test.h"

namespace dvr::test {
namespace {

constexpr int kFillerRows = 400;
constexpr int kKeptRows = 5;
constexpr const char kStaleScratch[] = "left by an earlier run";

class Compaction : public KeepbookTest {
 protected:
  // Rows that stay, and many that are written and deleted again, so that
  // the file holds free pages a compaction gives back.
  void LeaveFreePages() {
    RawDatabase raw(database_path());
    ASSERT_TRUE(raw.Execute("BEGIN"));
    for (int row = 0; row < kFillerRows; ++row) {
      ASSERT_TRUE(
          raw.Execute("INSERT INTO recordtime (id, IP) VALUES (?, ?)", {std::to_string(row), std::string(1000, 'x')}));
    }
    ASSERT_TRUE(raw.Execute("DELETE FROM recordtime WHERE id >= ?", {std::to_string(kKeptRows)}));
    ASSERT_TRUE(raw.Execute("COMMIT"));
  }
  std::uintmax_t DatabaseSize() const { return std::filesystem::file_size(database_path()); }
};

TEST_F(Compaction, ReplacesTheDatabaseWithItsCompactedCopyAndRemovesTheScratch) {
  LeaveFreePages();
  const std::uintmax_t before = DatabaseSize();
  Initialise();
  EXPECT_LT(DatabaseSize(), before / 2) << "the free pages must be gone";
  EXPECT_NE(access(scratch_path().c_str(), F_OK), 0) << "the scratch file must be removed";
  EXPECT_EQ(DBOpenTable("SELECT * FROM recordtime"), kKeptRows);
  DBDllClose();
  RawDatabase raw(database_path());
  ASSERT_TRUE(raw.is_open()) << "the compacted file must open with the same password";
  EXPECT_EQ(raw.QueryValue("SELECT count(*) FROM recordtime"), std::to_string(kKeptRows));
  EXPECT_EQ(raw.QueryValue("SELECT version FROM dbversion"), "4");
}

TEST_F(Compaction, DatabaseWithoutFreePagesIsLeftAsItIs) {
  const std::string before = ReadFile(database_path());
  Initialise();
  DBDllClose();
  EXPECT_EQ(ReadFile(database_path()), before);
  EXPECT_NE(access(scratch_path().c_str(), F_OK), 0);
}

TEST_F(Compaction, StaleScratchStaysAndThePassDoesNotRun) {
  LeaveFreePages();
  WriteFile(scratch_path(), kStaleScratch);
  const std::string before = ReadFile(database_path());
  Initialise();
  EXPECT_EQ(ReadFile(scratch_path()), kStaleScratch);
  EXPECT_EQ(DBOpenTable("SELECT * FROM recordtime"), kKeptRows) << "the database still opens";
  DBDllClose();
  EXPECT_EQ(ReadFile(database_path()).size(), before.size()) << "not compacted";
}

TEST_F(Compaction, FolderThatNamesNoDatabaseSkipsThePassAndStillOpens) {
  LeaveFreePages();
  const std::uintmax_t before = DatabaseSize();
  const std::string no_folder = folder_.File("missing") + "/";
  DBDllInitial(no_folder.c_str(), database_path().c_str());
  EXPECT_EQ(DatabaseSize(), before);
  EXPECT_EQ(DBOpenTable("SELECT * FROM recordtime"), kKeptRows);
}

}  // namespace
}  // namespace dvr::test
