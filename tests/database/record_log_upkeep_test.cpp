// The start-up upkeep of "recordlog" against the recording files and their
// index files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/database/keepbook_test.h"
#include "tests/support/scoped_environment.h"

namespace dvr::test {
namespace {

// Builds recording files, index files and recordlog rows, then starts and stops the library once
// and compares what is left of all three. The repair runs inside DBDllInitial, so everything has
// to be in place before RowsAfterStart() is called. Rows without a usable recording disappear, a
// missing end time is taken from the index file, and a missing start time from the recording file
// itself. Rows with both times keep their index untouched.
constexpr std::size_t kMinRecordingSize = 1024;
constexpr std::size_t kIndexEntrySize = 36;
constexpr std::size_t kIndexTimeOffset = 16;
constexpr const char kStart[] = "2024-06-01 08:00:00";
constexpr const char kEnd[] = "2024-06-01 09:00:00";

// Lays out 36 bytes with a SYSTEMTIME of 16 bytes at offset 16, so the time takes bytes 16 to 31.
// The filler is not zero, so a time read from a wrong offset would not pass as an empty one.
std::string IndexEntry(const SYSTEMTIME& time) {
  std::string entry(kIndexEntrySize, '\x11');
  std::memcpy(entry.data() + kIndexTimeOffset, &time, sizeof time);
  return entry;
}

// count entries a minute apart from 10:00:00, then tail extra bytes.
std::string Index(int count, std::size_t tail) {
  std::string bytes;
  // The index is also the minute, so count must stay at 60 or below for valid times; entry 9 is
  // 10:09:00.
  for (int i = 0; i < count; ++i) bytes += IndexEntry(MakeTime(2024, 6, 1, 10, i, 0));
  return bytes + std::string(tail, '\x22');
}

class RecordLogUpkeep : public KeepbookTest {
 protected:
  // A recording of size bytes and, unless index is nullptr, its index file.
  std::string Recording(const std::string& name, std::size_t size, const std::string* index = nullptr) {
    const std::string path = folder_.File(name + ".kmx");
    WriteFile(path, std::string(size, 'k'));
    if (index != nullptr) WriteFile(IndexPath(path), *index);
    return path;
  }
  // Swaps the last four characters, so "cut.kmx" gives "cut.idx". The argument must end in ".kmx".
  static std::string IndexPath(const std::string& recording) {
    return recording.substr(0, recording.size() - std::strlen(".kmx")) + ".idx";
  }
  // A value of std::nullopt is stored as NULL, while an empty string is stored as an empty text;
  // the tests use both as "missing". The defaults give a row that needs no repair.
  void AddRow(int id, const RawValue& path, const RawValue& start = kStart, const RawValue& end = kEnd) {
    ASSERT_TRUE(RawDatabase(database_path())
                    .Execute("INSERT INTO recordlog (ID, StartTime, EndTime, RecEvent, FileURL, ErrorMark) "
                             "VALUES (?, ?, ?, 1, ?, 0)",
                             {std::to_string(id), start, end, path}));
  }
  // (FileURL, StartTime, EndTime) of every row left after the start-up.
  std::vector<RawRow> RowsAfterStart() {
    Initialise();
    // The library is closed before the rows are read, so the result is its finished state. Rows
    // come back sorted by path, so expected lists must be in that order too.
    DBDllClose();
    return RawDatabase(database_path()).Query("SELECT FileURL, StartTime, EndTime FROM recordlog ORDER BY FileURL");
  }
  static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
};

// A path to no file, an empty path and a NULL path all count as having no recording; only row 4
// stays.
TEST_F(RecordLogUpkeep, RowsWithoutTheirRecordingAreRemoved) {
  const std::string kept = Recording("kept", kMinRecordingSize);
  AddRow(1, folder_.File("gone.kmx"));
  AddRow(2, std::string());
  AddRow(3, std::nullopt);
  AddRow(4, kept);
  EXPECT_EQ(RowsAfterStart(), (std::vector<RawRow>{{kept, kStart, kEnd}}));
}

TEST_F(RecordLogUpkeep, RecordingsShorterThan1024BytesGoWithTheirIndexAndRow) {
  const std::string index = Index(2, 0);
  // One byte below the limit: 1023 bytes are removed, 1024 are kept.
  const std::string short_one = Recording("short", kMinRecordingSize - 1, &index);
  const std::string long_enough = Recording("enough", kMinRecordingSize, &index);
  AddRow(1, short_one);
  AddRow(2, long_enough);
  EXPECT_EQ(RowsAfterStart(), (std::vector<RawRow>{{long_enough, kStart, kEnd}}));
  EXPECT_FALSE(Exists(short_one));
  EXPECT_FALSE(Exists(IndexPath(short_one)));
  EXPECT_TRUE(Exists(long_enough));
  EXPECT_EQ(ReadFile(IndexPath(long_enough)), index) << "an index is only cut when the end time is missing";
}

TEST_F(RecordLogUpkeep, MissingEndTimeComesFromTheLastCompleteIndexEntry) {
  // Ten entries and 7 bytes make 367 bytes. Dividing by 36 gives 10 complete entries, the last
  // starting at byte 324 with 10:09:00, and the file is cut to 360 bytes.
  const std::string index = Index(10, 7);
  const std::string path = Recording("cut", kMinRecordingSize, &index);
  AddRow(1, path, kStart, std::nullopt);
  EXPECT_EQ(RowsAfterStart(), (std::vector<RawRow>{{path, kStart, "2024-06-01 10:09:00"}}));
  EXPECT_EQ(ReadFile(IndexPath(path)), index.substr(0, 10 * kIndexEntrySize));
}

// The last complete entry has month 13, and the search does not go back to the valid third one.
// The old text stays in the row, yet the 148 bytes are still cut to 144, that is four entries.
TEST_F(RecordLogUpkeep, InvalidLastEntryKeepsTheEndTimeEmptyButTheIndexIsStillCut) {
  const std::string index = Index(3, 0) + IndexEntry(MakeTime(2024, 13, 1, 0, 0, 0)) + "tail";
  const std::string path = Recording("month13", kMinRecordingSize, &index);
  AddRow(1, path, kStart, "not a date");
  EXPECT_EQ(RowsAfterStart(), (std::vector<RawRow>{{path, kStart, "not a date"}}));
  EXPECT_EQ(ReadFile(IndexPath(path)).size(), 4 * kIndexEntrySize);
}

// Seven bytes hold no complete entry, so the index is cut to nothing and the end time stays NULL.
// Where no index file exists, none may be created by the attempt to cut it.
TEST_F(RecordLogUpkeep, IndexesWithoutACompleteEntry) {
  const std::string tiny_index = Index(0, 7);
  const std::string tiny = Recording("tiny", kMinRecordingSize, &tiny_index);
  const std::string no_index = Recording("noindex", kMinRecordingSize);
  AddRow(1, tiny, kStart, std::nullopt);
  AddRow(2, no_index, kStart, std::nullopt);
  EXPECT_EQ(RowsAfterStart(), (std::vector<RawRow>{{no_index, kStart, std::nullopt}, {tiny, kStart, std::nullopt}}));
  EXPECT_EQ(ReadFile(IndexPath(tiny)), "");
  EXPECT_FALSE(Exists(IndexPath(no_index)));
}

TEST_F(RecordLogUpkeep, MissingStartTimeBecomesTheRecordingsCreationTimeInLocalTime) {
  // Five and a half hours east of UTC, so that a time stored in UTC (or in a
  // zone of whole hours) is far outside the window below.
  const ScopedTimeZone zone("KBT-5:30");
  // File times need not come from the clock time() reads: the kernel's coarse
  // clock lags it, and a file server's clock may run a little ahead of ours.
  const std::string before = LocalTimeText(-2);
  const std::string path = Recording("nostart", kMinRecordingSize);
  const std::string after = LocalTimeText(2);
  AddRow(1, path, std::nullopt, kEnd);
  const std::vector<RawRow> rows = RowsAfterStart();
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_TRUE(rows[0][1].has_value());
  EXPECT_GE(*rows[0][1], before);
  EXPECT_LE(*rows[0][1], after);
  EXPECT_EQ(rows[0][2], kEnd);
}

TEST_F(RecordLogUpkeep, BothTimesAreRepairedInOneStart) {
  const std::string index = Index(4, 0);
  const std::string path = Recording("both", kMinRecordingSize, &index);
  // The start is an empty text and the end NULL, so both forms of "missing" are repaired in the
  // same row.
  AddRow(1, path, "", std::nullopt);
  const std::vector<RawRow> rows = RowsAfterStart();
  ASSERT_EQ(rows.size(), 1u);
  // The start depends on when the test runs, so only its presence and its length of 19 characters
  // are checked.
  EXPECT_TRUE(rows[0][1].has_value() && rows[0][1]->size() == std::strlen(kStart)) << rows[0][1].value_or("NULL");
  // Four entries starting at 10:00 put the last at 10:03.
  EXPECT_EQ(rows[0][2], "2024-06-01 10:03:00");
}

}  // namespace
}  // namespace dvr::test
