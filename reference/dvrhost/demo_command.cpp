// dvrhost demo: the steps in order, the JSON summary at the end.
#include <iostream>

#include "reference/dvrhost/command_context.h"
#include "reference/dvrhost/demo_run.h"

namespace dvr::host {

namespace {

constexpr int kSnapshotLiveSeconds = 2;

}  // namespace

void DemoRun::Run() {
  try {
    PrepareFolders();
    StartDevices();
    OpenDatabase();
    LogIn();
    WatchLive(options_.seconds, "live");
    TakeSnapshots("");
    ReadAndChangeConfiguration();
    MovePtzCamera();
    SendSerialPtzCommand();
    Record();
    PlayBack();
    Download();
    DropAndRestore();
    WatchLive(kSnapshotLiveSeconds, "live after relogin");
    TakeSnapshots("-after-relogin");
    ShowLogs();
  } catch (...) {
    // A step that ends the run still leaves the devices as they were.
    Restore();
    throw;
  }
  Restore();
}

nlohmann::json DemoRun::Summary() const {
  return nlohmann::json{{"result", summary_.AllDone() ? "done" : "failed"},
                        {"steps", summary_.steps()},
                        {"snapshots", snapshots_},
                        {"recordings", recordings_},
                        {"logs", logs_},
                        {"restored", restored_},
                        {"left_on_devices", left_}};
}

ExitCode RunDemo(const CommandContext& context, const DemoOptions& options) {
  DemoRun run(context, options);
  run.Run();
  const nlohmann::json summary = run.Summary();
  if (context.json) {
    std::cout << summary.dump(2) << '\n';
  } else {
    std::cout << "demo " << summary["result"].get<std::string>() << "; snapshots:\n";
    for (const nlohmann::json& path : summary["snapshots"]) std::cout << "  " << path.get<std::string>() << '\n';
    for (const auto& [key, heading] : {std::pair{"restored", "restored on the devices:"},
                                       std::pair{"left_on_devices", "left on the devices (could not be undone):"}}) {
      if (summary[key].empty()) continue;
      std::cout << heading << '\n';
      for (const nlohmann::json& what : summary[key]) std::cout << "  " << what.get<std::string>() << '\n';
    }
  }
  return run.AllDone() ? ExitCode::kOk : ExitCode::kFailure;
}

}  // namespace dvr::host
