// What each subcommand runs, and the options it runs with. command_line.cpp
// fills the options from the command line and picks the one to run; each
// command's file does the work.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reference/dvrhost/command_context.h"
#include "reference/host/exit_codes.h"
#include "reference/host/login_options.h"

namespace dvr::host {

// dvrhost demo (demo_command.cpp, the steps in demo_*.cpp).
struct DemoOptions {
  int seconds = 10;             // of live viewing
  std::string recorder;         // "address:port"; empty: simulated
  std::string camera;           // "address:port"; empty: simulated
  std::string url;              // an ordinary camera's stream watched as well; empty: none
  std::string snapshot_folder;  // empty: <work folder>/snapshots
  std::string work_folder;      // empty: a new temporary folder, removed after a run that passed
  bool keep = false;            // keep that new folder all the same
};
ExitCode RunDemo(const CommandContext& context, const DemoOptions& options);

// dvrhost live (live_command.cpp).
struct LiveOptions {
  DeviceLogin login;
  int seconds = 5;
  std::string snapshot;
};
ExitCode RunLive(const CommandContext& context, const LiveOptions& options);

// dvrhost config list|get|set (config_command.cpp).
struct ConfigOptions {
  DeviceLogin login;
  std::string name;
  std::string json;  // the record inline
  std::string file;  // or a file holding it; "-" standard input
  // Shortcuts for change-configuration.
  std::string device_title;
  std::vector<std::string> channel_titles;  // "N=TITLE", channel N from 1
  std::string record_timer;                 // "on", "off" or empty
};
ExitCode RunConfigList(const CommandContext& context);
ExitCode RunConfigGet(const CommandContext& context, const ConfigOptions& options);
ExitCode RunConfigSet(const CommandContext& context, ConfigOptions options);
// The config command's help footer: how records are given and what fields left out hold.
std::string ConfigFooter();

// dvrhost ptz (ptz_command.cpp).
struct PtzOptions {
  DeviceLogin login;
  std::vector<int> move_to;  // pan tilt zoom focus
  std::string add_preset;
  std::string preset;        // go to the preset of this name
  std::string pan;           // "left", "right" or empty
  std::string tilt;          // "up", "down" or empty
  std::string zoom;          // "in", "out" or empty
  double seconds = 1;        // how long a move by direction lasts
  bool stop = false;
  int serial = -1;
  int speed = 32;
  int channel = 0;
};
ExitCode RunPtz(const CommandContext& context, const PtzOptions& options);

// dvrhost record (recording_commands.cpp) and play (play_command.cpp).
struct RecordOptions {
  DeviceLogin login;
  int seconds = 10;
  std::string folder;
};
ExitCode RunRecord(const CommandContext& context, const RecordOptions& options);
struct PlayOptions {
  std::vector<std::string> files;
  int fast = 0;
  std::string snapshot;
};
ExitCode RunPlay(const CommandContext& context, const PlayOptions& options);

// dvrhost download (download_command.cpp).
struct DownloadOptions {
  DeviceLogin login;
  std::string folder;
  int disk = 0;    // 0: every disk
  int number = 0;  // 0: the first recording listed
};
ExitCode RunDownload(const CommandContext& context, const DownloadOptions& options);

// dvrhost export (export_command.cpp).
struct ExportOptions {
  std::vector<std::string> files;
  std::string from;  // "YYYY-MM-DD HH:MM:SS", device time
  std::string to;
  std::string output;
};
ExitCode RunExport(const CommandContext& context, const ExportOptions& options);

// dvrhost log (log_command.cpp): the tables named, the log when none is.
ExitCode ShowTables(const CommandContext& context, const std::vector<std::string>& tables);

// dvrhost devices [add|remove|edit] (devices_command.cpp).
struct DeviceEdit {
  std::string name;  // the entry's name
  std::optional<std::string> new_name;
  std::optional<std::string> address;  // may carry ":PORT"
  std::optional<uint16_t> port;
  std::optional<std::string> user;
  std::optional<std::string> password;
};
ExitCode ListDevices(const CommandContext& context);
ExitCode AddDevice(const CommandContext& context, const std::string& name, const DeviceLogin& login);
ExitCode RemoveDevice(const CommandContext& context, const std::string& name);
ExitCode EditDevice(const CommandContext& context, const DeviceEdit& edit);

}  // namespace dvr::host
