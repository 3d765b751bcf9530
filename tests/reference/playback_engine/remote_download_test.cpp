// Remote download through the engine's table from a simulated recorder: the
// group file and its pieces, the status texts in order with a rising
// percent, the pieces playing, and a device that is missing the recording,
// refuses the login or breaks off; the pieces shown on the download channel
// while they arrive, with their transport and display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/recording_files.h"
#include "common/status_text.h"
#include "dvr_records.h"
#include "reference/capturist/kmx_format.h"
#include "reference/devsim/device_core.h"
#include "reference/playback_engine/download_source.h"
#include "reference/playback_engine/engine_records.h"
#include "reference/playback_engine/reference_playback_engine.h"
#include "reference/playback_engine/remote_download.h"
#include "reference/playback_engine/transport.h"
#include "tests/reference/playback_engine/engine_listener.h"
#include "tests/support/gate.h"
#include "tests/support/temporary_folder.h"

namespace dvr::test {
namespace {

constexpr int kSeconds = 4;
constexpr int kPieceSeconds = 2;
constexpr int kFrameRate = 10;
constexpr int kRecording = 3;  // channel 3's recording
constexpr int kOtherRecording = 2;

using FileMap = std::map<std::string, std::string>;
constexpr int kPlayChannel = 1;

// One parsed status text: what the parser returned, beside the record it filled.
struct Status {
  uint8_t result = 0;
  DownloadInfo info{};
};

devsim::DeviceOptions RecorderOptions() {
  devsim::DeviceOptions options;
  options.width = 320;
  options.height = 240;
  options.frame_rate = kFrameRate;
  options.recorded_seconds = kSeconds;
  options.recording_piece_seconds = kPieceSeconds;
  return options;
}

// Reads the piece count from the four bytes at offset 4 of the group file. A file of any other
// size gives -1, which cannot be taken for a count of whole pieces.
int32_t GroupPieces(const std::string& path) {
  const std::string bytes = ReadFile(path);
  if (bytes.size() != engine::kGroupFileSize) return -1;
  int32_t pieces = 0;
  std::memcpy(&pieces, bytes.data() + 4, sizeof pieces);
  return pieces;
}

// The times of the pictures of a recording whose frames end at or before
// up_to, in order.
std::vector<int64_t> PictureTimes(const std::string& kmx_path, uint64_t up_to = UINT64_MAX) {
  kmx::FileByteSource source;
  EXPECT_TRUE(source.Open(kmx_path)) << kmx_path;
  std::vector<int64_t> times;
  kmx::FrameAt frame;
  // The walk starts behind the recording's header and goes on from each frame's end. The first
  // read that gives no whole frame ends it.
  for (uint64_t at = kRecordingHeaderSize; kmx::ReadFrameAt(source, at, &frame) == kmx::FrameRead::Frame;
       at = frame.End()) {
    // A frame that only partly fits below up_to is left out, and so is all that follows. This
    // gives the pictures that can be shown once just the first up_to bytes are in.
    if (frame.End() > up_to) break;
    if (frame.info.kind != kmx::kSound) times.push_back(kmx::MillisecondsOf(frame.info.time));
  }
  return times;
}

// The channel is compared as well as the code, since ordinary playback reports its end with the
// same kEventForwardEnd.
bool IsDownloadEvent(const SeenEvent& event, long code) {
  return event.source == REWINDLE_DOWNLOAD_CHANNEL && event.code == code;
}

class RemoteDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The listener is one object shared by the tests, so what an earlier test saw is cleared
    // before this engine can report.
    listener_.Reset();
    engine_ = ReferencePlaybackEngine_Create();
    ASSERT_NE(engine_, nullptr);
    ASSERT_EQ(engine_->ops->RegisterCallbacks(engine_, &EngineListener::EntryPoints()), 1);
  }
  void TearDown() override { ReferencePlaybackEngine_Destroy(engine_); }

  // A result of 1 only means that the request was accepted. A wrong password, a missing recording
  // or an unwritable destination shows later, as a status text.
  int Start(int number, const char* password = "admin", const std::string& destination = {}) {
    DownloadSource source{};
    std::snprintf(source.address, sizeof source.address, "%s", recorder_.address().c_str());
    source.port = recorder_.port();
    std::snprintf(source.user, sizeof source.user, "admin");
    std::snprintf(source.password, sizeof source.password, "%s", password);
    source.disk = devsim::kRecordingDisk;
    source.number = number;
    DownloadRequest request{};
    // The engine finds the recorder's address, login and recording number as raw bytes in this
    // field of the request.
    std::memcpy(request.engine_164, &source, sizeof source);
    std::snprintf(request.destination_path, sizeof request.destination_path, "%s",
                  destination.empty() ? destination_.c_str() : destination.c_str());
    return engine_->ops->StartDownload(engine_, &request, sizeof request, 0, 0);
  }

  // Waits for a status text whose parse gives result (any when 0 is given
  // for a text that ends the download: end, error, no record).
  bool WaitForStatus(const char* status_line) {
    return listener_.WaitFor([&](const std::vector<SeenPicture>&, const std::vector<SeenEvent>& events) {
      for (const SeenEvent& event : events) {
        // Only the start of the text is compared, so the lines after the status line do not
        // matter.
        if (event.code == engine::kEventDownloadStatus && event.text.rfind(status_line, 0) == 0) return true;
      }
      return false;
    });
  }

  std::vector<Status> Statuses() {
    std::vector<Status> statuses;
    for (const SeenEvent& event : listener_.Events()) {
      // Holds only while nothing but the download has reported, so a test must call this before
      // Play, whose events come from kPlayChannel.
      EXPECT_EQ(event.source, REWINDLE_DOWNLOAD_CHANNEL);
      if (event.code != engine::kEventDownloadStatus) continue;
      Status status;
      status.result = ParseStatusText(event.text.c_str(), '\n', StatusTextMode::Download, &status.info);
      statuses.push_back(status);
    }
    return statuses;
  }

  // Plays a downloaded piece to its end; the number of pictures seen.
  std::size_t Play(const std::string& path) {
    // Drops all earlier pictures and events, so that the wait and the count below cover this
    // playing alone. Statuses needed later must be taken before.
    listener_.Reset();
    OpenParams params{};
    std::snprintf(params.path, sizeof params.path, "%s", path.c_str());
    params.sound = 2;
    params.one = 1;
    int32_t channel_and_reset[2] = {kPlayChannel, 1};
    EXPECT_EQ(engine_->ops->OpenFile(engine_, channel_and_reset, &params, 0, 0), 1) << path;
    EXPECT_EQ(engine_->ops->Display(engine_, kPlayChannel, 2), 1);
    EXPECT_TRUE(listener_.WaitForEvent(kPlayChannel, engine::kEventForwardEnd)) << path;
    engine_->ops->CloseFile(engine_, kPlayChannel);
    std::size_t with_pixels = 0;
    for (const SeenPicture& picture : listener_.Pictures()) {
      if (picture.channel != kPlayChannel) continue;  // the download's own showing
      EXPECT_EQ(picture.width, 320);
      EXPECT_EQ(picture.height, 240);
      // A picture delivered without pixels is not counted, so the result also proves that the
      // display was on.
      if (picture.has_pixels) ++with_pixels;
    }
    return with_pixels;
  }

  // The pictures of the download channel.
  std::vector<SeenPicture> Shown() {
    std::vector<SeenPicture> shown;
    for (const SeenPicture& picture : listener_.Pictures()) {
      if (picture.channel == REWINDLE_DOWNLOAD_CHANNEL) shown.push_back(picture);
    }
    return shown;
  }
  // The predicate gets the download channel's pictures only, filtered anew at each check, so that
  // playing on another channel cannot satisfy it.
  bool WaitForShown(const std::function<bool(const std::vector<SeenPicture>&)>& predicate) {
    return listener_.WaitFor([&](const std::vector<SeenPicture>& pictures, const std::vector<SeenEvent>&) {
      std::vector<SeenPicture> shown;
      for (const SeenPicture& picture : pictures) {
        if (picture.channel == REWINDLE_DOWNLOAD_CHANNEL) shown.push_back(picture);
      }
      return predicate(shown);
    });
  }
  bool WaitForDownloadEvent(long code) {
    return listener_.WaitFor([&](const std::vector<SeenPicture>&, const std::vector<SeenEvent>& events) {
      return std::any_of(events.begin(), events.end(), [&](const SeenEvent& event) { return IsDownloadEvent(event, code); });
    });
  }
  // Gives 1 when the engine takes the operation and 0 when it refuses, as it does without a
  // download.
  int Control(int32_t operation, int32_t direction, int32_t speed) {
    return engine_->ops->ControlDownload(engine_, operation, direction, speed, 0);
  }
  // The recorder must hold this recording, because the result of Find is dereferenced at once.
  const devsim::DiskRecording& Recording() const {
    return *recorder_.impl().recordings->Find(devsim::kRecordingDisk, kRecording);
  }
  // The device's picture times of the whole recording, piece after piece.
  std::vector<int64_t> RecordingPictureTimes() const {
    // The order is the recording's own: index 0 is its first picture and index 20 the first of the
    // second piece.
    std::vector<int64_t> times;
    for (const devsim::RecordingPiece& piece : Recording().pieces) {
      const std::vector<int64_t> piece_times = PictureTimes(piece.kmx_path);
      times.insert(times.end(), piece_times.begin(), piece_times.end());
    }
    return times;
  }

  // The folder's files by name, with their bytes; temporary: also those
  // under a temporary name.
  FileMap FolderFiles(bool temporary = true) const {
    FileMap files;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      const std::string name = entry.path().filename().string();
      const bool is_temporary = name.size() > std::strlen(engine::kTemporarySuffix) &&
                                name.ends_with(engine::kTemporarySuffix);
      if (temporary || !is_temporary) files[name] = ReadFile(entry.path().string());
    }
    return files;
  }
  // What a whole download of recording leaves at destination_.
  static FileMap RecordingFiles(const devsim::DiskRecording& recording) {
    FileMap files;
    std::string group(engine::kGroupFileSize, '\0');
    group[4] = static_cast<char>(recording.pieces.size());
    files["download.grp"] = group;
    for (std::size_t piece = 0; piece < recording.pieces.size(); ++piece) {
      const std::string stem = piece == 0 ? "download" : "download_" + std::to_string(piece);
      files[stem + ".kmx"] = ReadFile(recording.pieces[piece].kmx_path);
      files[stem + ".idx"] = ReadFile(recording.pieces[piece].idx_path);
    }
    return files;
  }
  // Downloads another channel's recording to destination_; what it left.
  FileMap DownloadEarlier() {
    const devsim::DiskRecording& other = *recorder_.impl().recordings->Find(devsim::kRecordingDisk, kOtherRecording);
    EXPECT_NE(ReadFile(other.pieces[0].kmx_path), ReadFile(Recording().pieces[0].kmx_path));
    EXPECT_EQ(Start(kOtherRecording), 1);
    EXPECT_TRUE(WaitForStatus("Status=download_end"));
    const FileMap files = FolderFiles();
    EXPECT_EQ(files, RecordingFiles(other));
    return files;
  }
  // Starts the download of kRecording and cuts the device's network while
  // the download's thread is held at the second piece's text, when the
  // first piece is whole (held runs there); returns after the broken-file
  // event.
  void BreakAtTheSecondPiece(const std::function<void()>& held = {}) {
    listener_.Reset();
    Gate gate;
    listener_.HoldEventsFrom(&gate, "Status=download_switch_file");
    ASSERT_EQ(Start(kRecording), 1);
    ASSERT_TRUE(gate.WaitForArrivals(1));
    if (held) held();
    recorder_.StopNetwork();
    listener_.HoldEventsAt(nullptr, 0);
    gate.Open();
    ASSERT_TRUE(WaitForDownloadEvent(engine::kEventBrokenFile));
  }

  // Members are initialised in the order they stand: the simulator before the recorder it hands
  // out, and the folder before the path made from it.
  EngineListener& listener_ = EngineListener::Get();
  devsim::Simulator simulator_;
  devsim::SimulatedDevice& recorder_ = simulator_.AddRecorder(RecorderOptions());
  TemporaryFolder folder_;
  const std::string destination_ = folder_.File("download.kmx");
  PlaybackEngine* engine_ = nullptr;
};

TEST_F(RemoteDownloadTest, FillsAGroupOfPiecesThatPlayReportingEachStepInOrder) {
  ASSERT_EQ(Start(kRecording), 1);
  // The end is the last status text, so the list taken next is complete.
  ASSERT_TRUE(WaitForStatus("Status=download_end"));
  const std::vector<Status> statuses = Statuses();
  ASSERT_GE(statuses.size(), 4u);

  // download_first, normal..., download_switch_file, normal..., download_end.
  EXPECT_EQ(statuses.front().result, kStatusDownloadFirst);
  EXPECT_STREQ(statuses.front().info.file_path, destination_.c_str());
  EXPECT_EQ(statuses.front().info.total_time.wSecond, kSeconds);
  const devsim::DiskRecording* recording = recorder_.impl().recordings->Find(devsim::kRecordingDisk, kRecording);
  ASSERT_NE(recording, nullptr);
  EXPECT_EQ(kmx::MillisecondsOf(statuses.front().info.server_time_first), kmx::MillisecondsOf(recording->start));
  EXPECT_EQ(statuses.back().result, kStatusDownloadEnd);
  // The end time is the start plus the recorded length, here 4 * 1000 milliseconds.
  EXPECT_EQ(kmx::MillisecondsOf(statuses.back().info.server_time_end),
            kmx::MillisecondsOf(recording->start) + kSeconds * 1000);
  int last_percent = -1;
  int progress_reports = 0;
  std::vector<std::string> switched;
  // Leaves out the first and the last text, which were checked above. What lies between must be
  // progress or a switch of files.
  for (std::size_t i = 1; i + 1 < statuses.size(); ++i) {
    if (statuses[i].result == kStatusSwitchFile) {
      switched.push_back(statuses[i].info.file_path);
      continue;
    }
    ASSERT_EQ(statuses[i].result, kStatusNormal) << i;
    // Starting from -1, a first report of 0 passes. The percent covers the whole recording and
    // does not start again at a switch: 25, 50, switch, 75, 100 passes, while 50, switch, 50
    // fails.
    EXPECT_GT(statuses[i].info.recorder_percent, last_percent);
    last_percent = statuses[i].info.recorder_percent;
    ++progress_reports;
  }
  EXPECT_EQ(last_percent, 100);
  EXPECT_GE(progress_reports, 4);
  // The first piece keeps the requested name and the second gets _1 before the extension. Two
  // pieces therefore mean one switch, which names the file being switched to.
  EXPECT_EQ(switched, std::vector<std::string>{folder_.File("download_1.kmx")});

  // The group file counts both pieces; each is the device's file and plays.
  ASSERT_EQ(recording->pieces.size(), 2u);
  EXPECT_EQ(GroupPieces(folder_.File("download.grp")), 2);
  const std::string pieces[] = {destination_, folder_.File("download_1.kmx")};
  for (std::size_t i = 0; i < 2; ++i) {
    char index[kPathBuffer];
    MakeIndexPath(pieces[i].c_str(), index);
    // The pieces and their indexes must match the device's files byte for byte, not just play
    // alike.
    EXPECT_EQ(ReadFile(pieces[i]), ReadFile(recording->pieces[i].kmx_path));
    EXPECT_EQ(ReadFile(index), ReadFile(recording->pieces[i].idx_path));
    EXPECT_EQ(Play(pieces[i]), static_cast<std::size_t>(kPieceSeconds * kFrameRate)) << pieces[i];
  }
}

struct RefusedDownload {
  const char* label;
  int number;
  const char* password;
  const char* folder;  // of the destination, under the test's folder
  const char* status_line;
  bool broken;  // the text is followed by the broken-file event
};

TEST_F(RemoteDownloadTest, AMissingRecordingAWrongLoginOrAnUnwritableDestinationEndsWithItsStatus) {
  constexpr RefusedDownload kCases[] = {
      {"missing recording", 9, "admin", "", "Status=no_record_data", false},
      {"wrong password", kRecording, "wrong", "", "Status=error", true},
      {"no such folder", kRecording, "admin", "missing/", "Status=hdd_no_size", false},
  };
  for (const RefusedDownload& refused : kCases) {
    SCOPED_TRACE(refused.label);
    listener_.Reset();
    ASSERT_EQ(Start(refused.number, refused.password, folder_.File(std::string(refused.folder) + "download.kmx")), 1);
    ASSERT_TRUE(WaitForStatus(refused.status_line));
    if (refused.broken) {
      ASSERT_TRUE(WaitForDownloadEvent(engine::kEventBrokenFile));
    }
    EXPECT_EQ(listener_.Events().size(), refused.broken ? 2u : 1u);
    EXPECT_TRUE(FolderFiles().empty());
  }
}

// A break after the first piece is whole: the error text, then the
// broken-file event as the last word, and nothing left in the folder.
TEST_F(RemoteDownloadTest, ADeviceThatBreaksOffEndsWithAnErrorThenABrokenFileAndLeavesNothing) {
  BreakAtTheSecondPiece();
  const std::vector<SeenEvent> events = listener_.Events();
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[events.size() - 2].text, "Status=error\n");
  EXPECT_TRUE(IsDownloadEvent(events.back(), engine::kEventBrokenFile));
  const std::vector<Status> statuses = Statuses();
  EXPECT_EQ(statuses.front().result, kStatusDownloadFirst);
  for (const Status& status : statuses) EXPECT_NE(status.result, kStatusDownloadEnd);
  // The showing does not report an end of its own.
  EXPECT_FALSE(std::any_of(events.begin(), events.end(),
                           [](const SeenEvent& event) { return IsDownloadEvent(event, engine::kEventForwardEnd); }));
  EXPECT_TRUE(FolderFiles().empty());
}

// An earlier download at the destination stays whole under its names while
// a new one runs, and after one that is stopped before its first range or
// breaks off in its second piece; a finished one replaces it. Nothing is
// left under a temporary name.
TEST_F(RemoteDownloadTest, AnEarlierDownloadIsReplacedOnlyByAFinishedOne) {
  const FileMap earlier = DownloadEarlier();

  {
    SCOPED_TRACE("stopped at 0 %");
    listener_.Reset();
    ASSERT_EQ(Start(kRecording), 1);
    ASSERT_EQ(Control(engine::kOperationPause, engine::kArgumentNone, engine::kArgumentNone), 1);
    ASSERT_TRUE(WaitForStatus("Status=download_first"));
    EXPECT_EQ(FolderFiles(false), earlier);
    ASSERT_EQ(engine_->ops->StopDownload(engine_), 1);
    EXPECT_EQ(FolderFiles(), earlier);
  }
  {
    SCOPED_TRACE("broken in the second piece");
    BreakAtTheSecondPiece([&] { EXPECT_EQ(FolderFiles(false), earlier); });
    EXPECT_EQ(FolderFiles(), earlier);
    ASSERT_TRUE(recorder_.RestoreNetwork());
  }
  {
    SCOPED_TRACE("finished");
    listener_.Reset();
    ASSERT_EQ(Start(kRecording), 1);
    ASSERT_TRUE(WaitForStatus("Status=download_end"));
    EXPECT_EQ(FolderFiles(), RecordingFiles(Recording()));
  }
}

TEST_F(RemoteDownloadTest, StoppingEndsTheDownloadWithoutFurtherTexts) {
  DownloadRequest empty{};
  EXPECT_EQ(engine_->ops->StartDownload(engine_, &empty, sizeof empty, 0, 0), 0);  // no destination
  EXPECT_EQ(engine_->ops->StartDownload(engine_, &empty, 100, 0, 0), 0);
  // With no download running, a stop reports 0.
  EXPECT_EQ(engine_->ops->StopDownload(engine_), 0);
  // Without a download there is nothing to control, hold or show.
  EXPECT_EQ(Control(engine::kOperationPause, engine::kArgumentNone, engine::kArgumentNone), 0);
  EXPECT_EQ(engine_->ops->HoldDownload(engine_, 0, 0, 0, 0), 0);
  EXPECT_EQ(engine_->ops->DisplayDownload(engine_, 2, 0, 0, 0), 0);

  ASSERT_EQ(Start(kRecording), 1);
  ASSERT_EQ(Control(engine::kOperationPause, engine::kArgumentNone, engine::kArgumentNone), 1);
  // A step is accepted while the download is paused.
  EXPECT_EQ(Control(engine::kOperationStep, engine::kDirectionForward, engine::kArgumentNone), 1);
  EXPECT_EQ(Control(7, engine::kDirectionForward, 0), 0);
  EXPECT_EQ(engine_->ops->DisplayDownload(engine_, 1, 0, 0, 0), 0);  // not a display flag
  ASSERT_TRUE(WaitForStatus("Status=download_first"));
  EXPECT_EQ(engine_->ops->StopDownload(engine_), 1);  // joins the download's thread
  // The stop has joined the thread, so this count is final. The second stop below must not add to
  // it.
  const std::size_t seen = listener_.Events().size();
  for (const Status& status : Statuses()) EXPECT_NE(status.result, kStatusDownloadEnd);
  EXPECT_EQ(engine_->ops->StopDownload(engine_), 0);
  EXPECT_EQ(listener_.Events().size(), seen);

  // A new start after the stop runs to the end.
  listener_.Reset();
  ASSERT_EQ(Start(kRecording), 1);
  ASSERT_TRUE(WaitForStatus("Status=download_end"));
  EXPECT_EQ(GroupPieces(folder_.File("download.grp")), 2);
}

TEST_F(RemoteDownloadTest, ThePiecesAreShownWhileTheyArriveAndTheEndComesAfterTheDownloads) {
  // The download's thread is held at its first progress text, when the first
  // range of the first piece is in.
  const std::vector<int64_t> first_range = PictureTimes(Recording().pieces[0].kmx_path, engine::kDownloadRangeBytes);
  // With an empty list the wait below would be met before anything was shown.
  ASSERT_FALSE(first_range.empty());
  Gate gate;
  // Events count from 0: download_first is number 0 and passes, and the first progress text is
  // number 1 and stops at the gate.
  listener_.HoldEventsAt(&gate, 1);
  ASSERT_EQ(Start(kRecording), 1);
  ASSERT_TRUE(gate.WaitForArrivals(1));
  // The pictures keep coming while the download's thread stands at the gate, so the showing does
  // not depend on that thread moving on.
  ASSERT_TRUE(WaitForShown([&](const auto& shown) { return shown.size() >= first_range.size(); }));
  // Everything that has arrived is shown, and nothing more.
  std::vector<SeenPicture> held = Shown();
  EXPECT_EQ(held.size(), first_range.size());
  // Both bounds are needed, because the count check above does not stop the test when the sizes
  // differ.
  for (std::size_t i = 0; i < held.size() && i < first_range.size(); ++i) {
    EXPECT_EQ(held[i].time, first_range[i]) << i;
    EXPECT_TRUE(held[i].has_pixels);
    EXPECT_EQ(held[i].file_name, destination_);
  }
  // Running out of arrived data is a wait for more, not an end, so no forward end may have been
  // reported yet.
  const std::vector<SeenEvent> events_held = listener_.Events();
  EXPECT_FALSE(std::any_of(events_held.begin(), events_held.end(),
                           [](const SeenEvent& event) { return event.code == engine::kEventForwardEnd; }));

  // The hold is lifted before the gate opens, so that later events are not sent to it.
  listener_.HoldEventsAt(nullptr, 0);
  gate.Open();
  ASSERT_TRUE(WaitForDownloadEvent(engine::kEventForwardEnd));
  // Every picture of both pieces once, in order, each naming its piece; the
  // end of the showing comes after the end of the download.
  const std::vector<SeenPicture> shown = Shown();
  std::vector<int64_t> times;
  for (const SeenPicture& picture : shown) {
    EXPECT_TRUE(picture.has_pixels);
    EXPECT_EQ(picture.width, 320);
    // The size of times is the index of this picture: 0 to 19 belong to the first piece, 20 to 39
    // to the second.
    EXPECT_EQ(picture.file_name, times.size() < static_cast<std::size_t>(kPieceSeconds * kFrameRate)
                                     ? destination_
                                     : folder_.File("download_1.kmx"));
    times.push_back(picture.time);
  }
  EXPECT_EQ(times, RecordingPictureTimes());
  const std::vector<SeenEvent> events = listener_.Events();
  const auto end_of_download = std::find_if(events.begin(), events.end(), [](const SeenEvent& event) {
    return event.text.rfind("Status=download_end", 0) == 0;
  });
  const auto end_of_showing = std::find_if(events.begin(), events.end(), [](const SeenEvent& event) {
    return IsDownloadEvent(event, engine::kEventForwardEnd);
  });
  // If the download's end had never been reported, its iterator would be the list's end and this
  // would fail too.
  EXPECT_LT(end_of_download, end_of_showing);
}

TEST_F(RemoteDownloadTest, RewindingGoesBackIntoTheEarlierPieceAndPausedItSteps) {
  ASSERT_EQ(Start(kRecording), 1);
  ASSERT_TRUE(WaitForStatus("Status=download_end"));
  const std::string second_piece = folder_.File("download_1.kmx");
  // The rewind must begin in the second piece, or it would not cross from one file back into the
  // other.
  ASSERT_TRUE(WaitForShown([&](const auto& shown) { return !shown.empty() && shown.back().file_name == second_piece; }));
  const std::size_t before_rewind = Shown().size();
  ASSERT_EQ(Control(engine::kOperationRun, engine::kDirectionBackward, 4), 1);
  ASSERT_TRUE(WaitForDownloadEvent(engine::kEventBackwardBegin));

  const std::vector<int64_t> recorded = RecordingPictureTimes();
  std::vector<SeenPicture> shown = Shown();
  ASSERT_GT(shown.size(), before_rewind + 1);
  // Backward, through the first piece, to the recording's first picture.
  bool reached_first_piece = false;
  // The picture at before_rewind may still be a forward one that was on its way, so the falling
  // order is checked from the one after it.
  for (std::size_t i = before_rewind + 1; i < shown.size(); ++i) {
    EXPECT_LT(shown[i].time, shown[i - 1].time) << i;
    reached_first_piece = reached_first_piece || shown[i].file_name == destination_;
  }
  EXPECT_TRUE(reached_first_piece);
  EXPECT_EQ(shown.back().time, recorded.front());

  // Stopped as the playback library stops it (a pause, then a hold), each
  // step forward shows the next picture.
  ASSERT_EQ(Control(engine::kOperationPause, engine::kArgumentNone, engine::kArgumentNone), 1);
  ASSERT_EQ(engine_->ops->HoldDownload(engine_, 0, 0, 0, 0), 1);
  // Counted after the pause and the hold, so that the pictures added from here on come from the
  // steps.
  const std::size_t paused = Shown().size();
  ASSERT_EQ(Control(engine::kOperationStep, engine::kDirectionForward, engine::kArgumentNone), 1);
  ASSERT_EQ(Control(engine::kOperationStep, engine::kDirectionForward, engine::kArgumentNone), 1);
  ASSERT_TRUE(WaitForShown([&](const auto& pictures) { return pictures.size() >= paused + 2; }));
  shown = Shown();
  ASSERT_EQ(shown.size(), paused + 2);
  // The rewind ended on picture 0, so the two steps show pictures 1 and 2.
  EXPECT_EQ(shown[paused].time, recorded[1]);
  EXPECT_EQ(shown[paused + 1].time, recorded[2]);
}

TEST_F(RemoteDownloadTest, HiddenThePiecesComeWithoutPixelsUntilShownAgain) {
  // Hidden before any piece has arrived, and so across the switch of pieces.
  Gate gate;
  // Holds the very first event, download_first, so the display is switched off before any piece
  // arrives.
  listener_.HoldEventsAt(&gate, 0);
  ASSERT_EQ(Start(kRecording), 1);
  ASSERT_TRUE(gate.WaitForArrivals(1));
  ASSERT_EQ(engine_->ops->DisplayDownload(engine_, 0, 0, 0, 0), 1);
  listener_.HoldEventsAt(nullptr, 0);
  gate.Open();
  // 20 + 2 = 22 pictures, so the last one waited for, index 21, is the second picture of the
  // second piece.
  const std::size_t hidden_count = static_cast<std::size_t>(kPieceSeconds * kFrameRate) + 2;
  ASSERT_TRUE(WaitForShown([&](const auto& shown) { return shown.size() >= hidden_count; }));
  ASSERT_EQ(engine_->ops->DisplayDownload(engine_, 2, 0, 0, 0), 1);
  const std::size_t shown_again = Shown().size();
  ASSERT_TRUE(WaitForDownloadEvent(engine::kEventForwardEnd));

  const std::vector<SeenPicture> shown = Shown();
  // One picture is left out of the check below, so at least one more must follow to prove that
  // pixels came back.
  ASSERT_GT(shown.size(), shown_again + 1);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // The picture being delivered as the display changed may be either.
    if (i == shown_again) continue;
    EXPECT_EQ(shown[i].has_pixels, i > shown_again) << i;
    EXPECT_EQ(shown[i].width, i > shown_again ? 320 : 0) << i;
  }
  EXPECT_EQ(shown[hidden_count - 1].file_name, folder_.File("download_1.kmx"));
  // Hiding takes away the pixels, not the pictures: all 40 are still reported.
  EXPECT_EQ(shown.size(), RecordingPictureTimes().size());
}

}  // namespace
}  // namespace dvr::test
