// dvrhost record: a device recorded for some seconds through the companion
// library.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <thread>

#include "reference/dvrhost/commands.h"
#include "reference/dvrhost/single_device.h"
#include "reference/host/playback_session.h"
#include "reference/host/snapshot_png.h"
#include "reference/host/time_text.h"

namespace dvr::host {

namespace {

namespace fs = std::filesystem;

constexpr int kRecordEvent = 1;

}  // namespace

// Makes the folder, logs in with it as the recording folder, waits for pictures, records for the
// given time, then lists the .kmx files found there. Each failure leaves by a HostError, so a
// normal return is always kOk.
ExitCode RunRecord(const CommandContext& context, const RecordOptions& options) {
  const fs::path folder = fs::absolute(options.folder);
  std::error_code error;
  // A folder that exists already is no error here, so recording into it again works.
  fs::create_directories(folder, error);
  if (error) throw HostError(ExitCode::kFailure, "cannot make " + folder.string());
  SingleDevice device(context, options.login, folder.string());
  // Recording starts only after the device has sent a picture; a silent device ends the command
  // here with an error.
  device.WaitForPictures();
  const int slot = device.monitor().slot();
  if (device.live().capturist().CapturistStartRecording(slot, kRecordEvent) != 1) {
    throw HostError(ExitCode::kFailure, "the companion library did not start recording");
  }
  // Recording goes on in the library while this thread sleeps, so the sleep sets the length of the
  // recording.
  std::this_thread::sleep_for(std::chrono::seconds(options.seconds));
  device.live().capturist().CapturistStopRecording(slot);
  nlohmann::json files = nlohmann::json::array();
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".kmx") files.push_back(entry.path().string());
  }
  // A directory iterator gives entries in no fixed order; sorting by path makes the output
  // repeatable.
  std::sort(files.begin(), files.end());
  if (files.empty()) throw HostError(ExitCode::kFailure, "nothing was recorded");
  if (context.json) {
    std::cout << nlohmann::json{{"files", files}}.dump(2) << '\n';
  } else {
    for (const nlohmann::json& file : files) std::cout << file.get<std::string>() << '\n';
  }
  return ExitCode::kOk;
}

}  // namespace dvr::host
