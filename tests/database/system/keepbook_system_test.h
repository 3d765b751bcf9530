// The fixture of the system tests: a temporary folder holding a fresh
// database made from the schema, placed for DBDllInitial (database_placement.h),
// and libKeepbook.so bound by name as a host binds it. The library's state is
// process-wide; TearDown closes it whatever the test left.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/database/fixture/database_fixture.h"
#include "tests/database/system/database_placement.h"
#include "tests/database/system/keepbook_host.h"
#include "tests/support/temporary_folder.h"

namespace dvr::test {

class KeepbookSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(keepbook_.ok()) << keepbook_.error();
    const std::optional<DatabasePlacement> placement = PlaceDatabase(folder_.path(), "DvrData.mdb");
    ASSERT_TRUE(placement.has_value()) << "cannot place the database in " << folder_.path();
    placement_ = *placement;
    MakeDatabase(placement_.database);
  }

  void TearDown() override {
    if (keepbook_.ok()) {
      keepbook_->DBDllClose();
    }
  }

  // DBDllInitial with the placed database; the result is always 0.
  void Initialise() const { keepbook_->DBDllInitial(placement_.folder.c_str(), placement_.database.c_str()); }

  // Whether the library has an open database: only then does a statement
  // that needs no table run through the cursor.
  bool DatabaseIsOpen() const {
    const int rows = keepbook_->DBOpenTable("SELECT 1 AS one");
    keepbook_->DBCloseTable();
    return rows == 1;
  }

  TemporaryFolder folder_;
  KeepbookHost keepbook_{KeepbookLibraryPath()};
  DatabasePlacement placement_;
};

}  // namespace dvr::test
