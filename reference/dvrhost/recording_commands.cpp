// dvrhost record and play: a device recorded for some seconds through the
// companion library, and recordings played back through Rewindle.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include "reference/dvrhost/commands.h"
#include "reference/host/playback_session.h"
#include "reference/dvrhost/single_device.h"
#include "reference/host/snapshot_png.h"
#include "reference/host/time_text.h"

namespace dvr::host {

namespace {

namespace fs = std::filesystem;

constexpr int kRecordEvent = 1;
constexpr std::chrono::milliseconds kPictureWait{5000};
constexpr std::chrono::milliseconds kEndWait{120000};

}  // namespace

ExitCode RunRecord(const CommandContext& context, const RecordOptions& options) {
  const fs::path folder = fs::absolute(options.folder);
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw HostError(ExitCode::kFailure, "cannot make " + folder.string());
  SingleDevice device(context, options.login, folder.string());
  device.WaitForPictures();
  const int slot = device.monitor().slot();
  if (device.live().capturist().CapturistStartRecording(slot, kRecordEvent) != 1) {
    throw HostError(ExitCode::kFailure, "the companion library did not start recording");
  }
  std::this_thread::sleep_for(std::chrono::seconds(options.seconds));
  device.live().capturist().CapturistStopRecording(slot);
  nlohmann::json files = nlohmann::json::array();
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".kmx") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) throw HostError(ExitCode::kFailure, "nothing was recorded");
  if (context.json) {
    std::cout << nlohmann::json{{"files", files}}.dump(2) << '\n';
  } else {
    for (const nlohmann::json& file : files) std::cout << file.get<std::string>() << '\n';
  }
  return ExitCode::kOk;
}

ExitCode RunPlay(const CommandContext& context, const PlayOptions& options) {
  MessageLoop loop;
  std::unique_ptr<DatabaseSession> database;
  try {
    database = std::make_unique<DatabaseSession>(context.Libraries(), context.UserDatabase());
  } catch (const HostError& error) {
    std::cerr << "dvrhost: damaged files are not marked: " << error.what() << '\n';
  }
  std::vector<std::string> files;
  for (const std::string& file : options.files) files.push_back(fs::absolute(file).string());
  PlaybackSession playback(loop, context.Libraries(), database ? database->module() : nullptr);
  const int channel = playback.Open(files, std::nullopt);
  if (channel == 0) throw HostError(ExitCode::kFailure, "the recordings do not open");
  for (int step = 0; step < options.fast; ++step) playback.Fast(channel);
  nlohmann::json out = nlohmann::json::object();
  if (!options.snapshot.empty()) {
    if (const std::optional<Picture> picture = playback.NextPicture(kPictureWait)) {
      WriteSnapshot(*picture, options.snapshot);
      out["snapshot"] = options.snapshot;
    }
  }
  const bool ended = playback.WaitForEvent(REWINDLE_PLAYBACK_AT_END, channel, 1, kEndWait);
  out["pictures"] = playback.pictures();
  out["reached_end"] = ended;
  if (const auto first = playback.FirstPictureTime()) out["first_picture_time"] = TimeText(*first);
  if (const auto last = playback.LastPictureTime()) out["last_picture_time"] = TimeText(*last);
  playback.Close(channel);
  std::cout << (context.json ? out.dump(2) : out.dump()) << '\n';
  return ended ? ExitCode::kOk : ExitCode::kFailure;
}

}  // namespace dvr::host
