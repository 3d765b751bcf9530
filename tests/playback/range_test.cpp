// Time ranges: the offsets taken from a recording's index file and where
// they are applied in a list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "playback/file_open.h"
#include "tests/playback/playback_fixture.h"
#include "tests/support/make_system_time.h"

namespace dvr::test {
namespace {

using Op = PlaybackOperation;

// With 60 entries ten bytes apart the positions run from 1000 for second 0 to 1590 for second 59,
// so 0 is no entry's position and an expected end of 0 can only mean that no end offset was set.
constexpr int32_t kFirstPosition = 1000;
constexpr int32_t kPositionStep = 10;
constexpr int kEntries = 60;

const SYSTEMTIME kIndexStart = MakeTime(2024, 3, 9, 10, 0, 0);

// Swaps a four-character extension, so "a.kmx" gives "a.idx"; a recording's name here must end in
// one.
std::string IndexOf(const std::string& recording) { return recording.substr(0, recording.size() - 4) + ".idx"; }

class RangeTest : public PlaybackTest {
 protected:
  // A channel over names, each with a one-a-second index from kIndexStart,
  // asking for the range start..end.
  int AddRangeChannel(const std::vector<std::string>& names, const SYSTEMTIME& start, const SYSTEMTIME& end,
                      bool apply_end) {
    const int channel = AddChannel(names);
    for (const std::string& name : names) {
      WriteIndex(IndexOf(Path(name)), IndexEverySecond(kIndexStart, kEntries, kFirstPosition, kPositionStep));
    }
    // The range goes into the channel's record before PlaybackStart, because the offsets are
    // worked out when a file is opened.
    PlaybackChannel* record = Record(channel);
    record->time_range = 1;
    record->range_start = start;
    record->range_end = end;
    record->range_end_flag = apply_end ? 1 : 0;
    return channel;
  }
  // One start and end pair for each open the engine was asked for, so comparing the whole list
  // also checks how many files were opened.
  std::vector<std::pair<int32_t, int32_t>> OpenedOffsets(int channel) const {
    std::vector<std::pair<int32_t, int32_t>> offsets;
    for (const auto& call : engine_.Calls(Op::kOpenFile, channel)) {
      offsets.emplace_back(call.open_params.range_start_offset, call.open_params.range_end_offset);
    }
    return offsets;
  }
};

// An expected_end of 0 means that the file plays to its end, either because no end applies or
// because the index stops before the range does.
struct RangeCase {
  const char* name;
  SYSTEMTIME start;
  SYSTEMTIME end;
  bool apply_end;
  int32_t expected_start;  // kFileLength: the recording's length
  int32_t expected_end;
};

void PrintTo(const RangeCase& row, std::ostream* out) { *out << row.name; }

// PositionAt(5) is 1000 + 5 * 10 = 1050. It is constexpr so that the table's positions are fixed
// when it is compiled.
constexpr int32_t PositionAt(int second) { return kFirstPosition + second * kPositionStep; }
// A range that holds no second of the index starts at the file's end.
constexpr int32_t kFileLength = -1;

// Both ends of a range are inclusive: an end at 10:00:59, the last entry, gives 1590, while
// 10:01:00 lies past the index and gives 0. A start before the index moves up to the first entry,
// 1000. A range that holds no entry, including one whose end precedes its start, gives the file's
// length and 0. When the end is not applied its time is ignored, even if it lies before the start.
const RangeCase kRangeCases[] = {
    {"inside", MakeTime(2024, 3, 9, 10, 0, 5), MakeTime(2024, 3, 9, 10, 0, 20), true, PositionAt(5), PositionAt(20)},
    {"end_not_applied", MakeTime(2024, 3, 9, 10, 0, 5), MakeTime(2024, 3, 9, 10, 0, 20), false, PositionAt(5), 0},
    {"start_before_index", MakeTime(2024, 3, 9, 9, 0, 0), MakeTime(2024, 3, 9, 10, 0, 1), true, PositionAt(0),
     PositionAt(1)},
    {"start_after_index", MakeTime(2024, 3, 9, 11, 0, 0), MakeTime(2024, 3, 9, 12, 0, 0), true, kFileLength, 0},
    {"start_after_index_end_not_applied", MakeTime(2024, 3, 9, 10, 1, 0), MakeTime(2024, 3, 9, 9, 0, 0), false,
     kFileLength, 0},
    {"start_at_last_entry", MakeTime(2024, 3, 9, 10, 0, 59), MakeTime(2024, 3, 9, 12, 0, 0), true,
     PositionAt(kEntries - 1), 0},
    {"end_after_index", MakeTime(2024, 3, 9, 10, 0, 5), MakeTime(2024, 3, 9, 10, 1, 0), true, PositionAt(5), 0},
    {"end_at_last_entry", MakeTime(2024, 3, 9, 10, 0, 5), MakeTime(2024, 3, 9, 10, 0, 59), true, PositionAt(5),
     PositionAt(kEntries - 1)},
    {"end_before_index", MakeTime(2024, 3, 9, 9, 0, 0), MakeTime(2024, 3, 9, 9, 59, 59), true, kFileLength, 0},
    {"end_at_first_entry", MakeTime(2024, 3, 9, 9, 0, 0), MakeTime(2024, 3, 9, 10, 0, 0), true, PositionAt(0),
     PositionAt(0)},
    {"end_before_start", MakeTime(2024, 3, 9, 10, 0, 30), MakeTime(2024, 3, 9, 9, 0, 0), true, kFileLength, 0},
    {"milliseconds_ignored", MakeTime(2024, 3, 9, 10, 0, 7), MakeTime(2024, 3, 9, 10, 0, 7), true, PositionAt(7),
     PositionAt(7)},
};

class RangeOffsetsTest : public RangeTest, public testing::WithParamInterface<RangeCase> {};

TEST_P(RangeOffsetsTest, OneFileTakesBothOffsets) {
  const RangeCase& row = GetParam();
  SYSTEMTIME start = row.start;
  // Every row starts 999 ms into its second. In milliseconds_ignored, 10:00:07.999 would be later
  // than the end at 10:00:07 if milliseconds counted, and the range would hold nothing.
  start.wMilliseconds = 999;
  RecordStatusReports();
  const int channel = AddRangeChannel({"a.kmx"}, start, row.end, row.apply_end);
  // The size is known only once the recording is on disk, so the table carries -1 and it is
  // replaced here, after the channel is made.
  const int32_t expected_start = row.expected_start == kFileLength
                                     ? static_cast<int32_t>(std::filesystem::file_size(Path("a.kmx")))
                                     : row.expected_start;
  ASSERT_EQ(PlaybackStart(channel, nullptr, nullptr, 0, 1), 1);
  EXPECT_EQ(OpenedOffsets(channel), (std::vector<std::pair<int32_t, int32_t>>{{expected_start, row.expected_end}}));
  // The record keeps the same pair that the engine was given.
  EXPECT_EQ(Record(channel)->range_start_offset, expected_start);
  EXPECT_EQ(Record(channel)->range_end_offset, row.expected_end);
  // This holds for the empty ranges too: a start at the file's length is still a successful open,
  // unlike a missing index.
  EXPECT_TRUE(reports_.empty()) << "the open is no failure";
  EXPECT_TRUE(database_.Statements().empty()) << "the file is not marked";
}

// The row's name becomes part of the test's name, so it must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Ranges, RangeOffsetsTest, testing::ValuesIn(kRangeCases),
                         [](const testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

// The three indexes cover the same minute, so the first and last file give the same pair, 1050 and
// 1200. Each of these two takes both offsets, not just the one for its side of the list.
TEST_F(RangeTest, ThreeFilesApplyTheRangeToTheirEndsOnly) {
  const int channel = AddRangeChannel({"a.kmx", "b.kmx", "c.kmx"}, MakeTime(2024, 3, 9, 10, 0, 5),
                                      MakeTime(2024, 3, 9, 10, 0, 20), true);
  ASSERT_EQ(PlaybackStart(channel, nullptr, nullptr, 0, 1), 1);
  // Each call moves on to the next file, which makes three opens with the one from PlaybackStart.
  ASSERT_EQ(PlaybackPlayNext(channel, 0, nullptr), 1);
  ASSERT_EQ(PlaybackPlayNext(channel, 0, nullptr), 1);
  const std::pair<int32_t, int32_t> range{PositionAt(5), PositionAt(20)};
  EXPECT_EQ(OpenedOffsets(channel), (std::vector<std::pair<int32_t, int32_t>>{range, {0, 0}, range}));
}

TEST_F(RangeTest, AMissingIndexFailsTheOpen) {
  RecordStatusReports();
  // AddChannel writes no index, which is what sets this channel apart from one made by
  // AddRangeChannel.
  const int channel = AddChannel({"a.kmx"});
  Record(channel)->time_range = 1;
  EXPECT_EQ(PlaybackStart(channel, nullptr, nullptr, 0, 0), 0);
  // The index is looked up before the engine is asked, so the open fails without reaching it.
  EXPECT_EQ(engine_.Count(Op::kOpenFile), 0);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].code, REWINDLE_STATUS_OPEN_FAILED);
  // The failure writes one statement to the database, where a range that merely holds nothing
  // writes none.
  EXPECT_EQ(database_.Statements().size(), 1u);
}

TEST_F(RangeTest, TheIndexEndsAtAnInvalidEntry) {
  std::vector<TestIndexEntry> entries = IndexEverySecond(kIndexStart, 10, kFirstPosition, kPositionStep);
  // Month 13 makes the fifth entry invalid, so only seconds 0 to 3 can be read, although ten
  // entries are in the file.
  entries[4].time.wMonth = 13;
  const std::string recording = Path("a.kmx");
  WriteRecording(recording, kStreamWithoutSound);
  WriteIndex(IndexOf(recording), entries);
  playback::RangeOffsets offsets;
  ASSERT_TRUE(playback::FindRangeOffsets(recording.c_str(), MakeTime(2024, 3, 9, 10, 0, 2),
                                         MakeTime(2024, 3, 9, 10, 0, 8), true, &offsets));
  EXPECT_EQ(offsets.start, PositionAt(2));
  // The index ends at the invalid entry, before the range does: the range
  // plays to the end of the file rather than lose what has no entry.
  EXPECT_EQ(offsets.end, 0) << "entries after the invalid one are not read";
  // Second 6 has a valid entry, but it comes after the invalid one. The last readable second is 3,
  // so the range starts too late.
  ASSERT_TRUE(playback::FindRangeOffsets(recording.c_str(), MakeTime(2024, 3, 9, 10, 0, 6),
                                         MakeTime(2024, 3, 9, 10, 0, 8), true, &offsets));
  EXPECT_EQ(offsets.start, static_cast<int32_t>(std::filesystem::file_size(recording)))
      << "the range holds no second of what can be read";
  EXPECT_EQ(offsets.end, 0);
  // Without an index file the answer is false, while an index that is cut short or empty still
  // gives true and a pair of offsets.
  EXPECT_FALSE(playback::FindRangeOffsets(Path("none.kmx").c_str(), kIndexStart, kIndexStart, true, &offsets));
}

TEST_F(RangeTest, ARangeInAGapOfTheIndexHoldsNothingAndAnEmptyIndexTellsNoTime) {
  const std::string recording = Path("a.kmx");
  WriteRecording(recording, kStreamWithoutSound);
  std::vector<TestIndexEntry> entries = IndexEverySecond(kIndexStart, 5, kFirstPosition, kPositionStep);
  // The second block is five minutes later but its positions carry on from 1040 to 1050, so the
  // gap is in time only and not in the file.
  for (TestIndexEntry entry : IndexEverySecond(MakeTime(2024, 3, 9, 10, 5, 0), 5, PositionAt(5), kPositionStep)) {
    entries.push_back(entry);
  }
  WriteIndex(IndexOf(recording), entries);
  playback::RangeOffsets offsets;
  ASSERT_TRUE(playback::FindRangeOffsets(recording.c_str(), MakeTime(2024, 3, 9, 10, 1, 0),
                                         MakeTime(2024, 3, 9, 10, 2, 0), true, &offsets));
  EXPECT_EQ(offsets.start, static_cast<int32_t>(std::filesystem::file_size(recording)));
  EXPECT_EQ(offsets.end, 0);
  // The start lies in the gap and moves up to the next entry, 10:05:00, which is also the end;
  // both offsets are therefore 1050.
  ASSERT_TRUE(playback::FindRangeOffsets(recording.c_str(), MakeTime(2024, 3, 9, 10, 1, 0),
                                         MakeTime(2024, 3, 9, 10, 5, 0), true, &offsets));
  EXPECT_EQ(offsets.start, PositionAt(5)) << "the range reaches the first second after the gap";
  EXPECT_EQ(offsets.end, PositionAt(5));

  // An index without entries cannot show that the range misses the recording, so the whole file is
  // played: 0 and 0, not the file's length as in the gap.
  WriteIndex(IndexOf(recording), {});
  ASSERT_TRUE(playback::FindRangeOffsets(recording.c_str(), MakeTime(2024, 3, 9, 10, 1, 0),
                                         MakeTime(2024, 3, 9, 10, 2, 0), true, &offsets));
  // The struct still held 1050 twice from the call before, so the zeros show that both fields are
  // written on this path as well.
  EXPECT_EQ(offsets.start, 0);
  EXPECT_EQ(offsets.end, 0);
}

}  // namespace
}  // namespace dvr::test
