// dvrhost live: one device's status line once a second, and a snapshot.
#include <iostream>
#include <memory>
#include <thread>

#include <CLI/CLI.hpp>

#include "reference/dvrhost/single_device.h"
#include "reference/dvrhost/snapshot_png.h"

namespace dvr::host {

namespace {

constexpr std::chrono::milliseconds kStatusInterval{1000};
constexpr std::chrono::milliseconds kPictureWait{5000};

struct LiveOptions {
  DeviceLogin login;
  int seconds = 5;
  std::string snapshot;
};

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

}  // namespace

void AddLiveCommand(CLI::App& app, CommandContext& context) {
  CLI::App* command = app.add_subcommand("live", "Watch a device: a status line a second, and a PNG snapshot");
  auto options = std::make_shared<LiveOptions>();
  AddLoginOptions(*command, options->login);
  command->add_option("--seconds", options->seconds, "Seconds to watch")->check(CLI::Range(0, 86400))->capture_default_str();
  command->add_option("--snapshot", options->snapshot, "Write a PNG of the next picture, with its overlay texts");
  command->callback([&context, options] { context.action = [&context, options] { return RunLive(context, *options); }; });
}

}  // namespace dvr::host
