// dvrhost's command line with CLI11: its options, subcommand by subcommand.
// It is the one file that includes <CLI/CLI.hpp>, which takes seconds to
// compile in each file (it builds its validators in every one).
#include "reference/dvrhost/command_line.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "reference/dvrhost/commands.h"
#include "reference/host/database_tables.h"
#include "reference/dvrhost/device_address.h"
#include "reference/host/exit_codes.h"
#include "reference/host/login_options.h"

namespace dvr::host {

namespace {

// A path argument made absolute against the folder the command was started
// in, before anything runs ("-", standard input, stays as it is).
const CLI::Validator kAbsolutePath(
    [](std::string& path) {
      // The text is edited in place, as the parameter is a reference, and an empty string returned
      // means accepted. An empty path is left alone, so it keeps meaning that none was given.
      std::error_code error;
      if (!path.empty() && path != "-") path = std::filesystem::absolute(path, error).string();
      return error ? "cannot make " + path + " absolute: " + error.message() : std::string();
    },
    "PATH");

// A file to be written: its folder must be there already.
const CLI::Validator kInExistingFolder(
    [](const std::string& path) {
      // A bare shot.png has an empty parent path, which is no folder, so this check needs an
      // absolute path. CLI11 puts a transform before the checks of its option, so kAbsolutePath
      // has turned it into, say, /home/u/shot.png by now, and /home/u is what gets tested.
      std::error_code error;
      const std::filesystem::path folder = std::filesystem::path(path).parent_path();
      return std::filesystem::is_directory(folder, error) ? std::string() : "no folder " + folder.string();
    },
    "FILE");

enum class ByName { kAllowed, kNo };
enum class StreamUrl { kAllowed, kNo };

// --address, --port, --user, --password on command; (by_name allowed)
// --device NAME instead of all four; (stream_url allowed) --url URL, an
// ordinary camera's stream, instead of --address and --port. The address may
// carry its port ("127.0.0.1:8080") unless --port gives it too.
void AddLoginOptions(CLI::App& command, DeviceLogin& login, ByName by_name = ByName::kAllowed,
                     StreamUrl stream_url = StreamUrl::kNo) {
  // CLI11 writes into login later, during the parse, and the callback below holds it by reference
  // too, so login must outlive this function. The callers keep it in a shared_ptr that their own
  // callback copies.
  CLI::Option* address =
      command.add_option("--address", login.address, "Device host name or IP address, optionally with :PORT");
  CLI::Option* port = command.add_option("--port", login.port, "Device HTTP port")->capture_default_str();
  CLI::Option* user = command.add_option("--user", login.user, "Device user name")->capture_default_str();
  // No capture_default_str here, so the help names the sources of the default and shows no
  // password.
  CLI::Option* password = command.add_option(
      "--password", login.password,
      std::string("Device password (default: the setting ") + kPasswordSetting + ", else the factory one)");
  CLI::Option* url = nullptr;
  if (stream_url == StreamUrl::kAllowed) {
    // Exclusion works both ways and looks only at options actually typed, so the default port does
    // not clash with --url. --user and --password stay allowed beside it, since the URL may not
    // carry them.
    url = command.add_option("--url", login.url, "An ordinary camera's stream instead of --address and --port "
                                                 "(rtsp://host:port/path or an HTTP MJPEG URL, without user and password)")
              ->excludes(address)
              ->excludes(port);
  }
  if (by_name == ByName::kAllowed) {
    CLI::Option* device =
        command.add_option("--device", login.device, "A device of the address book by name, instead of the four above")
            ->excludes(address)
            ->excludes(port)
            ->excludes(user)
            ->excludes(password);
    if (url != nullptr) device->excludes(url);
  }
  const bool takes_url = url != nullptr;
  // CLI11 runs this once the subcommand's own words are parsed and its --help and exclusions are
  // dealt with, so asking for help without an address still prints the help. What is thrown here
  // is a ParseError and ends in the catch of ParseCommandLine. The port pointer stays valid
  // because the command owns its options.
  command.parse_complete_callback([&login, port, takes_url] {
    if (!login.device.empty() || !login.url.empty()) return;
    if (login.address.empty()) {
      throw CLI::RequiredError(takes_url ? "--address (or --url, or --device NAME)" : "--address (or --device NAME)");
    }
    // count() tells a typed --port from the default value, so even --port with the default number
    // counts as given.
    const std::string problem = SplitAddress(login, port->count() > 0);
    if (!problem.empty()) throw CLI::ValidationError("--address", problem);
  });
}

void AddDemoCommand(CLI::App& app, CommandContext& context) {
  CLI::App* command = app.add_subcommand(
      "demo", "The whole system against a simulated recorder and PTZ camera (or the devices given): live view, "
              "configuration, PTZ, recording, playback, relogin, snapshots and the database's logs");
  // This function returns before anything is parsed, and the app is gone before the action runs,
  // so the options live on the heap: the option bindings point into them, and the copies of the
  // shared_ptr in the callback and in the action keep them alive. The other commands below do the
  // same.
  auto options = std::make_shared<DemoOptions>();
  command->add_option("--seconds", options->seconds, "Seconds of live view")->check(CLI::Range(1, 3600))->capture_default_str();
  CLI::Option* recorder = command->add_option("--recorder", options->recorder, "A real recorder as address:port (with --camera)");
  CLI::Option* camera = command->add_option("--camera", options->camera, "A real PTZ camera as address:port (with --recorder)");
  // Needed in both directions, so giving one of the two alone is refused.
  recorder->needs(camera);
  camera->needs(recorder);
  // Only a check: each address is split into a throwaway login to find a bad one before the run
  // starts, and the options keep the text as typed. An empty text means a simulated device and
  // passes. There is no separate port option here, hence the false.
  command->parse_complete_callback([options] {
    for (const auto& [name, text] : {std::pair{"--recorder", options->recorder}, std::pair{"--camera", options->camera}}) {
      DeviceLogin login;
      login.address = text;
      const std::string problem = text.empty() ? std::string() : SplitAddress(login, false);
      if (!problem.empty()) throw CLI::ValidationError(name, problem);
    }
  });
  command->add_option("--url", options->url, "Also watch an ordinary camera's stream (RTSP or HTTP MJPEG URL)");
  command->add_option("--snapshots", options->snapshot_folder, "Folder for the PNG snapshots (default: <work folder>/snapshots)")
      ->transform(kAbsolutePath);
  command->add_option("--work-folder", options->work_folder, "Folder for the run's database copy, recordings and settings "
                                                              "(default: a new folder under $TMPDIR, removed when "
                                                              "every step passed)")
      ->transform(kAbsolutePath);
  command->add_flag("--keep", options->keep, "Keep the new work folder when every step passed");
  // The callback only notes what to run; the work starts after the parse, outside its catch for
  // ParseError. The action is stored inside context yet holds it by reference, so context must
  // stay where it is until the action has run, and the action in a copy would still use the
  // original.
  command->callback([&context, options] { context.action = [&context, options] { return RunDemo(context, *options); }; });
}

void AddLiveCommand(CLI::App& app, CommandContext& context) {
  CLI::App* command = app.add_subcommand("live", "Watch a device: a status line a second, and a PNG snapshot");
  auto options = std::make_shared<LiveOptions>();
  AddLoginOptions(*command, options->login, ByName::kAllowed, StreamUrl::kAllowed);
  command->add_option("--seconds", options->seconds, "Seconds to watch (0: until Ctrl-C)")->check(CLI::Range(0, 86400))->capture_default_str();
  command->add_option("--snapshot", options->snapshot, "Write a PNG of the next picture, with its overlay texts")
      ->transform(kAbsolutePath)
      ->check(kInExistingFolder);
  command->callback([&context, options] { context.action = [&context, options] { return RunLive(context, *options); }; });
}

// Add the command's name before calling this: CLI11 hands plain words to positionals in the order
// they were added, so the first is the name and the second the JSON. Giving both the JSON and
// --file passes the parser and is refused by ReadInput.
void AddInputOptions(CLI::App& command, ConfigOptions& options, const std::string& what) {
  command.add_option("json", options.json, "JSON: " + what);
  command.add_option("--file", options.file, "A file holding the JSON instead; - for standard input")
      ->transform(kAbsolutePath);
}

void AddConfigCommand(CLI::App& app, CommandContext& context) {
  CLI::App* command = app.add_subcommand("config", "Every configuration query and command of a device by name, as JSON");
  // config alone has nothing to run, so exactly one of list, get and set must follow.
  command->require_subcommand(1);
  command->footer(ConfigFooter());

  CLI::App* list = command->add_subcommand("list", "The names of the queries (get) and commands (set), with their types");
  list->callback([&context] { context.action = [&context] { return RunConfigList(context); }; });

  CLI::App* get = command->add_subcommand("get", "Print a query's record as JSON");
  auto query = std::make_shared<ConfigOptions>();
  // Set here and not in ConfigOptions, because set shares that struct and takes an empty name as
  // none given.
  query->name = "all";
  AddLoginOptions(*get, query->login);
  get->add_option("name,--query", query->name, "The query (dvrhost config list shows them)")->capture_default_str();
  AddInputOptions(*get, *query, "the query's target: RemoteTarget fields for disks, search-list and login-info (default: this login), sequence for cruise-anchor-order");
  get->callback([&context, query] { context.action = [&context, query] { return RunConfigGet(context, *query); }; });

  CLI::App* set = command->add_subcommand("set", "Send a command with its record from JSON; prints the record sent");
  auto options = std::make_shared<ConfigOptions>();
  AddLoginOptions(*set, options->login);
  // Not required: RunConfigSet fills in change-configuration when only shortcuts are given.
  set->add_option("name", options->name, "The command (dvrhost config list shows them)");
  AddInputOptions(*set, *options, "the command's record");
  set->add_option("--device-title", options->device_title, "Shortcut: the device's title");
  set->add_option("--channel-title", options->channel_titles, "Shortcut: a recorder channel's title as N=TITLE (repeatable)");
  // ShortcutInput takes any other non-empty text than "on" as off, so it relies on this check to
  // keep other words out.
  set->add_option("--record-timer", options->record_timer, "Shortcut: the record timer switch")->check(CLI::IsMember({"on", "off"}));
  set->callback([&context, options] { context.action = [&context, options] { return RunConfigSet(context, *options); }; });
}

void AddPtzCommand(CLI::App& app, CommandContext& context) {
  CLI::App* command = app.add_subcommand("ptz", "Move a PTZ camera (by location, by direction, to a preset), store a "
                                                "preset, send a serial PTZ command; prints where it points and its presets");
  auto options = std::make_shared<PtzOptions>();
  AddLoginOptions(*command, options->login);
  // The vector ends up with either no values or exactly four, so an empty one means that no such
  // move was asked for.
  command->add_option("--move-to", options->move_to, "Pan, tilt, zoom and focus in the camera's units")->expected(4);
  command->add_option("--pan", options->pan, "Pan this way for --for seconds, then stop")->check(CLI::IsMember({"left", "right"}));
  command->add_option("--tilt", options->tilt, "Tilt this way for --for seconds, then stop")->check(CLI::IsMember({"up", "down"}));
  command->add_option("--zoom", options->zoom, "Zoom this way for --for seconds, then stop")->check(CLI::IsMember({"in", "out"}));
  command->add_option("--for", options->seconds, "Seconds a move by direction lasts")
      ->check(CLI::Range(0.1, 3600.0))->capture_default_str();
  command->add_flag("--stop", options->stop, "Stop the head");
  command->add_option("--preset", options->preset, "Go to the preset of this name");
  command->add_option("--add-preset", options->add_preset, "Store the current position under this name");
  // The default of -1 lies outside the range, so it can only mean that the option was not given.
  command->add_option("--serial", options->serial, "A serial PTZ command: its index in the protocol's template table")
      ->check(CLI::Range(0, 255));
  command->add_option("--speed", options->speed, "The speed of a move by direction or a serial command")
      ->check(CLI::Range(0, 255))->capture_default_str();
  command->add_option("--channel", options->channel, "0 the device's own port, 1..16 a recorder channel's camera")
      ->check(CLI::Range(0, 16))->capture_default_str();
  command->callback([&context, options] { context.action = [&context, options] { return RunPtz(context, *options); }; });
}

void AddRecordCommand(CLI::App& app, CommandContext& context) {
  CLI::App* command = app.add_subcommand("record", "Record a device for some seconds into .kmx and .idx files");
  auto options = std::make_shared<RecordOptions>();
  AddLoginOptions(*command, options->login, ByName::kAllowed, StreamUrl::kAllowed);
  command->add_option("--seconds", options->seconds, "Seconds to record")->check(CLI::Range(1, 86400))->capture_default_str();
  command->add_option("--folder", options->folder, "Folder for the recordings")->required()->transform(kAbsolutePath);
  command->callback([&context, options] { context.action = [&context, options] { return RunRecord(context, *options); }; });
}

void AddPlayCommand(CLI::App& app, CommandContext& context) {
  CLI::App* command = app.add_subcommand("play", "Play recordings (.kmx) and downloaded groups (.grp, as their pieces) to their end, in list order");
  auto options = std::make_shared<PlayOptions>();
  // Each file is tested and made absolute on its own, so one missing file refuses the whole
  // command before anything plays.
  command->add_option("files", options->files, "The recordings")
      ->required()
      ->check(CLI::ExistingFile)
      ->transform(kAbsolutePath);
  command->add_option("--fast", options->fast, "Fast-forward steps (0..4)")->check(CLI::Range(0, 4))->capture_default_str();
  command->add_option("--snapshot", options->snapshot, "Write a PNG of the first picture played")
      ->transform(kAbsolutePath)
      ->check(kInExistingFolder);
  command->callback([&context, options] { context.action = [&context, options] { return RunPlay(context, *options); }; });
}

void AddDownloadCommand(CLI::App& app, CommandContext& context) {
  CLI::App* command = app.add_subcommand("download", "Download a recording of a recorder into a folder (.grp, .kmx, .idx)");
  auto options = std::make_shared<DownloadOptions>();
  AddLoginOptions(*command, options->login);
  // The blank is looked for in the absolute path, as the transform runs before the check: "out" is
  // refused when the command is started in "/home/u/my files", though the word typed holds none.
  command->add_option("--folder", options->folder, "Folder for the downloaded pieces (no blank in its path)")
      ->required()
      ->transform(kAbsolutePath)
      ->check(CLI::Validator(
          [](const std::string& path) {
            return path.find(' ') == std::string::npos ? std::string() : "the folder's path may not hold a blank";
          },
          "PATH"));
  command->add_option("--disk", options->disk, "Only this disk (default: every disk, in the device's order)")
      ->check(CLI::Range(1, 255));
  command->add_option("--number", options->number, "The recording's number in the search list, on whichever disk "
                                                   "holds it (default: the first recording listed)")
      ->check(CLI::Range(1, 1 << 30));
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
    // With a.kmx b.kmx out.mp4 the output becomes out.mp4 and files keeps the first two.
    // expected(2, -1) guarantees a last word and at least one recording before it. The split sits
    // in the callback, which runs once per parse, and not in the action, where a second run would
    // take another recording off the list.
    options->output = options->files.back();
    options->files.pop_back();
    context.action = [&context, options] { return RunExport(context, *options); };
  });
}

void AddLogCommand(CLI::App& app, CommandContext& context) {
  CLI::App* command = app.add_subcommand("log", "Show the database's tables (event log, record log, downloads, ...)");
  auto tables = std::make_shared<std::vector<std::string>>();
  // The allowed words come from kDatabaseTables, so a table added there is accepted here without a
  // change. The validator keeps its own copy of the list, so names may go out of scope.
  std::vector<std::string> names;
  for (const DatabaseTable& table : kDatabaseTables) names.emplace_back(table.name);
  command->add_option("tables", *tables, "Tables to show (default: log)")->check(CLI::IsMember(names));
  command->callback([&context, tables] { context.action = [&context, tables] { return ShowTables(context, *tables); }; });
}

void AddDevicesCommand(CLI::App& app, CommandContext& context) {
  CLI::App* command = app.add_subcommand("devices", "Show the address book; add, remove and edit its devices");
  // CLI11 runs the callback of a nested subcommand before its parent's. After "devices add" the
  // action is therefore already set and must be kept; without the test, listing would replace it.
  // Plain "devices" finds it empty and lists.
  command->callback([&context] {
    if (!context.action) context.action = [&context] { return ListDevices(context); };
  });
  CLI::App* add = command->add_subcommand("add", "Add a device to the address book (its password is stored encrypted)");
  auto login = std::make_shared<DeviceLogin>();
  auto name = std::make_shared<std::string>();
  add->add_option("--name", *name, "The device's name for --device (default: ADDRESS:PORT)");
  // An entry being added has no name to be looked up by yet, so its address is needed and --device
  // is not offered.
  AddLoginOptions(*add, *login, ByName::kNo);
  add->callback([&context, login, name] {
    context.action = [&context, login, name] { return AddDevice(context, *name, *login); };
  });

  CLI::App* remove = command->add_subcommand("remove", "Remove a device from the address book");
  auto removed = std::make_shared<std::string>();
  remove->add_option("name", *removed, "The device's name")->required();
  remove->callback([&context, removed] { context.action = [&context, removed] { return RemoveDevice(context, *removed); }; });

  CLI::App* edit = command->add_subcommand("edit", "Change a device of the address book: what is given changes");
  // The optional members stay empty unless their option is typed, so a value set to an empty text
  // differs from one left alone. AddLoginOptions would not do here, as its defaults for port and
  // user would look like values to change.
  auto change = std::make_shared<DeviceEdit>();
  edit->add_option("name", change->name, "The device's name")->required();
  edit->add_option("--name", change->new_name, "Its new name");
  // Unlike with the login options, a :PORT in the address is not split off here but handed on in
  // the text.
  edit->add_option("--address", change->address, "Its host name or IP address, optionally with :PORT");
  edit->add_option("--port", change->port, "Its HTTP port");
  edit->add_option("--user", change->user, "Its user name");
  edit->add_option("--password", change->password, "Its password");
  edit->callback([&context, change] { context.action = [&context, change] { return EditDevice(context, *change); }; });
}

}  // namespace

std::optional<int> ParseCommandLine(int argc, char** argv, CommandContext& context) {
  CLI::App app("dvrhost: the sample host of the DVR viewer back end", "dvrhost");
  app.footer(kExitCodeHelp);
  // Zero is allowed so that a missing command reaches the message at the end of this function
  // instead of CLI11's own.
  app.require_subcommand(0, 1);
  // A first word that names no command lands here, to be named in the message.
  std::string unknown_command;
  // The empty group hides this option from the help.
  app.add_option("command", unknown_command)->group("");
  app.add_option("--lib-dir", context.library_folder,
                 "Folder of libStreamdesk.so, libRewindle.so, libKeepbook.so, libCapturist.so and the engines "
                 "(default: the setting DVRHOST_LIB_DIR, else beside dvrhost, else ../lib/<multiarch>)")
      ->transform(kAbsolutePath);
  app.add_option("--database", context.database,
                 "The database file (default: ~/.local/share/dvrhost/DvrData.mdb, made from the shipped one)")
      ->transform(kAbsolutePath);
  // CLI11 reports --version, like --help, by throwing, so it too leaves through the catch below.
  app.set_version_flag("--version", std::string("dvrhost ") + DVRHOST_VERSION);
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
    // exit prints the help, the version or the error and returns CLI11's code: 0 for the first
    // two, another number for an error, such as 105 for a ValidationError. Those are folded into
    // kBadArguments, so that the shell sees dvrhost's own codes.
    const int code = app.exit(error);
    return code == 0 ? 0 : static_cast<int>(ExitCode::kBadArguments);
  }
  // Both tests are needed. In "dvrhost foo live --address A" the word foo is taken as command and
  // live still sets an action, so the stray word must be tested as well; with no word at all only
  // the action is missing.
  if (!unknown_command.empty() || !context.action) {
    std::cerr << (unknown_command.empty() ? std::string("dvrhost: name a command")
                                          : "dvrhost: no command named " + unknown_command)
              << " (dvrhost --help lists them)\n";
    return static_cast<int>(ExitCode::kBadArguments);
  }
  return std::nullopt;
}

}  // namespace dvr::host
