// The demo's recording steps: a few seconds of the recorder recorded by the
// companion library, played back with pause, fast forward, rewind and a time
// range, a recording of the recorder downloaded and played, and the database's logs at the end.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <thread>

#include "keepbook.h"
#include "reference/dvrhost/demo_run.h"
#include "reference/host/download_session.h"
#include "reference/host/exit_codes.h"
#include "reference/host/snapshot_png.h"
#include "reference/dvrhost/text_table.h"
#include "reference/host/time_text.h"

namespace dvr::host {

namespace {

using std::chrono::milliseconds;
constexpr int kRecordSeconds = 3;
// Bounds the wait for a picture, both for the first one after opening and for the next one after a
// pause.
constexpr milliseconds kPictureWait{5000};
constexpr milliseconds kEndWait{20000};
constexpr milliseconds kPauseCheck{500};
// A few seconds of the recorder come in well within this.
constexpr milliseconds kDownloadWait{60000};
constexpr std::size_t kShownRequests = 6;
// Fast() is called this often; the rewind gets one call more, because its state is read after the
// first call.
constexpr int kFastSteps = 2;
constexpr int kRangeStartSecond = 1;
constexpr int kRangeSeconds = 1;
// Pictures a paused channel may still show: the one in flight.
constexpr int64_t kPausedSlack = 2;

}  // namespace

// What the recording produced is taken from the record log, not from the library's return values:
// the paths found there fill recordings_, which PlayBack() opens. A log that names no existing
// file therefore fails the step even when both starts succeeded.
void DemoRun::Record() {
  // The recorder, and the stream camera when there is one.
  const int slot = recorder_->slot();
  if (!live_->StartRecording(slot)) return summary_.Failed("record", "the companion library did not start recording");
  if (stream_camera_ != nullptr && !live_->StartRecording(stream_camera_->slot())) {
    return summary_.Failed("record", "the companion library did not start recording the stream camera");
  }
  // The monitor's counter is already running before the recording starts, so the details report
  // the difference from this baseline.
  const int64_t before = recorder_->pictures();
  std::this_thread::sleep_for(std::chrono::seconds(kRecordSeconds));
  live_->StopRecording(slot);
  if (stream_camera_ != nullptr) live_->StopRecording(stream_camera_->slot());
  // FindTable's result is dereferenced unchecked, so the name must be one it knows.
  const nlohmann::json rows = database_->ReadTable(*FindTable("recordlog"));
  for (const nlohmann::json& row : rows) {
    const std::string file = row.value("FileURL", std::string());
    // Rows without a path, or whose file is not on disk, are passed over but still count in
    // record_log_rows. Three rows and no files thus tells a missing file from a missing log entry.
    if (!file.empty() && std::filesystem::is_regular_file(file)) recordings_.push_back(file);
    // Checked after each row, so the list passed to Open() can reach the capacity but not exceed
    // it.
    if (recordings_.size() == REWINDLE_LIST_CAPACITY) break;
  }
  const nlohmann::json details{{"seconds", kRecordSeconds},
                               {"pictures_while_recording", recorder_->pictures() - before},
                               {"files", recordings_},
                               {"record_log_rows", rows.size()}};
  if (recordings_.empty()) return summary_.Failed("record", "no recording file in the record log", details);
  summary_.Done("record", details);
}

// One channel runs through pause, play, fast forward and rewind, then a second one plays a time
// range. The transport results are kept in flags and judged at the end, so a failed step still
// shows how every one of them went. Only a recording that does not open, or shows no picture, ends
// the step early.
void DemoRun::PlayBack() {
  if (recordings_.empty()) return summary_.Skipped("playback", "nothing was recorded");
  PlaybackSession playback(loop_, context_.Libraries(), database_->module());
  nlohmann::json details{{"files", recordings_.size()}};
  // No range means the recordings play whole. Channel 0 stands for a failed open, here and for the
  // range below.
  const int channel = playback.Open(recordings_, std::nullopt);
  if (channel == 0) return summary_.Failed("playback", "the recording did not open", details);
  if (!playback.WaitForPictures(1, kPictureWait)) return summary_.Failed("playback", "no picture played", details);

  // Pause: the pictures stop; play on.
  playback.Pause(channel);
  // Two separate checks: the state is what the library reports, while the picture count shows
  // whether the pictures really stopped.
  const bool paused = playback.State(channel) == REWINDLE_STATE_PAUSED;
  const int64_t at_pause = playback.pictures();
  std::this_thread::sleep_for(kPauseCheck);
  // With 40 pictures at the pause, a count of up to 42 after the half second still passes and 43
  // does not.
  const bool held = playback.pictures() <= at_pause + kPausedSlack;
  playback.Play(channel);
  // No picture in time only leaves the snapshot out of the details; it does not fail the step.
  if (const std::optional<Picture> picture = playback.NextPicture(kPictureWait)) {
    const std::string path = options_.snapshot_folder + "/Playback.png";
    WriteSnapshot(*picture, path);
    snapshots_.push_back(path);
    details["snapshot"] = path;
  }
  // Fast forward to the end, then rewind to the beginning.
  for (int step = 0; step < kFastSteps; ++step) playback.Fast(channel);
  const bool fast = playback.State(channel) == REWINDLE_STATE_FAST_FORWARD;
  // The wait comes before the rewind, so the way back starts from the end of the recording when
  // this succeeds.
  const bool reached_end = playback.WaitForEvent(REWINDLE_PLAYBACK_AT_END, channel, 1, kEndWait);
  // Both times are read between the forward pass and the rewind, so pictures shown in reverse
  // cannot affect them. The first one also anchors the time range further down.
  const std::optional<SYSTEMTIME> first = playback.FirstPictureTime();
  const std::optional<SYSTEMTIME> last = playback.LastPictureTime();
  playback.Rewind(channel);
  // Read after a single Rewind() call, before the further calls.
  const bool rewinding = playback.State(channel) == REWINDLE_STATE_REWINDING;
  for (int step = 0; step < kFastSteps; ++step) playback.Rewind(channel);
  const bool reached_begin = playback.WaitForEvent(REWINDLE_PLAYBACK_AT_BEGIN, channel, 1, kEndWait);
  // Counts everything shown so far, forward and backward, and serves below as the upper limit for
  // the range's pictures.
  const int64_t whole_pictures = playback.pictures();
  playback.Close(channel);
  details.update({{"pictures", whole_pictures},
                  {"paused", paused && held},
                  {"fast_forward", fast},
                  {"reached_end", reached_end},
                  {"rewinding", rewinding},
                  {"reached_begin", reached_begin}});
  if (first) details["first_picture_time"] = TimeText(*first);
  if (last) details["last_picture_time"] = TimeText(*last);

  // A time range: one second from the second second on.
  if (first) {
    // If the first picture is from 10:00:00, the range runs from 10:00:01 to 10:00:02.
    const PlayRange range{SecondsAfter(*first, kRangeStartSecond), SecondsAfter(*first, kRangeStartSecond + kRangeSeconds)};
    // The counter belongs to the session and not to a channel, so the range's own pictures are the
    // difference from this value.
    const int64_t before_range = playback.pictures();
    const int ranged = playback.Open(recordings_, range);
    // A failed open gives false at once, without waiting out kEndWait.
    const bool range_end = ranged != 0 && playback.WaitForEvent(REWINDLE_PLAYBACK_AT_END, ranged, 1, kEndWait);
    const std::optional<SYSTEMTIME> range_first = playback.FirstPictureTime();
    const std::optional<SYSTEMTIME> range_last = playback.LastPictureTime();
    const int64_t range_pictures = playback.pictures() - before_range;
    if (ranged != 0) playback.Close(ranged);
    details["range"] = {{"start", TimeText(range.start)},
                        {"end", TimeText(range.end)},
                        {"reached_end", range_end},
                        {"pictures", range_pictures},
                        {"first_picture_time", range_first ? TimeText(*range_first) : ""},
                        {"last_picture_time", range_last ? TimeText(*range_last) : ""}};
    // The range resolves to whole seconds of the index: playing starts at the
    // second at or before the start and ends with the end's second.
    const bool within = range_first && range_last && range_pictures > 0 && range_pictures < whole_pictures &&
                        TimeText(*range_first) >= TimeText(SecondsAfter(range.start, -1)) &&
                        TimeText(*range_last) <= TimeText(SecondsAfter(range.end, 1));
    // For a range of 10:00:01 to 10:00:02, the first picture may be from 10:00:00 or later and the
    // last from 10:00:03 or earlier. The times are compared as text, which orders them correctly
    // only while TimeText writes the larger units first at a fixed width.
    details["range"]["within"] = within;
    if (!range_end || !within) return summary_.Failed("playback", "the time range did not play as asked", details);
  }
  // Without a first picture time the range is not tried, and these flags alone decide the step.
  if (!(paused && held) || !fast || !reached_end || !rewinding || !reached_begin) {
    return summary_.Failed("playback", "a transport step did not behave", details);
  }
  summary_.Done("playback", details);
}

// Finds a recording on the recorder, fetches it, compares the files on disk with what the download
// reported, and finally plays the pieces. The details grow along the way, so a failure carries
// everything learned up to that point.
void DemoRun::Download() {
  std::optional<FoundRecording> recording;
  try {
    // A HostError from the search is turned into a failed step here, so the steps that follow
    // still run.
    recording = FindRecording(loop_, live_->api(), recorder_->slot(), recorder_login_);
  } catch (const HostError& error) {
    return summary_.Failed("download", error.what(), {{"device_requests", LastRequests(simulated_recorder_, kShownRequests)}});
  }
  if (!recording) return summary_.Skipped("download", "the recorder's search list lists no recording");
  const std::string folder = work_folder_ + "/download";
  const std::string destination = folder + "/" + recording->name + ".kmx";
  nlohmann::json details{{"recording", {{"name", recording->name},
                                        {"number", recording->number},
                                        {"disk", recording->disk},
                                        {"start", TimeText(recording->start)}}},
                         {"destination", destination}};
  std::error_code error;
  // A folder that already exists is not an error, so a repeated run gets past this.
  std::filesystem::create_directories(folder, error);
  if (error) return summary_.Failed("download", "cannot make " + folder + ": " + error.message(), details);
  if (destination.find(' ') != std::string::npos) {
    return summary_.Failed("download", "the engine reads piece paths up to a blank: the work folder has one", details);
  }

  PlaybackSession playback(loop_, context_.Libraries(), database_->module());
  DownloadOutcome outcome;
  const auto started = std::chrono::steady_clock::now();
  {
    // The inner block ends the download session before the playback session it uses opens the
    // pieces; the outcome is declared outside to outlive it.
    DownloadSession download(loop_, playback);
    outcome = download.Run(recorder_login_, *recording, destination, kDownloadWait);
  }
  details.update({{"seconds", std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()},
                  {"messages", outcome.messages},
                  {"percents", outcome.percents},
                  {"pieces", outcome.pieces}});
  // The specific causes are tested before the missing end, so a full disk or an absent recording
  // is not reported as a mere timeout.
  if (outcome.start_result != 1) {
    return summary_.Failed("download", "PlaybackDLStart returned " + std::to_string(outcome.start_result), details);
  }
  if (outcome.disk_full) return summary_.Failed("download", "the destination cannot be written (hdd_no_size)", details);
  if (outcome.no_record) return summary_.Failed("download", "the recorder does not have the recording it listed", details);
  if (!outcome.ended) {
    return summary_.Failed("download", "no download_end within " + std::to_string(kDownloadWait.count() / 1000) + " s",
                           details);
  }
  // Read back from the disk, which gives a second account to hold against the pieces the download
  // reported.
  const std::optional<DownloadedGroup> group = ReadDownloadedGroup(destination);
  if (!group) return summary_.Failed("download", "the group file is missing or short", details);
  details.update({{"group_file", group->path}, {"group_pieces", group->pieces}, {"bytes", group->bytes},
                  {"missing", group->missing}});
  if (!group->missing.empty() || group->pieces != static_cast<int>(outcome.pieces.size())) {
    return summary_.Failed("download", "the group's pieces are not all there", details);
  }
  // Repeated values are allowed: 0, 40, 40, 100 passes, while 0, 60, 40, 100 or a list ending at
  // 99 fails. The empty test must come first, since back() needs an element.
  if (outcome.percents.empty() || outcome.percents.back() != 100 ||
      !std::is_sorted(outcome.percents.begin(), outcome.percents.end())) {
    return summary_.Failed("download", "the percent did not rise to 100", details);
  }
  // The pieces play as recordings.
  details["download_log"] = LogDownload(
      *database_, DeviceTitle(loop_, live_->api(), recorder_->slot(), recorder_login_.address), recorder_login_,
      *recording, destination);
  // The pieces themselves are opened, not the group file. The download log row is written before
  // this, so it exists even if they do not play.
  const int channel = playback.Open(outcome.pieces, std::nullopt);
  const bool played = channel != 0 && playback.WaitForPictures(1, kPictureWait);
  if (channel != 0) playback.Close(channel);
  details["played_pictures"] = playback.pictures();
  if (!played) return summary_.Failed("download", "the downloaded recording does not play", details);
  summary_.Done("download", details);
}

// Keeps the three tables in logs_ and passes only if the event log holds at least one row whose
// event is exactly "Login".
void DemoRun::ShowLogs() {
  for (const char* name : {"log", "recordlog", "downloadlog"}) logs_[name] = database_->ReadTable(*FindTable(name));
  int logins = 0;
  for (const nlohmann::json& row : logs_["log"]) logins += row.value("Event", std::string()) == "Login" ? 1 : 0;
  for (const nlohmann::json& row : logs_["log"]) {
    // The row is const, so operator[] needs these three keys to be present; unlike value() above
    // it has no fallback.
    std::cerr << "log " << CellText(row["LogTime"]) << "  " << CellText(row["Event"]) << "  " << CellText(row["IP"]) << '\n';
  }
  const nlohmann::json details{{"log_rows", logs_["log"].size()}, {"logins", logins},
                               {"record_log_rows", logs_["recordlog"].size()},
                               {"download_log_rows", logs_["downloadlog"].size()}};
  if (logins == 0) return summary_.Failed("logs", "the event log holds no login", details);
  summary_.Done("logs", details);
}

}  // namespace dvr::host
