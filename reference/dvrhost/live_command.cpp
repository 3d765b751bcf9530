// dvrhost live: one device's status line once a second, and a snapshot.
#include <iostream>
#include <thread>

#include "reference/dvrhost/commands.h"
#include "reference/dvrhost/single_device.h"
#include "reference/host/snapshot_png.h"

namespace dvr::host {

namespace {

constexpr std::chrono::milliseconds kStatusInterval{1000};
constexpr std::chrono::milliseconds kPictureWait{5000};

}  // namespace

ExitCode RunLive(const CommandContext& context, const LiveOptions& options) {
  SingleDevice device(context, options.login);
  device.WaitForPictures();
  ConnectionMonitor& monitor = device.monitor();
  monitor.PictureRate();
  for (int second = 0; second < options.seconds; ++second) {
    std::this_thread::sleep_for(kStatusInterval);
    (context.json ? std::cerr : std::cout) << monitor.StatusLine() << '\n';
  }
  nlohmann::json out = monitor.Status();
  if (!options.snapshot.empty()) {
    const std::optional<Picture> picture = monitor.NextPicture(kPictureWait);
    if (!picture) throw HostError(ExitCode::kFailure, "no picture for the snapshot");
    WriteSnapshot(*picture, options.snapshot);
    out["snapshot"] = options.snapshot;
    if (!context.json) std::cout << "snapshot " << options.snapshot << '\n';
  }
  if (context.json) std::cout << out.dump(2) << '\n';
  return ExitCode::kOk;
}

}  // namespace dvr::host
