// The cursor over a recording still being written, whose last second has
// frames but no index entry yet: a range that ends with the last indexed
// second ends before that second, in both directions, also when the
// second's frames reach the file only after the cursor was opened (the
// engine's tests play such ranges with the frames there from the start).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/recording_files.h"
#include "reference/capturist/kmx_format.h"
#include "reference/playback_engine/recording_cursor.h"
#include "tests/reference/playback_engine/cut_recording.h"
#include "tests/reference/recording_support/recording_support.h"
#include "tests/support/make_system_time.h"
#include "tests/support/temporary_folder.h"

namespace dvr::test {
namespace {

class RecordingCursorTest : public testing::Test {
 protected:
  void SetUp() override {
    recording_.path = folder_.File("cam.kmx");
    recording_.start = MakeTime(2026, 5, 1, 23, 59, 58);
    recording_.seconds = 4;
    recording_.frames_per_second = 10;
    cut_ = folder_.File("cut.kmx");
    WriteCutRecording(recording_, kFramesBeforeTheCut, cut_);
    char index_path[kPathBuffer];
    MakeIndexPath(cut_.c_str(), index_path);
    IndexFileReader reader;
    ASSERT_TRUE(reader.Open(index_path));
    for (IndexEntry entry; reader.Next(&entry);) entries_.push_back(entry);
    ASSERT_EQ(entries_.size(), 3u);   // the fourth second has frames but no entry
  }

  // Leaves in the file only the first half of the fourth second's first
  // frame header, as a recorder writing it may; returns the bytes cut off.
  std::string CutInsideTheFourthSecondsFirstFrame() {
    const std::vector<ScannedFrame> frames = ScanFrames(cut_);
    EXPECT_EQ(frames.size(), static_cast<std::size_t>(kFramesBeforeTheCut));
    const std::string bytes = ReadFile(cut_);
    const auto kept = static_cast<std::size_t>(frames.at(30).frame.offset + kmx::kFrameHeaderSize / 2);
    WriteFile(cut_, bytes.substr(0, kept));
    return bytes.substr(kept);
  }

  // The picture numbers of the frames read one way until the cursor stops;
  // -1 for a stop at a damaged place.
  std::vector<int> Read(engine::RecordingCursor& cursor, bool backward) {
    const int64_t start = kmx::MillisecondsOf(recording_.start);
    std::vector<int> numbers;
    engine::CursorFrame frame;
    for (;;) {
      const engine::CursorStep step = backward ? cursor.Previous(&frame) : cursor.Next(&frame);
      if (step == engine::CursorStep::Bound) return numbers;
      if (step == engine::CursorStep::Damaged) {
        numbers.push_back(-1);
        return numbers;
      }
      numbers.push_back(static_cast<int>((kmx::MillisecondsOf(frame.frame.info.time) - start) *
                                         recording_.frames_per_second / 1000));
    }
  }

  static std::vector<int> Pictures(int first, int last, int step) {
    std::vector<int> numbers;
    for (int number = first; number != last + step; number += step) numbers.push_back(number);
    return numbers;
  }

  static constexpr int kFramesBeforeTheCut = 35;   // five frames into the fourth second
  TemporaryFolder folder_;
  SyntheticRecording recording_;
  std::string cut_;
  std::vector<IndexEntry> entries_;
};

TEST_F(RecordingCursorTest, ALaterSecondThatArrivesAfterOpeningStillEndsTheRange) {
  for (const bool backward : {false, true}) {
    SCOPED_TRACE(backward ? "backward" : "forward");
    const std::string rest = CutInsideTheFourthSecondsFirstFrame();
    engine::RecordingCursor cursor;
    ASSERT_TRUE(cursor.Open(cut_, entries_[1].position, entries_[2].position));
    std::ofstream(cut_, std::ios::binary | std::ios::app) << rest;
    EXPECT_EQ(Read(cursor, backward), backward ? Pictures(29, 10, -1) : Pictures(10, 29, 1));
    EXPECT_EQ(ScanFrames(cut_).size(), static_cast<std::size_t>(kFramesBeforeTheCut));   // the file is whole again
  }
}

// The end offset tells a range that ends with the last indexed second from
// one that ends beyond the index (0, or the file's length), which keeps the
// unfinished fourth second.
struct RangeEnd {
  const char* label;
  bool beyond_the_index;  // else the end offset is the last entry's position
  bool at_file_length;    // beyond the index: the file's length, else 0
};

TEST_F(RecordingCursorTest, TheEndOffsetSaysWhetherTheUnfinishedLastSecondBelongsToTheRange) {
  constexpr RangeEnd kCases[] = {
      {"ends with the last indexed second", false, false},
      {"end offset 0", true, false},
      {"end offset at the file's length", true, true},
  };
  const auto length = static_cast<int32_t>(ReadFile(cut_).size());
  for (const RangeEnd& end : kCases) {
    SCOPED_TRACE(end.label);
    const int32_t end_offset = !end.beyond_the_index ? entries_[2].position : end.at_file_length ? length : 0;
    const int last = end.beyond_the_index ? kFramesBeforeTheCut - 1 : 29;
    for (const bool backward : {false, true}) {
      SCOPED_TRACE(backward ? "backward" : "forward");
      engine::RecordingCursor cursor;
      ASSERT_TRUE(cursor.Open(cut_, entries_[1].position, end_offset));
      EXPECT_EQ(Read(cursor, backward), backward ? Pictures(last, 10, -1) : Pictures(10, last, 1));
    }
  }
}

}  // namespace
}  // namespace dvr::test
