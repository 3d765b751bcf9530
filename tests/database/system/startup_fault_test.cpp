// Faults met at start-up: a wrong password, a missing database file and a
// scratch file that cannot be written. Each leaves the library in the state
// it must be in, with every committed row still in the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/database/system/keepbook_system_test.h"
#include "tests/support/scoped_environment.h"

namespace dvr::test {
namespace {

constexpr const char kPasswordVariable[] = "KEEPBOOK_DB_PASSWORD";
constexpr const char kOtherPassword[] = "not-the-build-default";
const std::vector<std::string> kCommittedAddresses = {"10.5.5.1", "10.5.5.2", "10.5.5.3"};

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
