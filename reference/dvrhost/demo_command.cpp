// dvrhost demo: the steps in order, the JSON summary at the end.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "reference/dvrhost/command_context.h"
#include "reference/dvrhost/demo_run.h"

namespace dvr::host {

namespace {

namespace fs = std::filesystem;

// Shorter than the main live view, whose length comes from --seconds.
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
  nlohmann::json summary;
  std::string work_folder;
  bool passed = false;
  {
    DemoRun run(context, options);
    run.Run();
    summary = run.Summary();
    work_folder = run.work_folder();
    passed = run.AllDone();
  }  // the sessions, the database and the devices end before their folder goes
  // Only a folder the demo made itself, and only when nothing in it is needed to see what failed.
  std::error_code error;
  if (passed && options.work_folder.empty() && !options.keep && fs::remove_all(work_folder, error) > 0 && !error) {
    std::cerr << "removed the work folder " << work_folder << " (--keep keeps it)\n";
  } else {
    std::cerr << "the work folder stays: " << work_folder << '\n';
  }
  if (context.json) {
    std::cout << summary.dump(2) << '\n';
  } else {
    std::vector<std::string> snapshots;  // those that outlive the work folder
    for (const nlohmann::json& path : summary["snapshots"]) {
      if (fs::exists(path.get<std::string>(), error)) snapshots.push_back(path.get<std::string>());
    }
    std::cout << "demo " << summary["result"].get<std::string>() << (snapshots.empty() ? "\n" : "; snapshots:\n");
    for (const std::string& path : snapshots) std::cout << "  " << path << '\n';
    for (const auto& [key, heading] : {std::pair{"restored", "restored on the devices:"},
                                       std::pair{"left_on_devices", "left on the devices (could not be undone):"}}) {
      if (summary[key].empty()) continue;
      std::cout << heading << '\n';
      for (const nlohmann::json& what : summary[key]) std::cout << "  " << what.get<std::string>() << '\n';
    }
  }
  return passed ? ExitCode::kOk : ExitCode::kFailure;
}

}  // namespace dvr::host
