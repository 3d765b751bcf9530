// The demo's recording steps: a few seconds of the recorder recorded by the
// companion library, played back with pause, fast forward, rewind and a time
// range, the download offer, and the database's logs at the end.
#include <cstring>
#include <filesystem>
#include <thread>

#include "keepbook.h"
#include "reference/dvrhost/demo_run.h"
#include "reference/dvrhost/snapshot_png.h"
#include "reference/dvrhost/text_table.h"
#include "reference/dvrhost/time_text.h"

namespace dvr::host {

namespace {

using std::chrono::milliseconds;
constexpr int kRecordSeconds = 3;
constexpr milliseconds kPictureWait{5000};
constexpr milliseconds kEndWait{20000};
constexpr milliseconds kPauseCheck{500};
constexpr int kFastSteps = 2;
constexpr int kRangeStartSecond = 1;
constexpr int kRangeSeconds = 1;
// Pictures a paused channel may still show: the one in flight.
constexpr int64_t kPausedSlack = 2;

}  // namespace

void DemoRun::Record() {
  const int slot = recorder_->slot();
  if (!live_->StartRecording(slot)) return summary_.Failed("record", "the companion library did not start recording");
  const int64_t before = recorder_->pictures();
  std::this_thread::sleep_for(std::chrono::seconds(kRecordSeconds));
  live_->StopRecording(slot);
  const nlohmann::json rows = database_->ReadTable(*FindTable("recordlog"));
  for (const nlohmann::json& row : rows) {
    const std::string file = row.value("FileURL", std::string());
    if (!file.empty() && std::filesystem::is_regular_file(file)) recordings_.push_back(file);
    if (recordings_.size() == REWINDLE_LIST_CAPACITY) break;
  }
  const nlohmann::json details{{"seconds", kRecordSeconds},
                               {"pictures_while_recording", recorder_->pictures() - before},
                               {"files", recordings_},
                               {"record_log_rows", rows.size()}};
  if (recordings_.empty()) return summary_.Failed("record", "no recording file in the record log", details);
  summary_.Done("record", details);
}

void DemoRun::PlayBack() {
  if (recordings_.empty()) return summary_.Skipped("playback", "nothing was recorded");
  PlaybackSession playback(loop_, context_.Libraries(), database_->module());
  nlohmann::json details{{"files", recordings_.size()}};
  const int channel = playback.Open(recordings_, std::nullopt);
  if (channel == 0) return summary_.Failed("playback", "the recording did not open", details);
  if (!playback.WaitForPictures(1, kPictureWait)) return summary_.Failed("playback", "no picture played", details);

  // Pause: the pictures stop; play on.
  playback.Pause(channel);
  const bool paused = playback.State(channel) == REWINDLE_STATE_PAUSED;
  const int64_t at_pause = playback.pictures();
  std::this_thread::sleep_for(kPauseCheck);
  const bool held = playback.pictures() <= at_pause + kPausedSlack;
  playback.Play(channel);
  if (const std::optional<Picture> picture = playback.NextPicture(kPictureWait)) {
    const std::string path = options_.snapshot_folder + "/Playback.png";
    WriteSnapshot(*picture, path);
    snapshots_.push_back(path);
    details["snapshot"] = path;
  }
  // Fast forward to the end, then rewind to the beginning.
  for (int step = 0; step < kFastSteps; ++step) playback.Fast(channel);
  const bool fast = playback.State(channel) == REWINDLE_STATE_FAST_FORWARD;
  const bool reached_end = playback.WaitForEvent(REWINDLE_PLAYBACK_AT_END, channel, 1, kEndWait);
  const std::optional<SYSTEMTIME> first = playback.FirstPictureTime();
  const std::optional<SYSTEMTIME> last = playback.LastPictureTime();
  playback.Rewind(channel);
  const bool rewinding = playback.State(channel) == REWINDLE_STATE_REWINDING;
  for (int step = 0; step < kFastSteps; ++step) playback.Rewind(channel);
  const bool reached_begin = playback.WaitForEvent(REWINDLE_PLAYBACK_AT_BEGIN, channel, 1, kEndWait);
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
    const PlayRange range{SecondsAfter(*first, kRangeStartSecond), SecondsAfter(*first, kRangeStartSecond + kRangeSeconds)};
    const int64_t before_range = playback.pictures();
    const int ranged = playback.Open(recordings_, range);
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
    details["range"]["within"] = within;
    if (!range_end || !within) return summary_.Failed("playback", "the time range did not play as asked", details);
  }
  if (!(paused && held) || !fast || !reached_end || !rewinding || !reached_begin) {
    return summary_.Failed("playback", "a transport step did not behave", details);
  }
  summary_.Done("playback", details);
}

void DemoRun::Download() {
  PlaybackSession playback(loop_, context_.Libraries(), database_->module());
  DownloadRequest request{};
  const std::string destination = work_folder_ + "/download";
  std::strncpy(request.destination_path, destination.c_str(), sizeof request.destination_path - 1);
  const int started = loop_.Invoke([&] { return playback.api().PlaybackDLStart(loop_.window(), &request, 0, 0xFFFF); });
  if (started != 1) {
    loop_.Invoke([&] {
      playback.api().PlaybackStop(REWINDLE_DOWNLOAD_CHANNEL, 1);
      return 0;
    });
    return summary_.Skipped("download", "not available: the reference playback engine does not offer remote download "
                                        "(PlaybackDLStart returned " + std::to_string(started) + ")");
  }
  loop_.Invoke([&] {
    playback.api().PlaybackStop(REWINDLE_DOWNLOAD_CHANNEL, 1);
    return 0;
  });
  summary_.Failed("download", "the engine accepted a download, which this demo does not drive yet");
}

void DemoRun::ShowLogs() {
  for (const char* name : {"log", "recordlog"}) logs_[name] = database_->ReadTable(*FindTable(name));
  int logins = 0;
  for (const nlohmann::json& row : logs_["log"]) logins += row.value("Event", std::string()) == "Login" ? 1 : 0;
  for (const nlohmann::json& row : logs_["log"]) {
    std::cerr << "log " << CellText(row["LogTime"]) << "  " << CellText(row["Event"]) << "  " << CellText(row["IP"]) << '\n';
  }
  const nlohmann::json details{{"log_rows", logs_["log"].size()}, {"logins", logins},
                               {"record_log_rows", logs_["recordlog"].size()}};
  if (logins == 0) return summary_.Failed("logs", "the event log holds no login", details);
  summary_.Done("logs", details);
}

}  // namespace dvr::host
