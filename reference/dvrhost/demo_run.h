// dvrhost demo: the whole system against a recorder and a PTZ camera
// (simulated in-process unless addresses are given), step by step, each
// step's outcome kept in the summary. Its steps are split over the
// demo_*.cpp files by subject.
#pragma once

#include <chrono>
#include <functional>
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
  const std::string& work_folder() const { return work_folder_; }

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
  // demo_restore.cpp: on devices the demo did not start, every change the
  // steps made is undone, newest first.
  void Restore();
  void ToRestore(std::string what, std::function<bool()> undo);

  ConnectionMonitor* recorder() const { return recorder_; }
  ConnectionMonitor* camera() const { return camera_; }
  // The connections the live steps show: the recorder, the camera and the
  // stream camera when --url gave one.
  std::vector<ConnectionMonitor*> Watched() const;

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
  ConnectionMonitor* stream_camera_ = nullptr;  // --url; null without
  nlohmann::json logs_;

  struct Undo {
    std::string what;
    std::function<bool()> undo;  // true when the device took it
  };
  std::vector<Undo> undos_;
  nlohmann::json restored_ = nlohmann::json::array();
  nlohmann::json left_ = nlohmann::json::array();
};

}  // namespace dvr::host
