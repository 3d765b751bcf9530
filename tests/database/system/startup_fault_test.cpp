// Faults met at start-up: a wrong password, a missing database file and a
// scratch file that cannot be written. Each leaves the library in the state
// it must be in, with every committed row still in the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/database/system/child_process.h"
#include "tests/database/system/keepbook_system_test.h"
#include "tests/database/system/sql_client.h"
#include "tests/support/scoped_environment.h"

namespace dvr::test {
namespace {

constexpr const char kPasswordVariable[] = "KEEPBOOK_DB_PASSWORD";
constexpr const char kOtherPassword[] = "not-the-build-default";
// How long the other process holds its lock: well within the library's busy
// time-out of 5 s, well beyond any start without it.
constexpr std::chrono::seconds kLockHeld{2};
constexpr std::chrono::milliseconds kLockPoll{20};
constexpr std::chrono::seconds kLockTakenWithin{10};
constexpr int kFillerRows = 300;
constexpr std::size_t kFillerText = 1000;
constexpr int kKeptRows = 5;
const std::vector<std::string> kCommittedAddresses = {"10.5.5.1", "10.5.5.2", "10.5.5.3"};

// The file's inode: a replaced file has a new one.
ino_t Inode(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_ino;
}

class StartupFault : public KeepbookSystemTest {
 protected:
  void CommitRows() {
    Initialise();
    ASSERT_TRUE(DatabaseIsOpen());
    for (const std::string& address : kCommittedAddresses) {
      ASSERT_EQ(keepbook_->DBAddRecord(KEEPBOOK_LOG_LOGIN, address.c_str()), 1);
    }
    keepbook_->DBDllClose();
  }

  std::optional<std::vector<std::string>> LogAddresses() const {
    return QueryTexts(keepbook_.exports(), "SELECT * FROM log ORDER BY ID", "IP");
  }

  // What every export of an initialised library without a database gives.
  void ExpectInitialisedButNotOpen() const {
    EXPECT_FALSE(DatabaseIsOpen());
    EXPECT_EQ(keepbook_->DBOpenTable("SELECT * FROM log"), -1);
    EXPECT_EQ(keepbook_->DBAddRecord(KEEPBOOK_LOG_LOGIN, "10.5.5.9"), 0);
    EXPECT_EQ(keepbook_->DBExecuteSQL("DELETE FROM log"), 0);
    EXPECT_EQ(keepbook_->DBDeleteAllRecords("log"), 1);
    SYSTEMTIME position{};
    EXPECT_EQ(keepbook_->DBGetPlayPos("cam1", &position), 0);
  }
};

TEST_F(StartupFault, WrongPasswordLeavesTheLibraryInitialisedButNotOpen) {
  MakeDatabase(placement_.database, 4, kOtherPassword);
  {
    const ScopedEnvironment password(kPasswordVariable, kOtherPassword);
    CommitRows();
  }
  ASSERT_FALSE(HasFatalFailure());
  const std::string committed = ReadFile(placement_.database);

  Initialise();
  ExpectInitialisedButNotOpen();
  {
    // While the state exists a further DBDllInitial does nothing, even with
    // the right password.
    const ScopedEnvironment password(kPasswordVariable, kOtherPassword);
    Initialise();
    EXPECT_FALSE(DatabaseIsOpen());
  }
  keepbook_->DBDllClose();
  EXPECT_EQ(ReadFile(placement_.database), committed) << "a database opened with a wrong password was changed";
  EXPECT_FALSE(std::filesystem::exists(placement_.scratch_path));

  const ScopedEnvironment password(kPasswordVariable, kOtherPassword);
  Initialise();
  EXPECT_EQ(LogAddresses(), kCommittedAddresses);
}

// Another process holds the database locked when the library starts, and
// lets go within the library's busy time-out: the start only waits.
TEST_F(StartupFault, LockHeldBrieflyByAnotherProcessOnlyDelaysTheStart) {
  if (SqlcipherProgram().empty()) {
    GTEST_SKIP() << "the sqlcipher program is needed to hold the lock";
  }
  {
    RawDatabase raw(placement_.database);
    for (std::size_t row = 0; row < kCommittedAddresses.size(); ++row) {
      ASSERT_TRUE(raw.Execute("INSERT INTO log (ID, IP) VALUES (?, ?)",
                              {std::to_string(row + 1), kCommittedAddresses[row]}));
    }
  }
  ChildProcess locker;
  ASSERT_TRUE(locker.Start({SqlcipherProgram(), "-batch", "-bail", placement_.database}));
  // The program waits while this test looks whether it holds the lock yet.
  ASSERT_TRUE(locker.Write(".timeout 5000\nPRAGMA key = '" + DefaultPassword() + "';\nBEGIN EXCLUSIVE;\n"));
  const auto give_up = std::chrono::steady_clock::now() + kLockTakenWithin;
  while (!WritingIsLockedOut(placement_.database)) {
    if (std::chrono::steady_clock::now() > give_up) {
      locker.CloseInput();
      FAIL() << "the sqlcipher program took no lock: " << locker.ReadAll();
    }
    std::this_thread::sleep_for(kLockPoll);
  }
  std::jthread release([&] {
    std::this_thread::sleep_for(kLockHeld);
    locker.Write("COMMIT;\n");
    locker.CloseInput();
  });

  Initialise();
  release.join();
  EXPECT_EQ(locker.Wait(), 0) << locker.ReadAll();
  EXPECT_TRUE(DatabaseIsOpen()) << "a lock that ended within the busy time-out kept the database closed";
  EXPECT_EQ(LogAddresses(), kCommittedAddresses);
  EXPECT_EQ(keepbook_->DBAddRecord(KEEPBOOK_LOG_LOGOUT, "10.5.5.4"), 1);
}

TEST_F(StartupFault, MissingFileIsNeitherCreatedNorOpened) {
  ASSERT_TRUE(std::filesystem::remove(placement_.database));

  Initialise();
  ExpectInitialisedButNotOpen();
  keepbook_->DBDllClose();
  EXPECT_FALSE(std::filesystem::exists(placement_.database)) << "the library created the database file";
  EXPECT_FALSE(std::filesystem::exists(placement_.scratch_path));

  MakeDatabase(placement_.database);
  Initialise();
  EXPECT_TRUE(DatabaseIsOpen());
}

// Another process has the database open in write-ahead-log mode, with
// commits still in its log, when the library starts: the compaction must not
// replace the file under it (the log would be left beside a file it does not
// belong to), and every row stays readable by both.
TEST_F(StartupFault, DatabaseInUseElsewhereIsNotReplaced) {
  if (SqlcipherProgram().empty()) {
    GTEST_SKIP() << "the sqlcipher program is needed to hold the database open";
  }
  {
    // Free pages, so that the compaction would run.
    RawDatabase raw(placement_.database);
    ASSERT_TRUE(raw.Execute("BEGIN"));
    for (int row = 0; row < kFillerRows; ++row) {
      ASSERT_TRUE(raw.Execute("INSERT INTO recordtime (id, IP) VALUES (?, ?)",
                              {std::to_string(row), std::string(kFillerText, 'x')}));
    }
    ASSERT_TRUE(raw.Execute("DELETE FROM recordtime WHERE id >= ?", {std::to_string(kKeptRows)}));
    ASSERT_TRUE(raw.Execute("COMMIT"));
  }
  const std::string shared_memory = placement_.database + "-shm";
  ChildProcess other;
  ASSERT_TRUE(other.Start({SqlcipherProgram(), "-batch", "-bail", placement_.database}));
  ASSERT_TRUE(other.Write(".timeout 5000\nPRAGMA key = '" + DefaultPassword() +
                          "';\nPRAGMA journal_mode = WAL;\nPRAGMA wal_autocheckpoint = 0;\n"
                          "INSERT INTO recordtime (id, IP) VALUES (1000, 'other'), (1001, 'other');\n"));
  const auto give_up = std::chrono::steady_clock::now() + kLockTakenWithin;
  while (!std::filesystem::exists(shared_memory) ||
         RawDatabase(placement_.database).QueryValue("SELECT count(*) FROM recordtime WHERE IP = 'other'") != "2") {
    if (std::chrono::steady_clock::now() > give_up) {
      other.CloseInput();
      FAIL() << "the sqlcipher program did not write: " << other.ReadAll();
    }
    std::this_thread::sleep_for(kLockPoll);
  }
  const ino_t inode = Inode(placement_.database);
  const std::uintmax_t size = std::filesystem::file_size(placement_.database);

  Initialise();
  EXPECT_TRUE(DatabaseIsOpen());
  EXPECT_EQ(keepbook_->DBOpenTable("SELECT * FROM recordtime"), kKeptRows + 2);
  keepbook_->DBDllClose();
  EXPECT_FALSE(std::filesystem::exists(placement_.scratch_path));
  EXPECT_EQ(std::filesystem::file_size(placement_.database), size) << "the file was compacted under the other process";
  EXPECT_EQ(Inode(placement_.database), inode) << "the file was replaced under the other process";

  ASSERT_TRUE(other.Write("SELECT count(*) FROM recordtime;\nPRAGMA integrity_check;\n"));
  other.CloseInput();
  const std::string output = other.ReadAll();
  EXPECT_EQ(other.Wait(), 0) << output;
  EXPECT_EQ(SplitLines(output), (std::vector<std::string>{"wal", "0", std::to_string(kKeptRows + 2), "ok"}));
}

TEST_F(StartupFault, UnwritableScratchFileOnlySkipsTheCompaction) {
  CommitRows();
  ASSERT_FALSE(HasFatalFailure());
  const std::filesystem::path scratch_folder = std::filesystem::path(placement_.scratch_path).parent_path();
  const bool root = geteuid() == 0;
  if (root) {
    // Root ignores the permission bits of a folder: a folder standing where
    // the scratch file would be made makes it just as unwritable.
    ASSERT_TRUE(std::filesystem::create_directory(placement_.scratch_path));
  } else {
    std::filesystem::permissions(scratch_folder,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }

  Initialise();
  EXPECT_TRUE(DatabaseIsOpen());
  EXPECT_EQ(LogAddresses(), kCommittedAddresses);
  EXPECT_EQ(keepbook_->DBAddRecord(KEEPBOOK_LOG_LOGOUT, "10.5.5.4"), 1);
  keepbook_->DBDllClose();
  std::filesystem::permissions(scratch_folder, std::filesystem::perms::owner_all);

  EXPECT_EQ(std::filesystem::exists(placement_.scratch_path), root);
  EXPECT_EQ(std::filesystem::is_directory(placement_.scratch_path), root);
  Initialise();
  std::vector<std::string> expected = kCommittedAddresses;
  expected.push_back("10.5.5.4");
  EXPECT_EQ(LogAddresses(), expected);
}

}  // namespace
}  // namespace dvr::test
