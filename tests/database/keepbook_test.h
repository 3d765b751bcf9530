// The fixture of the behaviour tests of Keepbook: a fresh database made from
// the schema in a temporary folder, placed so that DBDllInitial compacts and
// opens that very file (database_placement.h), and the library linked
// directly. The library's state is process-wide; TearDown closes it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keepbook.h"
#include "tests/database/fixture/database_fixture.h"
#include "tests/database/system/database_placement.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/make_system_time.h"

namespace dvr::test {

// Large enough for every text the tests read through DBGetStrItem.
inline constexpr std::size_t kTextBuffer = 1024;

class KeepbookTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override { DBDllClose(); }

  // DBDllInitial with the placed database.
  void Initialise() const { DBDllInitial(placement_.folder.c_str(), placement_.database.c_str()); }
  const std::string& database_path() const { return placement_.database; }
  const std::string& scratch_path() const { return placement_.scratch_path; }

  TemporaryFolder folder_;
  DatabasePlacement placement_;
};

// "YYYY-MM-DD HH:MM:SS" of a time, as the database stores it.
std::string TimeText(const SYSTEMTIME& time);
// The local time now, moved by offset_seconds, as stored text.
std::string LocalTimeText(int offset_seconds = 0);

// The texts of column in every row of statement, read through the cursor
// (DBGetStrItem); "<0>" for a row where the reader returned 0. Closes the
// cursor. Fails the test when DBOpenTable returns -1.
std::vector<std::string> CursorTexts(const char* statement, const char* column);

}  // namespace dvr::test
