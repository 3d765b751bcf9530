// The demo's live steps: the status display, the snapshots, and a device
// dropped and restored to show the relogin.
#include <iostream>
#include <thread>

#include "reference/dvrhost/demo_run.h"
#include "reference/host/snapshot_png.h"

namespace dvr::host {

namespace {

using std::chrono::milliseconds;
constexpr std::size_t kShownRequests = 6;
constexpr milliseconds kStatusInterval{1000};
constexpr milliseconds kPictureWait{5000};
constexpr milliseconds kBreakWait{10000};
// A relogin whose first attempt still finds the device down follows the
// library's retry timetable, up to its slow retry a minute later.
constexpr milliseconds kReloginWait{75000};

}  // namespace

void DemoRun::WatchLive(int seconds, const std::string& step) {
  std::vector<int64_t> before;
  for (ConnectionMonitor* monitor : Watched()) {
    before.push_back(monitor->pictures());
    monitor->PictureRate();
  }
  for (int second = 0; second < seconds; ++second) {
    std::this_thread::sleep_for(kStatusInterval);
    for (ConnectionMonitor* monitor : Watched()) std::cerr << monitor->StatusLine() << '\n';
  }
  nlohmann::json details{{"seconds", seconds},
                         {"recorder", recorder_->Status()},
                         {"camera", camera_->Status()},
                         {"recorder_pictures", recorder_->pictures() - before[0]},
                         {"camera_pictures", camera_->pictures() - before[1]}};
  if (stream_camera_ != nullptr) {
    details["stream_camera"] = stream_camera_->Status();
    details["stream_camera_pictures"] = stream_camera_->pictures() - before[2];
  }
  bool all_delivered = true;
  for (std::size_t index = 0; index < before.size(); ++index) {
    if (Watched()[index]->pictures() == before[index]) all_delivered = false;
  }
  if (!all_delivered) {
    summary_.Failed(step, "a connection delivered no pictures", details);
    return;
  }
  summary_.Done(step, details);
}

void DemoRun::TakeSnapshots(const std::string& suffix) {
  nlohmann::json files = nlohmann::json::array();
  for (ConnectionMonitor* monitor : Watched()) {
    const std::optional<Picture> picture = monitor->NextPicture(kPictureWait);
    if (!picture) {
      summary_.Failed("snapshots" + suffix, "no picture from " + monitor->device());
      return;
    }
    const std::string path = options_.snapshot_folder + "/" + monitor->Name() + suffix + ".png";
    WriteSnapshot(*picture, path);
    snapshots_.push_back(path);
    files.push_back({{"path", path},
                     {"width", picture->width},
                     {"height", picture->height},
                     {"overlay_text_1", picture->texts.overlay_1},
                     {"overlay_text_2", picture->texts.overlay_2}});
  }
  summary_.Done("snapshots" + suffix, {{"files", files}});
}

void DemoRun::DropAndRestore() {
  // The recorder is dropped and restored.
  devsim::SimulatedDevice* device = simulated_recorder_;
  ConnectionMonitor* dropped = recorder_;
  if (device == nullptr) {
    summary_.Skipped("relogin", "the devices are not simulated: their network cannot be stopped from here");
    return;
  }
  const int breaks = dropped->breaks();
  const int relogins = dropped->relogins();
  // A short outage: every connection of the device is cut, and the device
  // is back before anyone reconnects (a connection made during the cut
  // waits for it), so the library's first relogin attempt, made the moment
  // the break is seen, finds it. Stopping and restoring the network instead
  // races that attempt: refused, it puts the next one a minute off.
  const auto started = std::chrono::steady_clock::now();
  const bool restored = device->InterruptNetwork();
  const auto broken_by = std::chrono::steady_clock::now() + kBreakWait;
  while (dropped->breaks() == breaks && std::chrono::steady_clock::now() < broken_by) {
    std::this_thread::sleep_for(milliseconds(20));
  }
  const bool broke = dropped->breaks() > breaks;
  std::cerr << dropped->StatusLine() << '\n';
  const auto relogged_by = std::chrono::steady_clock::now() + kReloginWait;
  while (dropped->relogins() == relogins && std::chrono::steady_clock::now() < relogged_by) {
    std::this_thread::sleep_for(kStatusInterval);
    std::cerr << dropped->StatusLine() << '\n';
  }
  const int64_t pictures = dropped->pictures();
  const bool pictures_again = dropped->WaitForPictures(pictures + 5, kPictureWait);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const nlohmann::json details{{"device", dropped->device()},
                               {"breaks", dropped->breaks()},
                               {"relogins", dropped->relogins()},
                               {"pictures_again", pictures_again},
                               {"seconds", seconds}};
  if (!broke) return summary_.Failed("relogin", "the library reported no break", details);
  if (!restored) return summary_.Failed("relogin", "the device could not serve again after the cut", details);
  if (dropped->relogins() == relogins) {
    nlohmann::json with_log = details;
    with_log["device_requests"] = LastRequests(device, kShownRequests);
    return summary_.Failed("relogin", "no relogin within the wait", with_log);
  }
  if (!pictures_again) return summary_.Failed("relogin", "no pictures after the relogin", details);
  summary_.Done("relogin", details);
}

}  // namespace dvr::host
