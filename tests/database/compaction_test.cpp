// The compaction pass of DBDllInitial through the scratch file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>

#include "tests/database/keepbook_test.h"

namespace dvr::test {
namespace {

constexpr int kFillerRows = 400;
constexpr int kKeptRows = 5;
constexpr int kLoggedRows = 10;
constexpr const char kStaleScratch[] = "left by an earlier run";

class Compaction : public KeepbookTest {
 protected:
  // Rows that stay, and many that are written and deleted again, so that
  // the file holds free pages a compaction gives back.
  void LeaveFreePages() {
    RawDatabase raw(database_path());
    // One transaction around all the inserts and the delete avoids a separate commit for each of
    // the 400 rows.
    ASSERT_TRUE(raw.Execute("BEGIN"));
    for (int row = 0; row < kFillerRows; ++row) {
      ASSERT_TRUE(
          raw.Execute("INSERT INTO recordtime (id, IP) VALUES (?, ?)", {std::to_string(row), std::string(1000, 'x')}));
    }
    // The ids start at 0, so deleting from 5 upwards leaves rows 0 to 4, which is kKeptRows.
    // SQLite puts the emptied pages on its free list, and the file keeps its size.
    ASSERT_TRUE(raw.Execute("DELETE FROM recordtime WHERE id >= ?", {std::to_string(kKeptRows)}));
    ASSERT_TRUE(raw.Execute("COMMIT"));
  }
  std::uintmax_t DatabaseSize() const { return std::filesystem::file_size(database_path()); }
  // The file's inode: the compacted copy replaces the database as a new
  // file, while writes change the file in place.
  ino_t Inode() const {
    // ASSERT_EQ cannot be used in a function that returns a value. If stat fails, the test is
    // marked as failed and the inode reads as 0.
    struct stat status {};
    EXPECT_EQ(stat(database_path().c_str(), &status), 0);
    return status.st_ino;
  }
};

TEST_F(Compaction, ReplacesTheDatabaseWithItsCompactedCopyAndRemovesTheScratch) {
  LeaveFreePages();
  const std::uintmax_t before = DatabaseSize();
  Initialise();
  EXPECT_LT(DatabaseSize(), before / 2) << "the free pages must be gone";
  EXPECT_NE(access(scratch_path().c_str(), F_OK), 0) << "the scratch file must be removed";
  EXPECT_EQ(DBOpenTable("SELECT * FROM recordtime"), kKeptRows);
  // The library is closed first, so that the checks below read the file as it is left for the next
  // start.
  DBDllClose();
  RawDatabase raw(database_path());
  ASSERT_TRUE(raw.is_open()) << "the compacted file must open with the same password";
  EXPECT_EQ(raw.QueryValue("SELECT count(*) FROM recordtime"), std::to_string(kKeptRows));
  EXPECT_EQ(raw.QueryValue("SELECT version FROM dbversion"), "4");
}

TEST_F(Compaction, CopyKeepsThePermissionsOfTheSource) {
  constexpr std::array<std::filesystem::perms, 3> kModes = {
      std::filesystem::perms(0600), std::filesystem::perms(0640), std::filesystem::perms(0666)};
  for (const std::filesystem::perms mode : kModes) {
    SCOPED_TRACE(std::to_string(static_cast<int>(mode)));
    // Every mode begins with a new database, because the round before has left a compacted one
    // without the free pages this test needs.
    MakeDatabase(database_path());
    LeaveFreePages();
    // The mode is set explicitly, after creation, so the umask has no say in it. A copy merely
    // created with mode 0666 under a umask of 022 would end up as 0644 and fail the last case.
    std::filesystem::permissions(database_path(), mode);
    // A file that was never replaced would keep its mode anyway, so the inode has to change for
    // the permission check to mean something.
    const ino_t before = Inode();
    Initialise();
    DBDllClose();
    EXPECT_NE(Inode(), before) << "not compacted";
    EXPECT_EQ(std::filesystem::status(database_path()).permissions(), mode);
  }
}

// A process that ended without closing the database leaves its commits in
// the write-ahead log beside the file; the compaction starts from both.
TEST_F(Compaction, LeftoverWriteAheadLogKeepsEveryCommittedRow) {
  LeaveFreePages();
  // The log is produced on a work copy, because SQLite normally checkpoints and deletes it when
  // the last connection closes. The pair is therefore copied to the database's place while raw is
  // still open.
  const std::string work = folder_.File("work.mdb");
  std::filesystem::copy_file(database_path(), work);
  {
    RawDatabase raw(work);
    ASSERT_EQ(raw.QueryValue("PRAGMA journal_mode = WAL"), "wal");
    // Without automatic checkpoints the inserted rows stay in the log and are not moved into the
    // main file. A compaction that ignored the log would lose all ten.
    ASSERT_TRUE(raw.Execute("PRAGMA wal_autocheckpoint = 0"));
    for (int row = 0; row < kLoggedRows; ++row) {
      // Ids from 1000 upwards stay clear of the kept rows 0 to 4.
      ASSERT_TRUE(raw.Execute("INSERT INTO recordtime (id, IP) VALUES (?, 'logged')", {std::to_string(1000 + row)}));
    }
    // What a killed process leaves: the file and its log as they are now.
    std::filesystem::copy_file(work, database_path(), std::filesystem::copy_options::overwrite_existing);
    // The "-shm" file is not copied; it is only an index of the log, and SQLite rebuilds it on
    // opening.
    std::filesystem::copy_file(work + "-wal", database_path() + "-wal");
  }
  // With an empty log the test would pass without having exercised any recovery.
  ASSERT_GT(std::filesystem::file_size(database_path() + "-wal"), 0u);
  const std::uintmax_t before = DatabaseSize();
  const ino_t inode = Inode();

  Initialise();
  EXPECT_NE(Inode(), inode) << "not compacted";
  EXPECT_EQ(CursorTexts("SELECT * FROM recordtime WHERE IP = 'logged'", "IP").size(),
            static_cast<std::size_t>(kLoggedRows));
  EXPECT_EQ(DBOpenTable("SELECT * FROM recordtime"), kKeptRows + kLoggedRows);
  DBDllClose();
  EXPECT_LT(DatabaseSize(), before);
  for (const char* suffix : {"-wal", "-shm"}) {
    EXPECT_FALSE(std::filesystem::exists(database_path() + suffix)) << suffix << " left beside the database";
  }
  RawDatabase raw(database_path());
  EXPECT_EQ(raw.QueryValue("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(raw.QueryValue("SELECT count(*) FROM recordtime"), std::to_string(kKeptRows + kLoggedRows));
}

TEST_F(Compaction, DatabaseWithoutFreePagesIsLeftAsItIs) {
  // LeaveFreePages is not called here, so the database is as the fixture made it. An unchanged
  // inode shows that no copy took its place.
  const ino_t before = Inode();
  Initialise();
  DBDllClose();
  EXPECT_EQ(Inode(), before) << "the file was replaced";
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
  // Sizes are compared instead of bytes, since start-up may also write into the file in place.
  EXPECT_EQ(ReadFile(database_path()).size(), before.size()) << "not compacted";
}

TEST_F(Compaction, FolderThatNamesNoDatabaseSkipsThePassAndStillOpens) {
  LeaveFreePages();
  const std::uintmax_t before = DatabaseSize();
  // Only the folder argument is wrong; the path in the second argument is still right. The pass
  // depends on the first and the opening on the second, so the rows remain readable.
  const std::string no_folder = folder_.File("missing") + "/";
  DBDllInitial(no_folder.c_str(), database_path().c_str());
  EXPECT_EQ(DatabaseSize(), before);
  EXPECT_EQ(DBOpenTable("SELECT * FROM recordtime"), kKeptRows);
}

}  // namespace
}  // namespace dvr::test
