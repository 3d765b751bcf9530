// Sessions on Keepbook within one process: the library holds one database,
// so sessions on the same file share it and one going away leaves the other
// working; a session on another file is refused while one is open.
#include "reference/host/database_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "reference/host/database_tables.h"
#include "reference/host/exit_codes.h"
#include "tests/support/temporary_folder.h"

namespace dvr::host {
namespace {

constexpr const char kAddDevice[] =
    "INSERT INTO addressbook (IpAddress, Port, UserName, Password) VALUES ('192.0.2.7', 8000, 'admin', '')";

class DatabaseSessionTest : public ::testing::Test {
 protected:
  std::string Copy(const std::string& name) {
    const std::string folder = folder_.File(name);
    std::filesystem::create_directory(folder);
    return CopyDatabase(DVR_TEST_DATABASE, folder);
  }
  static std::size_t Devices(const DatabaseSession& session) {
    return session.ReadTable(*FindTable("addressbook")).size();
  }

  test::TemporaryFolder folder_;
};

TEST_F(DatabaseSessionTest, ASessionGoingAwayLeavesTheOtherOnTheSameFileOpen) {
  const std::string database = Copy("one");
  auto first = std::make_unique<DatabaseSession>(DVR_TEST_LIB_DIR, database);
  DatabaseSession second(DVR_TEST_LIB_DIR, database);
  const std::size_t before = Devices(second);
  first.reset();
  EXPECT_EQ(second.api().DBExecuteSQL(kAddDevice), 1);
  EXPECT_EQ(Devices(second), before + 1);
}

TEST_F(DatabaseSessionTest, ASessionOnAnotherFileIsRefusedWhileOneIsOpen) {
  const std::string database = Copy("one");
  const std::string other = Copy("two");
  DatabaseSession open(DVR_TEST_LIB_DIR, database);
  const std::size_t before = Devices(open);
  try {
    DatabaseSession refused(DVR_TEST_LIB_DIR, other);
    FAIL() << "a second database opened in the same process";
  } catch (const HostError& error) {
    EXPECT_EQ(error.code(), ExitCode::kDatabaseNotOpen);
  }
  EXPECT_EQ(open.api().DBExecuteSQL(kAddDevice), 1);
  EXPECT_EQ(Devices(open), before + 1);
}

TEST_F(DatabaseSessionTest, TheLastSessionClosesSoThatAnotherFileOpensAfterIt) {
  { DatabaseSession gone(DVR_TEST_LIB_DIR, Copy("one")); }
  DatabaseSession next(DVR_TEST_LIB_DIR, Copy("two"));
  const std::size_t before = Devices(next);
  EXPECT_EQ(next.api().DBExecuteSQL(kAddDevice), 1);
  EXPECT_EQ(Devices(next), before + 1);
}

}  // namespace
}  // namespace dvr::host
