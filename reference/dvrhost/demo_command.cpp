// dvrhost demo: the steps in order, the JSON summary at the end.
#include <iostream>
#include <memory>

#include <CLI/CLI.hpp>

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

void AddDemoCommand(CLI::App& app, CommandContext& context) {
  CLI::App* command = app.add_subcommand(
      "demo", "The whole system against a simulated recorder and PTZ camera (or the devices given): live view, "
              "configuration, PTZ, recording, playback, relogin, snapshots and the database's logs");
  auto options = std::make_shared<DemoOptions>();
  command->add_option("--seconds", options->seconds, "Seconds of live view")->check(CLI::Range(1, 3600))->capture_default_str();
  command->add_option("--recorder", options->recorder, "A real recorder as address:port (with --camera)");
  command->add_option("--camera", options->camera, "A real PTZ camera as address:port (with --recorder)");
  command->add_option("--snapshots", options->snapshot_folder, "Folder for the PNG snapshots (default: <work folder>/snapshots)");
  command->add_option("--work-folder", options->work_folder, "Folder for the run's database copy, recordings and settings "
                                                              "(default: a new folder under $TMPDIR)");
  command->callback([&context, options] {
    context.action = [&context, options] {
      DemoRun run(context, *options);
      run.Run();
      const nlohmann::json summary = run.Summary();
      if (context.json) {
        std::cout << summary.dump(2) << '\n';
      } else {
        std::cout << "demo " << summary["result"].get<std::string>() << "; snapshots:\n";
        for (const nlohmann::json& path : summary["snapshots"]) std::cout << "  " << path.get<std::string>() << '\n';
      }
      return run.AllDone() ? ExitCode::kOk : ExitCode::kFailure;
    };
  });
}

}  // namespace dvr::host
