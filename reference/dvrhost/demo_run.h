// dvrhost demo: the whole system against a recorder and a PTZ camera
// (simulated in-process unless addresses are given), step by step, each
// step's outcome kept in the summary. Its steps are split over the
// demo_*.cpp files by subject.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reference/devsim/simulator.h"
#include "reference/dvrhost/command_context.h"
#include "reference/dvrhost/commands.h"
#include "reference/host/connection_monitor.h"
#include "reference/host/database_session.h"
#include "reference/host/live_session.h"
#include "reference/host/login_options.h"
#include "reference/host/message_loop.h"
#include "reference/host/playback_session.h"
#include "reference/dvrhost/step_summary.h"

namespace dvr::host {

// The last count requests a simulated device received (null for a real
// device), to show in a failed step what the device saw.
nlohmann::json LastRequests(const devsim::SimulatedDevice* device, std::size_t count);

class DemoRun {
 public:
  DemoRun(const CommandContext& context, const DemoOptions& options);
  ~DemoRun();

  // Runs every step; the summary says how each went.
  void Run();
  nlohmann::json Summary() const;
  bool AllDone() const { return summary_.AllDone(); }

 private:
  // demo_devices.cpp
  void PrepareFolders();
  void StartDevices();
  void OpenDatabase();
  void LogIn();
  // demo_live.cpp
  void WatchLive(int seconds, const std::string& step);
  void TakeSnapshots(const std::string& suffix);
  void DropAndRestore();
  // demo_control.cpp
  void ReadAndChangeConfiguration();
  void MovePtzCamera();
  void SendSerialPtzCommand();
  // demo_recording.cpp
  void Record();
  void PlayBack();
  void Download();
  void ShowLogs();

  ConnectionMonitor* recorder() const { return recorder_; }
  ConnectionMonitor* camera() const { return camera_; }

  const CommandContext& context_;
  DemoOptions options_;
  StepSummary summary_;
  std::string work_folder_;
  std::string recording_folder_;
  std::vector<std::string> snapshots_;
  std::vector<std::string> recordings_;

  std::unique_ptr<devsim::Simulator> simulator_;
  devsim::SimulatedDevice* simulated_recorder_ = nullptr;
  devsim::SimulatedDevice* simulated_camera_ = nullptr;
  DeviceLogin recorder_login_;
  DeviceLogin camera_login_;

  MessageLoop loop_;
  std::unique_ptr<DatabaseSession> database_;
  std::unique_ptr<LiveSession> live_;
  ConnectionMonitor* recorder_ = nullptr;
  ConnectionMonitor* camera_ = nullptr;
  nlohmann::json logs_;
};

}  // namespace dvr::host
