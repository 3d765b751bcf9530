// The reference companion library as a host and the live library use it:
// recordings of JPEG frames, file limits, record log rows in Keepbook, the
// names and flags it answers, and what a killed recorder leaves behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/recording_files.h"
#include "common/system_time.h"
#include "keepbook.h"
#include "reference/capturist/kmx_format.h"
#include "tests/database/fixture/database_fixture.h"
#include "tests/reference/recording_support/recording_support.h"
#include "tests/support/command_output.h"
#include "tests/support/make_system_time.h"
#include "tests/support/temporary_folder.h"

namespace dvr::test {
namespace {

// Slots are numbered from 1 to CAPTURIST_SLOTS, and the number is written into file names with two
// digits, so slot 3 records as slot03_....
constexpr int kSlot = 3;
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kFramesPerSecond = 10;
// 1000 / 10 is 100 ms with no remainder, so pictures 0, 10, 20 and so on fall exactly on whole
// seconds. The tests turn a picture number into its second by dividing by the rate, and a rate
// that does not divide 1000 would break that.
constexpr int kFrameMilliseconds = 1000 / kFramesPerSecond;

// Every test gets its own module and its own empty folder. The members are destroyed in reverse
// order, the folder before the module, so the recordings have to be stopped in TearDown while the
// folder still exists.
class CapturistTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs on a module that
  // refused its settings.
  void SetUp() override { ASSERT_EQ(Setup(0, 0, nullptr), 1); }
  void TearDown() override { capturist_.stop_all(); }

  // A limit of 0 leaves that limit out: with both at 0 the three-second recording below stays one
  // file. A test may call this again before start to replace the settings made by SetUp.
  int Setup(uint32_t file_bytes, uint32_t file_seconds, void* keepbook) {
    CapturistSettings settings{};
    settings.folder = folder_.path().c_str();
    settings.keepbook_module = keepbook;
    settings.file_bytes = file_bytes;
    settings.file_seconds = file_seconds;
    return capturist_.setup(&settings);
  }

  // Feeds pictures 0..count-1 of slot, picture i at start + i × 100 ms.
  void FeedPictures(int slot, int first, int count, uint8_t kind = kmx::kKeyPicture) {
    // The loop variable is the absolute picture number, not a count within this call. A second
    // call with a higher first therefore continues the same clock, and one with a lower first
    // makes the device clock run back.
    for (int i = first; i < first + count; ++i) {
      const SYSTEMTIME time = TimeAfter(start_, int64_t{i} * kFrameMilliseconds);
      // The picture number also goes into the JPEG, so a payload read back from a file shows which
      // picture it was.
      capturist_.Feed(slot, MakeJpeg(kWidth, kHeight, i), kind, time, static_cast<uint32_t>(i * kFrameMilliseconds),
                      kWidth, kHeight);
    }
  }

  CapturistModule capturist_;
  TemporaryFolder folder_;
  // The start lies on a whole second, so the first second holds all ten of its pictures. It also
  // fixes the expected name, 20260314_092650.
  SYSTEMTIME start_ = MakeTime(2026, 3, 14, 9, 26, 50);
};

// Every entry of the index points at the first frame of its second, entries
// run in time order one second apart, and every frame in the file belongs to
// an indexed second or to the unfinished one after the last entry.
void ExpectIndexMatchesFrames(const std::string& path, int expected_entries) {
  char index_path[kPathBuffer];
  MakeIndexPath(path.c_str(), index_path);
  IndexFileReader reader;
  // A fatal assertion in this helper ends only the helper; the test that called it carries on with
  // its next line.
  ASSERT_TRUE(reader.Open(index_path));
  std::vector<IndexEntry> entries;
  IndexEntry entry;
  while (reader.Next(&entry)) entries.push_back(entry);
  ASSERT_EQ(static_cast<int>(entries.size()), expected_entries) << path;

  const std::vector<ScannedFrame> frames = ScanFrames(path);
  // The cursor moves forward only and is kept from one entry to the next, so the frames are walked
  // once. An entry that points backwards or into the middle of a frame leaves the cursor on a
  // frame with another offset, and the comparison below fails.
  std::size_t frame = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    while (frame < frames.size() && frames[frame].frame.offset < static_cast<uint64_t>(entries[i].position)) ++frame;
    // The walk may run off the end when an entry points past the last frame, so this must come
    // before frames[frame] is used.
    ASSERT_LT(frame, frames.size());
    EXPECT_EQ(frames[frame].frame.offset, static_cast<uint64_t>(entries[i].position));
    EXPECT_EQ(CompareSystemTimes(frames[frame].frame.info.time, entries[i].time), 0);
    // An entry names the whole second even when its first frame comes later in it, as with a run
    // that begins at picture 4, 400 ms into the second.
    EXPECT_EQ(entries[i].time.wMilliseconds, 0);
    if (i > 0) {
      EXPECT_EQ(kmx::MillisecondsOf(entries[i].time) - kmx::MillisecondsOf(entries[i - 1].time), 1000);
    }
  }
}

TEST_F(CapturistTest, RecordsFramesIntoARecordingAndItsIndex) {
  capturist_.initial(kSlot, "10.1.2.3", "Live3", 1);
  ASSERT_EQ(capturist_.start(kSlot, 1), 1);
  FeedPictures(kSlot, 0, 3 * kFramesPerSecond);
  char name[CAPTURIST_FILE_NAME_BUFFER];
  // The name has to be asked for while the slot records; once stop has returned, the same call
  // answers 0.
  ASSERT_EQ(capturist_.get_file_name(kSlot, name), 1);
  ASSERT_EQ(capturist_.stop(kSlot), 1);
  EXPECT_EQ(capturist_.get_file_name(kSlot, name), 0);

  const std::vector<std::string> recordings = FilesWithExtension(folder_.path(), ".kmx");
  ASSERT_EQ(recordings.size(), 1u);
  EXPECT_EQ(recordings[0], std::string(name));
  EXPECT_EQ(recordings[0], folder_.File("slot03_20260314_092650.kmx"));

  RecordingHeader header;
  ASSERT_TRUE(ReadRecordingHeader(recordings[0].c_str(), &header));
  EXPECT_EQ(CompareSystemTimes(header.start_time, start_), 0);
  // No picture 30 arrives to close the third second, so stop itself must finish it. Without that
  // the header would give 2 and the index would hold two entries.
  EXPECT_EQ(header.Length(), 3u);
  EXPECT_EQ(header.stream_type, kmx::kStreamMjpeg);
  EXPECT_FALSE(header.HasSound());
  ExpectIndexMatchesFrames(recordings[0], 3);

  const std::vector<ScannedFrame> frames = ScanFrames(recordings[0]);
  ASSERT_EQ(frames.size(), static_cast<std::size_t>(3 * kFramesPerSecond));
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // Comparing whole payloads in order shows a picture that was dropped, doubled, swapped or
    // changed on its way to the file.
    EXPECT_EQ(frames[i].payload, MakeJpeg(kWidth, kHeight, static_cast<int>(i))) << i;
    EXPECT_EQ(kmx::MillisecondsOf(frames[i].frame.info.time) - kmx::MillisecondsOf(start_),
              static_cast<int64_t>(i) * kFrameMilliseconds);
    EXPECT_EQ(frames[i].frame.info.width, kWidth);
  }
}

TEST_F(CapturistTest, RecordedPicturesDecodeWithFfmpeg) {
  ASSERT_EQ(capturist_.start(kSlot, 1), 1);
  FeedPictures(kSlot, 0, kFramesPerSecond);
  capturist_.stop(kSlot);
  const std::vector<std::string> recordings = FilesWithExtension(folder_.path(), ".kmx");
  ASSERT_EQ(recordings.size(), 1u);
  const std::string stream = folder_.File("pictures.mjpeg");
  {
    // The stream lives in its own block so that it is flushed and closed before ffprobe opens the
    // file. Only the payloads are written, without the frame headers, which leaves a plain MJPEG
    // stream.
    std::ofstream out(stream, std::ios::binary);
    for (const ScannedFrame& frame : ScanFrames(recordings[0])) {
      out.write(reinterpret_cast<const char*>(frame.payload.data()), static_cast<std::streamsize>(frame.payload.size()));
    }
  }
  const std::string report = folder_.File("probe.txt");
  // With -count_frames ffprobe decodes the stream and reports how many frames it really read,
  // instead of relying on a stored count.
  ASSERT_EQ(RunCommand("ffprobe -v error -f mjpeg -count_frames -select_streams v:0 -show_entries "
                       "stream=width,height,nb_read_frames -of default=noprint_wrappers=1 '" +
                       stream + "' > '" + report + "'")
                .exit_status,
            0);
  EXPECT_EQ(ReadFile(report), "width=64\nheight=48\nnb_read_frames=10\n");
  // The -xerror option turns a decoding error into a failing exit status, which is all this check
  // looks at.
  EXPECT_EQ(RunCommand("ffmpeg -v error -xerror -f mjpeg -i '" + stream + "' -f null - 2>/dev/null").exit_status,
            0);
}

TEST_F(CapturistTest, SoundFramesMarkTheStreamTypeAndStayInOrder) {
  ASSERT_EQ(capturist_.start(kSlot, 1), 1);
  const std::vector<unsigned char> sound(320, 0x7F);
  for (int i = 0; i < 2 * kFramesPerSecond; ++i) {
    FeedPictures(kSlot, i, 1);
    // Each block lies 50 ms after its picture, halfway to the next one. Pictures therefore take
    // the even places in the file and sound the odd ones, 40 frames for two seconds.
    capturist_.Feed(kSlot, sound, kmx::kSound, TimeAfter(start_, int64_t{i} * kFrameMilliseconds + 50), 0);
  }
  capturist_.stop(kSlot);
  const std::vector<std::string> recordings = FilesWithExtension(folder_.path(), ".kmx");
  ASSERT_EQ(recordings.size(), 1u);
  RecordingHeader header;
  ASSERT_TRUE(ReadRecordingHeader(recordings[0].c_str(), &header));
  // The file opens with a picture, so the stream type has to change once sound follows; a
  // recording of pictures alone keeps kStreamMjpeg.
  EXPECT_EQ(header.stream_type, kmx::kStreamMjpegWithSound);
  EXPECT_TRUE(header.HasSound());
  const std::vector<ScannedFrame> frames = ScanFrames(recordings[0]);
  ASSERT_EQ(frames.size(), static_cast<std::size_t>(4 * kFramesPerSecond));
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].frame.info.kind, i % 2 == 0 ? kmx::kKeyPicture : kmx::kSound) << i;
  }
  EXPECT_EQ(frames[1].frame.info.coding, kmx::kCodingMuLaw);
  EXPECT_EQ(frames[1].payload, sound);
}

// Sound from a device that sends no clock with it lies between pictures that
// carry the device clock, which here is months away from this computer's: the
// blocks take the last picture's time, so the recording stays one file in
// time order.
TEST_F(CapturistTest, SoundWithoutADeviceTimeTakesTheLastPicturesTime) {
  ASSERT_EQ(capturist_.start(kSlot, 1), 1);
  const std::vector<unsigned char> sound(320, 0x7F);
  for (int i = 0; i < 2 * kFramesPerSecond; ++i) {
    FeedPictures(kSlot, i, 1);
    // An all-zero SYSTEMTIME stands for a missing device time.
    capturist_.Feed(kSlot, sound, kmx::kSound, SYSTEMTIME{}, 0);
  }
  capturist_.stop(kSlot);
  const std::vector<std::string> recordings = FilesWithExtension(folder_.path(), ".kmx");
  ASSERT_EQ(recordings.size(), 1u);
  const std::vector<ScannedFrame> frames = ScanFrames(recordings[0]);
  ASSERT_EQ(frames.size(), static_cast<std::size_t>(4 * kFramesPerSecond));
  for (std::size_t i = 1; i < frames.size(); i += 2) {
    // Sound sits at the odd places, so i - 1 is the picture fed just before it. The block sent
    // after picture 9 must stay in the first second and not open another.
    EXPECT_EQ(CompareSystemTimes(frames[i].frame.info.time, frames[i - 1].frame.info.time), 0) << i;
  }
  ExpectIndexMatchesFrames(recordings[0], 2);
}

TEST_F(CapturistTest, AFileStartsOnlyAtAKeyPicture) {
  ASSERT_EQ(capturist_.start(kSlot, 1), 1);
  FeedPictures(kSlot, 0, 5, kmx::kPicture);
  char name[CAPTURIST_FILE_NAME_BUFFER];
  // Recording and having a file are separate states: after start the slot counts as recording, but
  // it has no file name until a key picture opens one.
  EXPECT_EQ(capturist_.get_file_name(kSlot, name), 0);
  EXPECT_EQ(capturist_.is_recording(kSlot), 1);
  FeedPictures(kSlot, 5, 5);
  capturist_.stop(kSlot);
  const std::vector<std::string> recordings = FilesWithExtension(folder_.path(), ".kmx");
  ASSERT_EQ(recordings.size(), 1u);
  const std::vector<ScannedFrame> frames = ScanFrames(recordings[0]);
  // Pictures 0 to 4 cannot be decoded on their own and are dropped, so the file holds 5 to 9 and
  // opens with picture 5.
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[0].payload, MakeJpeg(kWidth, kHeight, 5));
}

struct LimitCase {
  const char* name;
  uint32_t file_bytes;
  uint32_t file_seconds;
  int seconds_fed;
  // One number for each expected file, in order, giving its whole seconds: five seconds under a
  // limit of two seconds make {2, 2, 1}.
  std::vector<int> entries_per_file;
};

class CapturistLimitTest : public CapturistTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(CapturistLimitTest, StartsANewFileAtTheLimit) {
  const LimitCase& limit = GetParam();
  // This replaces the limitless settings from SetUp and has to happen before start.
  ASSERT_EQ(Setup(limit.file_bytes, limit.file_seconds, nullptr), 1);
  ASSERT_EQ(capturist_.start(kSlot, 2), 1);
  FeedPictures(kSlot, 0, limit.seconds_fed * kFramesPerSecond);
  capturist_.stop(kSlot);
  const std::vector<std::string> recordings = FilesWithExtension(folder_.path(), ".kmx");
  ASSERT_EQ(recordings.size(), limit.entries_per_file.size());
  // Counts the pictures in the files already checked, which is also the number of the picture the
  // next file must open with. Under the two-second limit the files begin at 0, 20 and 40, so a
  // picture lost or written twice at the change of file shows up.
  int pictures = 0;
  for (std::size_t i = 0; i < recordings.size(); ++i) {
    ExpectIndexMatchesFrames(recordings[i], limit.entries_per_file[i]);
    const std::vector<ScannedFrame> frames = ScanFrames(recordings[i]);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].payload, MakeJpeg(kWidth, kHeight, pictures)) << "file " << i << " continues the last";
    EXPECT_EQ(frames[0].frame.info.time.wMilliseconds, 0);
    pictures += static_cast<int>(frames.size());
    RecordingHeader header;
    ASSERT_TRUE(ReadRecordingHeader(recordings[i].c_str(), &header));
    EXPECT_EQ(header.Length(), static_cast<uint32_t>(limit.entries_per_file[i]));
  }
  EXPECT_EQ(pictures, limit.seconds_fed * kFramesPerSecond);
}

// Each picture is a little under 1 kB, so 15 kB hold one second and a half:
// a new file begins at the first second that starts past the limit.
INSTANTIATE_TEST_SUITE_P(Limits, CapturistLimitTest,
                         ::testing::Values(LimitCase{"seconds", 0, 2, 5, {2, 2, 1}},
                                           LimitCase{"bytes", 15000, 0, 4, {2, 2}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Recordings of one slot that start in the same device second take the
// names slotNN_<time>.kmx, then -1, -2, ...; nothing already under a name (a
// recording, an index left without its recording, a link) is truncated or
// written through.
struct PictureRun {
  // A run covers pictures first to first + count - 1; {7, 13} is 7 to 19.
  int first;
  int count;
};
struct ExpectedRecording {
  const char* name;
  std::vector<PictureRun> pictures;
};
// What already lies under the first index name before recording starts: nothing, a plain file, or
// a symbolic link to another file.
enum class Leftover { kNone, kIndex, kLinkedIndex };
struct SameSecondCase {
  const char* name;
  Leftover leftover;
  std::vector<std::vector<PictureRun>> sessions;  // each from start to stop
  std::vector<ExpectedRecording> recordings;
};

class CapturistSameSecondTest : public CapturistTest, public ::testing::WithParamInterface<SameSecondCase> {};

TEST_P(CapturistSameSecondTest, EachRecordingKeepsItsOwnFiles) {
  const SameSecondCase& same = GetParam();
  const std::string first_index = folder_.File("slot03_20260314_092650.idx");
  const std::string elsewhere = folder_.File("elsewhere.bin");
  const std::string kept = "earlier bytes that must stay";
  if (same.leftover == Leftover::kIndex) WriteFile(first_index, kept);
  if (same.leftover == Leftover::kLinkedIndex) {
    WriteFile(elsewhere, kept);
    // An open that followed this link would truncate elsewhere.bin, so that file's bytes are
    // checked at the end as well as the link.
    ASSERT_EQ(symlink(elsewhere.c_str(), first_index.c_str()), 0);
  }
  for (const std::vector<PictureRun>& session : same.sessions) {
    ASSERT_EQ(capturist_.start(kSlot, 1), 1);
    // The runs of one session follow each other without a stop. In {0, 20}, {0, 10} the second run
    // jumps back to the start time, and the recorder has to open a new file by itself.
    for (const PictureRun& run : session) FeedPictures(kSlot, run.first, run.count);
    ASSERT_EQ(capturist_.stop(kSlot), 1);
  }

  std::vector<std::string> expected_names;
  for (const ExpectedRecording& expected : same.recordings) expected_names.push_back(folder_.File(expected.name));
  // The table lists files in the order they are recorded, but '-' sorts before '.', so the name
  // ending in -1.kmx comes ahead of the plain one.
  std::sort(expected_names.begin(), expected_names.end());
  EXPECT_EQ(FilesWithExtension(folder_.path(), ".kmx"), expected_names);
  for (const ExpectedRecording& expected : same.recordings) {
    SCOPED_TRACE(expected.name);
    const std::string path = folder_.File(expected.name);
    uint64_t stopped_at = 0;
    // The scan must set this to End. It starts as another value, so a scan that never reported a
    // reason would fail too.
    kmx::FrameRead reason = kmx::FrameRead::Frame;
    const std::vector<ScannedFrame> frames = ScanFrames(path, &stopped_at, &reason);
    EXPECT_EQ(reason, kmx::FrameRead::End);
    std::vector<std::vector<unsigned char>> wanted;
    // A set, because many pictures share a second and a second counts even when it is not full:
    // pictures 7 to 19 give seconds 0 and 1, so a length of 2 and two index entries.
    std::set<int64_t> seconds;
    for (const PictureRun& run : expected.pictures) {
      for (int i = run.first; i < run.first + run.count; ++i) {
        wanted.push_back(MakeJpeg(kWidth, kHeight, i));
        seconds.insert(i / kFramesPerSecond);
      }
    }
    ASSERT_EQ(frames.size(), wanted.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].payload, wanted[i]) << "frame " << i;
    }
    RecordingHeader header;
    ASSERT_TRUE(ReadRecordingHeader(path.c_str(), &header));
    EXPECT_EQ(header.Length(), seconds.size());
    ExpectIndexMatchesFrames(path, static_cast<int>(seconds.size()));
  }
  if (same.leftover == Leftover::kIndex) {
    EXPECT_EQ(ReadFile(first_index), kept);
  }
  if (same.leftover == Leftover::kLinkedIndex) {
    EXPECT_EQ(ReadFile(elsewhere), kept);
    // The link must still be a link; a recorder that replaced it with a file of its own would
    // leave elsewhere.bin intact and pass the check above.
    EXPECT_TRUE(std::filesystem::is_symlink(first_index));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, CapturistSameSecondTest,
    ::testing::Values(
        // The device clock runs back into a second already recorded.
        SameSecondCase{"clock_repeats_a_second",
                       Leftover::kNone,
                       {{{0, 20}, {0, 10}}},
                       {{"slot03_20260314_092650.kmx", {{0, 20}}}, {"slot03_20260314_092650-1.kmx", {{0, 10}}}}},
        SameSecondCase{"restarted_twice_in_one_second",
                       Leftover::kNone,
                       {{{0, 4}}, {{4, 3}}, {{7, 13}}},
                       {{"slot03_20260314_092650.kmx", {{0, 4}}},
                        {"slot03_20260314_092650-1.kmx", {{4, 3}}},
                        {"slot03_20260314_092650-2.kmx", {{7, 13}}}}},
        SameSecondCase{"index_left_without_its_recording",
                       Leftover::kIndex,
                       {{{0, 10}}},
                       {{"slot03_20260314_092650-1.kmx", {{0, 10}}}}},
        SameSecondCase{"link_under_the_index_name",
                       Leftover::kLinkedIndex,
                       {{{0, 10}}},
                       {{"slot03_20260314_092650-1.kmx", {{0, 10}}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CapturistTest, RefusesWrongArguments) {
  EXPECT_EQ(capturist_.start(0, 1), 0);
  EXPECT_EQ(capturist_.start(CAPTURIST_SLOTS + 1, 1), 0);
  // Record events run from 1 to 3, so 0 and 4 are the nearest values outside the range.
  EXPECT_EQ(capturist_.start(kSlot, 0), 0);
  EXPECT_EQ(capturist_.start(kSlot, 4), 0);
  EXPECT_EQ(capturist_.is_recording(kSlot), 0);
  EXPECT_EQ(capturist_.stop(kSlot), 0);
  EXPECT_EQ(capturist_.get_file_name(kSlot, nullptr), 0);
  EXPECT_EQ(capturist_.update_title(0, "x"), 0);

  CapturistSettings settings{};
  // None of the refused calls may undo the settings from SetUp, because start has to succeed again
  // further down.
  EXPECT_EQ(capturist_.setup(nullptr), 0);
  EXPECT_EQ(capturist_.setup(&settings), 0);
  const std::string missing = folder_.File("missing");
  settings.folder = missing.c_str();
  EXPECT_EQ(capturist_.setup(&settings), 0);
  const std::string overlong(CAPTURIST_FOLDER_LIMIT + 1, 'a');
  settings.folder = overlong.c_str();
  EXPECT_EQ(capturist_.setup(&settings), 0);

  // Frames of an unrecorded slot and malformed frames write nothing.
  FeedPictures(kSlot, 0, 3);
  ASSERT_EQ(capturist_.start(kSlot, 1), 1);
  EXPECT_EQ(capturist_.get_bits(kSlot, nullptr, nullptr, nullptr), 0);
  // The slot is recording by now, so these frames are refused for themselves: one has an unknown
  // kind, the other has no bytes.
  EXPECT_EQ(capturist_.Feed(kSlot, MakeJpeg(kWidth, kHeight, 0), 7, start_, 0), 0);
  EXPECT_EQ(capturist_.Feed(kSlot, {}, kmx::kKeyPicture, start_, 0), 0);
  capturist_.stop(kSlot);
  EXPECT_TRUE(FilesWithExtension(folder_.path(), ".kmx").empty());
}

TEST_F(CapturistTest, TheTitleIsKeptInTheHeader) {
  capturist_.initial(kSlot, "10.1.2.3", "Live3", 1);
  ASSERT_EQ(capturist_.start(kSlot, 1), 1);
  FeedPictures(kSlot, 0, 3);
  // The file is already open with three pictures in it, so the new title has to reach a header
  // that exists, not just the next file.
  ASSERT_EQ(capturist_.update_title(kSlot, "Gate camera"), 1);
  FeedPictures(kSlot, 3, 12);
  capturist_.stop(kSlot);
  const std::vector<std::string> recordings = FilesWithExtension(folder_.path(), ".kmx");
  ASSERT_EQ(recordings.size(), 1u);
  const std::string bytes = ReadFile(recordings[0]);
  // The decoder gets a bare pointer without a length, so the size has to be checked first.
  ASSERT_GE(bytes.size(), kRecordingHeaderSize);
  const kmx::RecordingSummary summary =
      kmx::DecodeRecordingSummary(reinterpret_cast<const unsigned char*>(bytes.data()));
  EXPECT_STREQ(summary.title, "Gate camera");
  EXPECT_EQ(summary.slot, kSlot);
}

TEST_F(CapturistTest, AddsARecordLogRowForEveryFile) {
  const std::string database = folder_.File("DvrData.mdb");
  MakeDatabase(database);
  LoadedModule keepbook(KeepbookLibraryPath());
  ASSERT_NE(keepbook.handle(), nullptr) << keepbook.error();
  decltype(&DBDllInitial) initial = nullptr;
  decltype(&DBDllClose) close = nullptr;
  // Taking the pointer types from the declarations in keepbook.h keeps them in step with the
  // library's signatures.
  keepbook.Require(&initial, "DBDllInitial");
  keepbook.Require(&close, "DBDllClose");
  initial((folder_.path() + "/").c_str(), database.c_str());

  ASSERT_EQ(Setup(0, 2, keepbook.handle()), 1);
  // The quote in the address would end a string pasted unescaped into an SQL statement; the row
  // has to give it back unchanged.
  capturist_.initial(kSlot, "10.0.0.'7", "Live3", 1);
  ASSERT_EQ(capturist_.start(kSlot, 3), 1);
  FeedPictures(kSlot, 0, 4 * kFramesPerSecond);
  capturist_.stop(kSlot);
  // Recording stops first, so no slot is still using Keepbook when it closes, and the database is
  // read only after that.
  close();

  const std::vector<std::string> recordings = FilesWithExtension(folder_.path(), ".kmx");
  ASSERT_EQ(recordings.size(), 2u);
  RawDatabase raw(database);
  const std::vector<RawRow> rows = raw.Query("SELECT RecEvent, IP, FileURL, StartTime FROM recordlog ORDER BY ID");
  ASSERT_EQ(rows.size(), 2u);
  // Row i belongs to file i because the IDs grow in the order the files begin, and the names,
  // which carry the start time, sort the same way.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][0], "3");
    EXPECT_EQ(rows[i][1], "10.0.0.'7");
    EXPECT_EQ(rows[i][2], recordings[i]);
  }
  EXPECT_EQ(rows[0][3], "2026-03-14 09:26:50");
  EXPECT_EQ(rows[1][3], "2026-03-14 09:26:52");
}

TEST_F(CapturistTest, SlotsRecordInParallelWhileTheHostAsks) {
  constexpr int kSlots = 3;
  for (int slot = 1; slot <= kSlots; ++slot) ASSERT_EQ(capturist_.start(slot, 1), 1);
  std::atomic<bool> done{false};
  std::thread host([&] {
    char name[CAPTURIST_FILE_NAME_BUFFER];
    while (!done.load()) {
      for (int slot = 1; slot <= kSlots; ++slot) {
        // The answers are not checked, since a slot may have no file yet. These calls are here to
        // run against Feed on the same slots, and update_title changes the recording while frames
        // arrive.
        capturist_.get_file_name(slot, name);
        capturist_.is_recording(slot);
        capturist_.update_title(slot, "title");
      }
    }
  });
  std::vector<std::thread> engines;
  for (int slot = 1; slot <= kSlots; ++slot) {
    // Each slot is fed by a single thread, so its frames keep their order while the slots run side
    // by side.
    engines.emplace_back([this, slot] { FeedPictures(slot, 0, 2 * kFramesPerSecond); });
  }
  for (auto& engine : engines) engine.join();
  // The flag is set only after the feeding threads have ended, so the host keeps asking all
  // through the recording. Joining the host before setting it would wait forever.
  done.store(true);
  host.join();
  capturist_.stop_all();
  const std::vector<std::string> recordings = FilesWithExtension(folder_.path(), ".kmx");
  ASSERT_EQ(recordings.size(), static_cast<std::size_t>(kSlots));
  for (const std::string& path : recordings) {
    EXPECT_EQ(ScanFrames(path).size(), static_cast<std::size_t>(2 * kFramesPerSecond)) << path;
    ExpectIndexMatchesFrames(path, 2);
  }
}

// A recorder killed at a random moment: every second the index lists is
// whole, its counters agree with the index, and the frames after the last
// entry end at most with one cut frame.
TEST_F(CapturistTest, AKilledRecorderLeavesEveryFinishedSecondPlayable) {
  // The child reports each picture through ticks and waits for an answer through goes, so the two
  // processes move in step.
  int ticks[2];
  int goes[2];
  ASSERT_EQ(pipe(ticks), 0);
  ASSERT_EQ(pipe(goes), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child works on its own copy of the module, already set up before the fork. The parent
    // never starts a recording, so its stop_all in TearDown cannot finish the file the child left
    // behind.
    capturist_.start(kSlot, 1);
    const std::vector<unsigned char> jpeg = MakeJpeg(320, 240, 1);
    for (int i = 0;; ++i) {
      capturist_.Feed(kSlot, jpeg, kmx::kKeyPicture, TimeAfter(start_, int64_t{i} * kFrameMilliseconds), 0, 320, 240);
      char byte = 1;
      // _exit leaves at once, without running destructors or the rest of the test in the child,
      // which would otherwise remove the folder the parent is about to read.
      if (write(ticks[1], &byte, 1) != 1 || read(goes[0], &byte, 1) != 1) _exit(1);
    }
  }
  KillAfterPictures(child, ticks, goes, 45);

  const std::vector<std::string> recordings = FilesWithExtension(folder_.path(), ".kmx");
  ASSERT_EQ(recordings.size(), 1u);
  char index_path[kPathBuffer];
  MakeIndexPath(recordings[0].c_str(), index_path);
  IndexFileReader reader;
  ASSERT_TRUE(reader.Open(index_path));
  int entries = 0;
  IndexEntry entry;
  while (reader.Next(&entry)) ++entries;
  // Picture 40 opens the fifth second and so closes the fourth; after 45 pictures at least four
  // seconds must be in the index.
  ASSERT_GE(entries, 4);
  ExpectIndexMatchesFrames(recordings[0], entries);

  uint64_t stopped_at = 0;
  kmx::FrameRead reason = kmx::FrameRead::Frame;
  const std::vector<ScannedFrame> frames = ScanFrames(recordings[0], &stopped_at, &reason);
  // Any other reason would mean damage inside the file and not just a last frame that was never
  // completed.
  EXPECT_TRUE(reason == kmx::FrameRead::End || reason == kmx::FrameRead::Cut);
  // Every indexed second holds all ten of its pictures.
  EXPECT_GE(frames.size(), static_cast<std::size_t>(entries * kFramesPerSecond));
  RecordingHeader header;
  ASSERT_TRUE(ReadRecordingHeader(recordings[0].c_str(), &header));
  // The header follows the index: a kill between the two leaves it one behind.
  EXPECT_GE(header.Length() + 1, static_cast<uint32_t>(entries));
  // The header may lag behind but never run ahead: with four entries it may say 3 or 4, not 5.
  EXPECT_LE(header.Length(), static_cast<uint32_t>(entries));
}

}  // namespace
}  // namespace dvr::test
