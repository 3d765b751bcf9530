// The compaction pass of DBDllInitial through the scratch file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <filesystem>
#include <string>

#include "tests/database/holder_process.h"
#include "tests/database/keepbook_test.h"

namespace dvr::test {
namespace {

// Each filler row carries 1000 characters, so deleting 395 of the 400 frees space for about
// 395,000 characters, enough for the test below to expect a file less than half its former size.
constexpr int kFillerRows = 400;
constexpr int kKeptRows = 5;
constexpr int kLoggedRows = 10;
constexpr int kLargeRows = 6000;
constexpr const char kStaleScratch[] = "left by an earlier run";

class Compaction : public KeepbookTest {
 protected:
  // Rows that stay, and many that are written and deleted again, so that
  // the file holds free pages a compaction gives back.
  void LeaveFreePages() {
    RawDatabase raw(database_path());
    // One transaction spares a commit for each insert. SQLite keeps the pages that the delete
    // empties on its free list, so the file stays large after the commit.
    ASSERT_TRUE(raw.Execute("BEGIN"));
    for (int row = 0; row < kFillerRows; ++row) {
      ASSERT_TRUE(
          raw.Execute("INSERT INTO recordtime (id, IP) VALUES (?, ?)", {std::to_string(row), std::string(1000, 'x')}));
    }
    // Ids 0 to 4 stay, which makes the kKeptRows rows that the tests count afterwards.
    ASSERT_TRUE(raw.Execute("DELETE FROM recordtime WHERE id >= ?", {std::to_string(kKeptRows)}));
    ASSERT_TRUE(raw.Execute("COMMIT"));
  }
  std::uintmax_t DatabaseSize() const { return std::filesystem::file_size(database_path()); }
  // The file's inode: the compacted copy replaces the database as a new
  // file, while writes change the file in place.
  ino_t Inode() const {
    // The struct starts zeroed, so a failing stat fails the test and gives 0 instead of an
    // undefined number.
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
  // This read goes through the library's own connection, so it shows that the library opened the
  // compacted file after the pass, not only that a smaller file lies there.
  EXPECT_EQ(DBOpenTable("SELECT * FROM recordtime"), kKeptRows);
  DBDllClose();
  RawDatabase raw(database_path());
  ASSERT_TRUE(raw.is_open()) << "the compacted file must open with the same password";
  EXPECT_EQ(raw.QueryValue("SELECT count(*) FROM recordtime"), std::to_string(kKeptRows));
  EXPECT_EQ(raw.QueryValue("SELECT version FROM dbversion"), "4");
}

TEST_F(Compaction, CopyKeepsThePermissionsOfTheSource) {
  // The trace below prints these modes in decimal: 0600 appears as 384, 0640 as 416 and 0666 as
  // 438.
  constexpr std::array<std::filesystem::perms, 3> kModes = {
      std::filesystem::perms(0600), std::filesystem::perms(0640), std::filesystem::perms(0666)};
  for (const std::filesystem::perms mode : kModes) {
    SCOPED_TRACE(std::to_string(static_cast<int>(mode)));
    // Each mode needs a new database, because the round before has compacted the file and left no
    // free pages to trigger the pass.
    MakeDatabase(database_path());
    LeaveFreePages();
    std::filesystem::permissions(database_path(), mode);
    const ino_t before = Inode();
    Initialise();
    DBDllClose();
    // Without this check an untouched file would satisfy the permission check below, as it would
    // simply have kept its own mode.
    EXPECT_NE(Inode(), before) << "not compacted";
    EXPECT_EQ(std::filesystem::status(database_path()).permissions(), mode);
  }
}

// A process that ended without closing the database leaves its commits in
// the write-ahead log beside the file; the compaction starts from both.
TEST_F(Compaction, LeftoverWriteAheadLogKeepsEveryCommittedRow) {
  LeaveFreePages();
  // The log is built on a separate copy, so that the database under test receives only the two
  // files a killed process would leave.
  const std::string work = folder_.File("work.mdb");
  std::filesystem::copy_file(database_path(), work);
  {
    RawDatabase raw(work);
    ASSERT_EQ(raw.QueryValue("PRAGMA journal_mode = WAL"), "wal");
    // With automatic checkpoints off, the commits stay in the log and are not copied into the work
    // file.
    ASSERT_TRUE(raw.Execute("PRAGMA wal_autocheckpoint = 0"));
    for (int row = 0; row < kLoggedRows; ++row) {
      // Ids 1000 to 1009 cannot clash with the kept ids 0 to 4.
      ASSERT_TRUE(raw.Execute("INSERT INTO recordtime (id, IP) VALUES (?, 'logged')", {std::to_string(1000 + row)}));
    }
    // What a killed process leaves: the file and its log as they are now.
    std::filesystem::copy_file(work, database_path(), std::filesystem::copy_options::overwrite_existing);
    // The log must be copied while raw is still open, since closing the last connection would move
    // its contents into the work file and delete it. The "-shm" index is not needed: SQLite
    // rebuilds it from the log.
    std::filesystem::copy_file(work + "-wal", database_path() + "-wal");
  }
  ASSERT_GT(std::filesystem::file_size(database_path() + "-wal"), 0u);
  const std::uintmax_t before = DatabaseSize();
  // Taken after the overwriting copy above, so that a different number can only come from the
  // library's replacement.
  const ino_t inode = Inode();

  Initialise();
  EXPECT_NE(Inode(), inode) << "not compacted";
  EXPECT_EQ(CursorTexts("SELECT * FROM recordtime WHERE IP = 'logged'", "IP").size(),
            static_cast<std::size_t>(kLoggedRows));
  EXPECT_EQ(DBOpenTable("SELECT * FROM recordtime"), kKeptRows + kLoggedRows);
  DBDllClose();
  // Measured after the close, when the rows written to the log are in the file itself. The size
  // before did not count the log.
  EXPECT_LT(DatabaseSize(), before);
  for (const char* suffix : {"-wal", "-shm"}) {
    EXPECT_FALSE(std::filesystem::exists(database_path() + suffix)) << suffix << " left beside the database";
  }
  RawDatabase raw(database_path());
  EXPECT_EQ(raw.QueryValue("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(raw.QueryValue("SELECT count(*) FROM recordtime"), std::to_string(kKeptRows + kLoggedRows));
}

TEST_F(Compaction, DatabaseWithoutFreePagesIsLeftAsItIs) {
  // The fixture's database is used as made, without LeaveFreePages, so the pass has nothing to
  // give back.
  const ino_t before = Inode();
  Initialise();
  DBDllClose();
  EXPECT_EQ(Inode(), before) << "the file was replaced";
  EXPECT_NE(access(scratch_path().c_str(), F_OK), 0);
}

TEST_F(Compaction, LeftoverScratchThatNoProcessHoldsIsRemovedAndThePassRuns) {
  LeaveFreePages();
  WriteFile(scratch_path(), kStaleScratch);
  // A journal is planted too, because SQLite looks for one under the database's name plus
  // "-journal" and could apply a stale one to a new scratch file.
  WriteFile(scratch_path() + "-journal", kStaleScratch);
  const ino_t before = Inode();
  Initialise();
  EXPECT_NE(Inode(), before) << "not compacted";
  for (const std::string& leftover : {scratch_path(), scratch_path() + "-journal"}) {
    EXPECT_FALSE(std::filesystem::exists(leftover)) << leftover;
  }
  EXPECT_EQ(DBOpenTable("SELECT * FROM recordtime"), kKeptRows);
}

TEST_F(Compaction, ScratchThatAnotherProcessHoldsStaysAndThePassDoesNotRun) {
  LeaveFreePages();
  // The holder made the scratch file and holds its lock, as a pass that
  // runs now does.
  HolderProcess holder([this] {
    // O_EXCL makes the holder fail if the file already exists. The descriptor is deliberately left
    // open, since the flock lasts as long as the child keeps it.
    const int scratch = open(scratch_path().c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    // The size less one leaves out the terminating zero, so that the file reads back equal to
    // kStaleScratch.
    return scratch >= 0 && write(scratch, kStaleScratch, sizeof kStaleScratch - 1) > 0 &&
           flock(scratch, LOCK_EX | LOCK_NB) == 0;
  });
  // Holds waits for the child's report, so the lock is in place before Initialise runs.
  ASSERT_TRUE(holder.Holds()) << "the holder could not make and lock the scratch file";
  const ino_t before = Inode();
  Initialise();
  EXPECT_EQ(ReadFile(scratch_path()), kStaleScratch);
  EXPECT_EQ(Inode(), before) << "compacted while another pass held the scratch file";
  EXPECT_EQ(DBOpenTable("SELECT * FROM recordtime"), kKeptRows) << "the database still opens";
}

TEST_F(Compaction, PassKilledHalfWayIsFollowedByAStartThatCompacts) {
  // Enough rows that the copy takes a while, and free pages to give back.
  {
    RawDatabase raw(database_path());
    ASSERT_TRUE(raw.Execute("BEGIN"));
    for (int row = 0; row < kLargeRows; ++row) {
      ASSERT_TRUE(
          raw.Execute("INSERT INTO recordtime (id, IP) VALUES (?, ?)", {std::to_string(row), std::string(1000, 'x')}));
    }
    // The odd ids go, which leaves 3000 of the 6000 rows for the copy to write and for the last
    // check to count.
    ASSERT_TRUE(raw.Execute("DELETE FROM recordtime WHERE id % 2 = 1"));
    ASSERT_TRUE(raw.Execute("COMMIT"));
  }
  const std::string before = ReadFile(database_path());
  // The parent has neither initialised the library nor kept raw open, so the child inherits no
  // database connection.
  const pid_t pass = fork();
  ASSERT_GE(pass, 0);
  if (pass == 0) {
    Initialise();
    // _exit keeps the child from running the rest of the test and the fixture's teardown on files
    // the parent still uses.
    _exit(0);
  }
  // Killed as soon as its scratch file is there: the copy has begun.
  while (!std::filesystem::exists(scratch_path()) && waitpid(pass, nullptr, WNOHANG) == 0) {
  }
  kill(pass, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(pass, &status, 0), pass);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the pass ended before it was killed";
  ASSERT_TRUE(std::filesystem::exists(scratch_path())) << "the pass was not killed half-way";
  EXPECT_EQ(ReadFile(database_path()), before) << "a pass killed half-way must leave the database as it was";

  // The kill also ended any lock the child held, so this start finds the scratch file as a
  // leftover that no process holds.
  Initialise();
  EXPECT_LT(DatabaseSize(), before.size()) << "the next start did not compact";
  EXPECT_FALSE(std::filesystem::exists(scratch_path()));
  EXPECT_FALSE(std::filesystem::exists(scratch_path() + "-journal"));
  EXPECT_EQ(DBOpenTable("SELECT * FROM recordtime"), kLargeRows / 2);
}

TEST_F(Compaction, FolderThatNamesNoDatabaseSkipsThePassAndStillOpens) {
  LeaveFreePages();
  const std::uintmax_t before = DatabaseSize();
  // Only the folder argument is wrong; the database argument still names the real file, so opening
  // can succeed while the pass finds nothing to work on.
  const std::string no_folder = folder_.File("missing") + "/";
  DBDllInitial(no_folder.c_str(), database_path().c_str());
  EXPECT_EQ(DatabaseSize(), before);
  EXPECT_EQ(DBOpenTable("SELECT * FROM recordtime"), kKeptRows);
}

}  // namespace
}  // namespace dvr::test
