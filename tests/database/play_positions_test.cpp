// DBGetPlayPos and DBSetPlayPos.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/database/keepbook_test.h"

namespace dvr::test {
namespace {

// Seeds the playback table by raw SQL, initialises the library on it, and then sets and gets
// positions by device name. Results are checked both through DBGetPlayPos and by reading the table
// directly, which shows which row a call touched. Two rules run through the tests: a name matches
// the first row that begins with it, and a position that is no valid time is neither stored nor
// returned.
constexpr uint16_t kUntouchedYear = 0xBEEF;
constexpr std::size_t kMaxDeviceNameLength = 450;

class PlayPositions : public KeepbookTest {
 protected:
  // The database of the version, with these rows of (devname, playpos).
  void Start(int version, const std::vector<RawRow>& rows = {}) {
    // The database is built and filled before Initialise(), which reads its version. A test that
    // calls Start a second time must call DBDllClose first, or the library would stay with its
    // first opening.
    MakeDatabase(database_path(), version);
    RawDatabase raw(database_path());
    for (const RawRow& row : rows)
      ASSERT_TRUE(raw.Execute("INSERT INTO playback (devname, playpos) VALUES (?, ?)", row));
    Initialise();
  }
  std::vector<RawRow> Rows() {
    // Ordering by rowid gives the order of insertion here, which matters because the first
    // matching row wins.
    return RawDatabase(database_path()).Query("SELECT devname, playpos FROM playback ORDER BY rowid");
  }
  // The stored text of the device's position, or "none" when DBGetPlayPos
  // returns 0 (and then the output must be untouched).
  static std::string Position(const char* device) {
    SYSTEMTIME position{};
    position.wYear = kUntouchedYear;
    if (DBGetPlayPos(device, &position) == 0) {
      EXPECT_EQ(position.wYear, kUntouchedYear);
      return "none";
    }
    EXPECT_EQ(position.wMilliseconds, 0);
    return TimeText(position);
  }
};

// The seeding succeeds, so the playback table exists even in the version 3 database. It is the
// version number, not a missing table, that makes get and set do nothing.
TEST_F(PlayPositions, BeforeVersion4NothingIsKept) {
  Start(3, {{"cam1", "2024-01-01 00:00:00"}});
  DBSetPlayPos("cam2", MakeTime(2024, 2, 2, 2, 2, 2));
  EXPECT_EQ(Position("cam1"), "none");
  EXPECT_EQ(Rows(), (std::vector<RawRow>{{"cam1", "2024-01-01 00:00:00"}}));
}

TEST_F(PlayPositions, SetOnAnEmptyTableAddsTheDeviceAndGetReadsItBack) {
  Start(4);
  SYSTEMTIME position = MakeTime(2024, 2, 29, 13, 5, 0);
  position.wMilliseconds = 789;
  position.wDayOfWeek = 6;  // wrong on purpose: not stored
  DBSetPlayPos("cam1", position);
  EXPECT_EQ(Rows(), (std::vector<RawRow>{{"cam1", "2024-02-29 13:05:00"}}));
  SYSTEMTIME read{};
  ASSERT_EQ(DBGetPlayPos("cam1", &read), 1);
  EXPECT_EQ(TimeText(read), "2024-02-29 13:05:00");
  // 29 February 2024 was a Thursday, which is 4 when Sunday is 0. The weekday is worked out from
  // the stored date, so the 6 passed in has no effect.
  EXPECT_EQ(read.wDayOfWeek, 4);
  EXPECT_EQ(read.wMilliseconds, 0);
}

// Duplicate names are possible in the table. Only the first row is updated and the second keeps
// its old time.
TEST_F(PlayPositions, SetChangesTheFirstMatchingRow) {
  Start(4, {{"cam1", "2024-01-01 00:00:00"}, {"cam1", "2024-01-02 00:00:00"}});
  DBSetPlayPos("cam1", MakeTime(2025, 5, 5, 5, 5, 5));
  EXPECT_EQ(Rows(), (std::vector<RawRow>{{"cam1", "2025-05-05 05:05:05"}, {"cam1", "2024-01-02 00:00:00"}}));
}

// A lookup for cam1 also accepts cam10, so row order decides. With cam10 stored first, cam1 gets
// cam10's time; the second half swaps the rows and cam1 finds its own.
TEST_F(PlayPositions, NameMatchesRowsThatBeginWithIt) {
  Start(4, {{"cam10", "2024-10-10 10:10:10"}, {"cam1", "2024-01-01 01:01:01"}});
  EXPECT_EQ(Position("cam1"), "2024-10-10 10:10:10") << "the first row that begins with cam1";
  EXPECT_EQ(Position("cam10"), "2024-10-10 10:10:10");
  EXPECT_EQ(Position("cam2"), "none");
  DBDllClose();
  Start(4, {{"cam1", "2024-01-01 01:01:01"}, {"cam10", "2024-10-10 10:10:10"}});
  EXPECT_EQ(Position("cam1"), "2024-01-01 01:01:01");
  EXPECT_EQ(Position("cam10"), "2024-10-10 10:10:10");
}

// In an SQL LIKE pattern "_" stands for one character and "%" for any run, so unescaped "cam_1"
// would find camX1 and "100%" would find 100abc. The backslash must also match itself, even if it
// serves as the escape character.
TEST_F(PlayPositions, NameCharactersAreTakenLiterally) {
  Start(4, {{"camX1", "2024-01-01 01:01:01"}, {"100abc", "2024-02-02 02:02:02"}, {"a\\b", "2024-03-03 03:03:03"}});
  EXPECT_EQ(Position("cam_1"), "none");
  EXPECT_EQ(Position("100%"), "none");
  EXPECT_EQ(Position("a\\b"), "2024-03-03 03:03:03");
  DBSetPlayPos("cam'1", MakeTime(2024, 4, 4, 4, 4, 4));
  EXPECT_EQ(Position("cam'1"), "2024-04-04 04:04:04");
}

TEST_F(PlayPositions, PositionsThatAreNoTimeReadAsNone) {
  // Covers NULL, a text that is no date, and an empty text; all three count as no position
  // although a row exists.
  Start(4, {{"empty", std::nullopt}, {"text", "yesterday"}, {"blank", ""}});
  for (const char* device : {"empty", "text", "blank"}) EXPECT_EQ(Position(device), "none") << device;
  EXPECT_EQ(DBGetPlayPos(nullptr, nullptr), 0);
}

TEST_F(PlayPositions, InvalidPositionIsNotWritten) {
  Start(4, {{"cam1", "2024-01-01 00:00:00"}});
  // Month 13 would overwrite an existing row, and 30 February, which even the leap year 2024
  // lacks, would add a new one. Both paths must check the date before writing.
  DBSetPlayPos("cam1", MakeTime(2024, 13, 1, 0, 0, 0));
  DBSetPlayPos("cam2", MakeTime(2024, 2, 30, 0, 0, 0));
  DBSetPlayPos(nullptr, MakeTime(2024, 1, 1, 0, 0, 0));
  EXPECT_EQ(Rows(), (std::vector<RawRow>{{"cam1", "2024-01-01 00:00:00"}}));
}

TEST_F(PlayPositions, LongNamesAreCutTo450Characters) {
  Start(4);
  // 500 characters go in and the first 450 are stored; the name is shortened, not refused.
  const std::string name(kMaxDeviceNameLength + 50, 'n');
  DBSetPlayPos(name.c_str(), MakeTime(2024, 1, 1, 0, 0, 0));
  EXPECT_EQ(Rows(), (std::vector<RawRow>{{name.substr(0, kMaxDeviceNameLength), "2024-01-01 00:00:00"}}));
}

}  // namespace
}  // namespace dvr::test
