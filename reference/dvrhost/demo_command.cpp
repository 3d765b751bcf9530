// dvrhost demo: the steps in order, the JSON summary at the end.
#include <iostream>

#include "reference/dvrhost/command_context.h"
#include "reference/dvrhost/demo_run.h"

namespace dvr::host {

namespace {

constexpr int kSnapshotLiveSeconds = 2;

}  // namespace

void DemoRun::Run() {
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
}

nlohmann::json DemoRun::Summary() const {
  return nlohmann::json{{"result", summary_.AllDone() ? "done" : "failed"},
                        {"steps", summary_.steps()},
                        {"snapshots", snapshots_},
                        {"recordings", recordings_},
                        {"logs", logs_}};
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
  }
  return run.AllDone() ? ExitCode::kOk : ExitCode::kFailure;
}

}  // namespace dvr::host
