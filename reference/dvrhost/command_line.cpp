// dvrhost's command line with CLI11: its options, subcommand by subcommand.
// It is the one file that includes <CLI/CLI.hpp>, which takes seconds to
// compile in each file (it builds its validators in every one).
#include "reference/dvrhost/command_line.h"

#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "reference/dvrhost/commands.h"
#include "reference/host/database_tables.h"
#include "reference/host/exit_codes.h"
#include "reference/host/login_options.h"

namespace dvr::host {

namespace {

// --address (required), --port, --user, --password on command.
void AddLoginOptions(CLI::App& command, DeviceLogin& login) {
  command.add_option("--address", login.address, "Device host name or IP address")->required();
  command.add_option("--port", login.port, "Device HTTP port")->capture_default_str();
  command.add_option("--user", login.user, "Device user name")->capture_default_str();
  command.add_option("--password", login.password,
                     std::string("Device password (default: the setting ") + kPasswordSetting + ", else the factory one)");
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
  command->callback([&context, options] { context.action = [&context, options] { return RunDemo(context, *options); }; });
}

void AddLiveCommand(CLI::App& app, CommandContext& context) {
  CLI::App* command = app.add_subcommand("live", "Watch a device: a status line a second, and a PNG snapshot");
  auto options = std::make_shared<LiveOptions>();
  AddLoginOptions(*command, options->login);
  command->add_option("--seconds", options->seconds, "Seconds to watch")->check(CLI::Range(0, 86400))->capture_default_str();
  command->add_option("--snapshot", options->snapshot, "Write a PNG of the next picture, with its overlay texts");
  command->callback([&context, options] { context.action = [&context, options] { return RunLive(context, *options); }; });
}

void AddInputOptions(CLI::App& command, ConfigOptions& options, const std::string& what) {
  command.add_option("json", options.json, "JSON: " + what);
  command.add_option("--file", options.file, "A file holding the JSON instead; - for standard input");
}

void AddConfigCommand(CLI::App& app, CommandContext& context) {
  CLI::App* command = app.add_subcommand("config", "Every configuration query and command of a device by name, as JSON");
  command->require_subcommand(1);
  command->footer(ConfigFooter());

  CLI::App* list = command->add_subcommand("list", "The names of the queries (get) and commands (set), with their types");
  list->callback([&context] { context.action = [&context] { return RunConfigList(context); }; });

  CLI::App* get = command->add_subcommand("get", "Print a query's record as JSON");
  auto query = std::make_shared<ConfigOptions>();
  query->name = "all";
  AddLoginOptions(*get, query->login);
  get->add_option("name,--query", query->name, "The query (dvrhost config list shows them)")->capture_default_str();
  AddInputOptions(*get, *query, "the query's target: RemoteTarget fields for disks, search-list and login-info (default: this login), sequence for cruise-anchor-order");
  get->callback([&context, query] { context.action = [&context, query] { return RunConfigGet(context, *query); }; });

  CLI::App* set = command->add_subcommand("set", "Send a command with its record from JSON; prints the record sent");
  auto options = std::make_shared<ConfigOptions>();
  AddLoginOptions(*set, options->login);
  set->add_option("name", options->name, "The command (dvrhost config list shows them)");
  AddInputOptions(*set, *options, "the command's record");
  set->add_option("--device-title", options->device_title, "Shortcut: the device's title");
  set->add_option("--channel-title", options->channel_titles, "Shortcut: a recorder channel's title as N=TITLE (repeatable)");
  set->add_option("--record-timer", options->record_timer, "Shortcut: the record timer switch")->check(CLI::IsMember({"on", "off"}));
  set->callback([&context, options] { context.action = [&context, options] { return RunConfigSet(context, *options); }; });
}

void AddPtzCommand(CLI::App& app, CommandContext& context) {
  CLI::App* command = app.add_subcommand("ptz", "Move a PTZ camera, store a preset, send a serial PTZ command; "
                                                "prints where it points and its presets");
  auto options = std::make_shared<PtzOptions>();
  AddLoginOptions(*command, options->login);
  command->add_option("--move-to", options->move_to, "Pan, tilt, zoom and focus in the camera's units")->expected(4);
  command->add_option("--add-preset", options->add_preset, "Store the current position under this name");
  command->add_option("--serial", options->serial, "A serial PTZ command: its index in the protocol's template table")
      ->check(CLI::Range(0, 255));
  command->add_option("--speed", options->speed, "The serial command's speed")->check(CLI::Range(0, 255))->capture_default_str();
  command->add_option("--channel", options->channel, "0 the camera's own port, 1..16 a recorder channel")
      ->check(CLI::Range(0, 16))->capture_default_str();
  command->callback([&context, options] { context.action = [&context, options] { return RunPtz(context, *options); }; });
}

void AddRecordCommand(CLI::App& app, CommandContext& context) {
  CLI::App* command = app.add_subcommand("record", "Record a device for some seconds into .kmx and .idx files");
  auto options = std::make_shared<RecordOptions>();
  AddLoginOptions(*command, options->login);
  command->add_option("--seconds", options->seconds, "Seconds to record")->check(CLI::Range(1, 86400))->capture_default_str();
  command->add_option("--folder", options->folder, "Folder for the recordings")->required();
  command->callback([&context, options] { context.action = [&context, options] { return RunRecord(context, *options); }; });
}

void AddPlayCommand(CLI::App& app, CommandContext& context) {
  CLI::App* command = app.add_subcommand("play", "Play recordings (.kmx) to their end, in list order");
  auto options = std::make_shared<PlayOptions>();
  command->add_option("files", options->files, "The recordings")->required()->check(CLI::ExistingFile);
  command->add_option("--fast", options->fast, "Fast-forward steps (0..4)")->check(CLI::Range(0, 4))->capture_default_str();
  command->add_option("--snapshot", options->snapshot, "Write a PNG of the first picture played");
  command->callback([&context, options] { context.action = [&context, options] { return RunPlay(context, *options); }; });
}

void AddDownloadCommand(CLI::App& app, CommandContext& context) {
  CLI::App* command = app.add_subcommand("download", "Download a recording of a recorder into a folder (.grp, .kmx, .idx)");
  auto options = std::make_shared<DownloadOptions>();
  AddLoginOptions(*command, options->login);
  command->add_option("--folder", options->folder, "Folder for the downloaded pieces (no blank in its path)")->required();
  command->add_option("--disk", options->disk, "Disk of the recording (with --number)")->capture_default_str();
  command->add_option("--number", options->number, "The recording's number in the disk's search list "
                                                   "(default: the first recording listed)");
  command->callback([&context, options] { context.action = [&context, options] { return RunDownload(context, *options); }; });
}

void AddExportCommand(CLI::App& app, CommandContext& context) {
  CLI::App* command = app.add_subcommand("export", "Export a span of recorded time (.kmx recordings of one channel) "
                                                   "into one MP4 file, without re-encoding");
  auto options = std::make_shared<ExportOptions>();
  // One positional list, split after parsing: a list followed by one more
  // positional would take every word.
  command->add_option("files", options->files, "The recordings (.kmx, in any order), then the MP4 file to write "
                                               "(replaced only when the export succeeds)")
      ->required()
      ->expected(2, -1);  // -1: no upper bound
  command->add_option("--from", options->from, "Start of the span, device time \"YYYY-MM-DD HH:MM:SS\"")->required();
  command->add_option("--to", options->to, "End of the span (excluded), device time \"YYYY-MM-DD HH:MM:SS\"")->required();
  command->callback([&context, options] {
    options->output = options->files.back();
    options->files.pop_back();
    context.action = [&context, options] { return RunExport(context, *options); };
  });
}

void AddLogCommand(CLI::App& app, CommandContext& context) {
  CLI::App* command = app.add_subcommand("log", "Show the database's tables (event log, record log, downloads, ...)");
  auto tables = std::make_shared<std::vector<std::string>>();
  std::vector<std::string> names;
  for (const DatabaseTable& table : kDatabaseTables) names.emplace_back(table.name);
  command->add_option("tables", *tables, "Tables to show (default: log)")->check(CLI::IsMember(names));
  command->callback([&context, tables] { context.action = [&context, tables] { return ShowTables(context, *tables); }; });
}

void AddDevicesCommand(CLI::App& app, CommandContext& context) {
  CLI::App* command = app.add_subcommand("devices", "Show the address book, or add a device to it");
  command->callback([&context] {
    if (!context.action) context.action = [&context] { return ListDevices(context); };
  });
  CLI::App* add = command->add_subcommand("add", "Add a device to the address book (its password is stored encrypted)");
  auto login = std::make_shared<DeviceLogin>();
  AddLoginOptions(*add, *login);
  add->callback([&context, login] { context.action = [&context, login] { return AddDevice(context, *login); }; });
}

}  // namespace

std::optional<int> ParseCommandLine(int argc, char** argv, CommandContext& context) {
  CLI::App app("dvrhost: the sample host of the DVR viewer back end", "dvrhost");
  app.footer(kExitCodeHelp);
  app.require_subcommand(1);
  app.add_option("--lib-dir", context.library_folder,
                 "Folder of libStreamdesk.so, libRewindle.so, libKeepbook.so, libCapturist.so and the engines "
                 "(default: the setting DVRHOST_LIB_DIR, else beside dvrhost, else ../lib)");
  app.add_option("--database", context.database,
                 "The database file (default: ~/.local/share/dvrhost/DvrData.mdb, made from the shipped one)");
  app.add_flag("--json", context.json, "Machine-readable JSON on standard output");
  AddDemoCommand(app, context);
  AddLiveCommand(app, context);
  AddConfigCommand(app, context);
  AddPtzCommand(app, context);
  AddRecordCommand(app, context);
  AddPlayCommand(app, context);
  AddDownloadCommand(app, context);
  AddExportCommand(app, context);
  AddLogCommand(app, context);
  AddDevicesCommand(app, context);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? 0 : static_cast<int>(ExitCode::kBadArguments);
  }
  return std::nullopt;
}

}  // namespace dvr::host
