// dvrhost config list|get|set: every configuration query and command of the
// live library by name, records as JSON out and JSON in.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "config_commands.h"
#include "reference/dvrhost/commands.h"
#include "reference/host/config_catalogue.h"
#include "reference/host/config_layouts.h"
#include "reference/dvrhost/single_device.h"
#include "reference/dvrhost/text_table.h"

namespace dvr::host {

// `dvrhost config --help`: how records are written and what fields left out hold.
std::string ConfigFooter() {
  std::string read_first;
  std::string defaults;
  for (const ConfigCommand& command : ConfigCommands()) {
    // Both lists are built from the catalogue, so a command added there shows up in the help by
    // itself. read_first is the number of a query, 0 when nothing is read; defaults is JSON text,
    // null when there are none.
    if (command.read_first != 0) read_first += std::string(read_first.empty() ? "" : ", ") + command.name;
    if (command.defaults != nullptr) defaults += std::string("\n  ") + command.name + " " + command.defaults;
  }
  return "Records are JSON objects whose fields are named as the members of the records in include/\n"
         "(device_config.h, device_settings.h, config_commands.h). `get` prints every field; lists show\n"
         "only their filled entries. `set` takes the record as JSON, inline or with --file (\"-\" for\n"
         "standard input); unknown fields, values of the wrong type or range and texts too long for\n"
         "their field are refused with exit code 2. Fields left out:\n"
         "- read from the device first, so they keep its values: " + read_first + ".\n"
         "  Masks, *_to_send channels and name_changed are never read: they start at 0, so set those of\n"
         "  the items to send.\n"
         "- otherwise 0, except these, whose 0 would change something:" + defaults + "\n"
         "Example: dvrhost config set --address A change-configuration\n"
         "  '{\"masks\": {\"category_mask\": 1, \"general_items\": 1}, \"general\": {\"device_title\": \"Gate\"}}'\n"
         "The library refuses texts holding '&', '#' or a control character: exit code 1, nothing sent.";
}

namespace {

// Zero bytes for any record; the records' widest members (addresses, int32)
// need at most 8-byte alignment.
class RecordBuffer {
 public:
  // Rounds up to whole 8-byte words: 13 bytes give (13 + 7) / 8 = 2 words, 16 bytes in all. The
  // vector sets them to zero. Size 0, for a command without a record, gives no words, and data()
  // must then not be read.
  explicit RecordBuffer(std::size_t size) : storage_((size + sizeof(uint64_t) - 1) / sizeof(uint64_t)) {}
  void* data() { return storage_.data(); }

 private:
  std::vector<uint64_t> storage_;
};

nlohmann::json ParseJson(const std::string& text, const std::string& where) {
  // The false turns exceptions off, so broken text comes back as a discarded value and becomes
  // kBadArguments with the name of its source.
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) throw HostError(ExitCode::kBadArguments, where + " is not valid JSON");
  return value;
}

// The JSON the command line gives, or null when it gives none.
nlohmann::json ReadInput(const ConfigOptions& options) {
  if (!options.json.empty() && !options.file.empty()) {
    throw HostError(ExitCode::kBadArguments, "give the JSON inline or with --file, not both");
  }
  if (!options.json.empty()) return ParseJson(options.json, "the JSON argument");
  // Becomes a JSON null, which the callers test with is_null(); a typed null is the same to them.
  if (options.file.empty()) return nullptr;
  if (options.file == "-") {
    return ParseJson(std::string(std::istreambuf_iterator<char>(std::cin), {}), "standard input");
  }
  std::ifstream in(options.file, std::ios::binary);
  if (!in) throw HostError(ExitCode::kBadArguments, "cannot read " + options.file);
  return ParseJson(std::string(std::istreambuf_iterator<char>(in), {}), options.file);
}

// The order settles who wins: the defaults go in first and the input over them, so a field in both
// ends with the input's value. Whatever the record already held lies beneath the two.
void Apply(const RecordLayout& layout, const char* defaults, const nlohmann::json& input, void* record) {
  if (defaults != nullptr) RecordFromJson(layout, nlohmann::json::parse(defaults), record);
  if (!input.is_null()) RecordFromJson(layout, input, record);
}

// Refuses input that does not fit the record before any device is asked.
void Check(const RecordLayout& layout, const nlohmann::json& input) {
  // The scratch record is thrown away; only the exception for a field that does not fit matters.
  // The defaults are left out, as they are not the user's input.
  RecordBuffer scratch(layout.size);
  Apply(layout, nullptr, input, scratch.data());
}

// The logged-in device as a query's own target.
nlohmann::json LoginTarget(const DeviceLogin& login) {
  return {{"user_name", login.user},
          {"password", login.Password()},
          {"address", login.address},
          {"port_text", std::to_string(login.port)}};
}

// The shortcut options as change-configuration input.
nlohmann::json ShortcutInput(const ConfigOptions& options) {
  // Each shortcut needs three things: its value, the mask of its items and its bit in
  // category_mask. The bits are gathered here and written once at the end, since several shortcuts
  // can be given together.
  int categories = 0;
  nlohmann::json input = nlohmann::json::object();
  if (!options.device_title.empty()) {
    categories |= CONFIG_CATEGORY_GENERAL;
    input["masks"]["general_items"] = CONFIG_GENERAL_DEVICE_TITLE;
    input["general"]["device_title"] = options.device_title;
  }
  if (!options.channel_titles.empty()) {
    categories |= CONFIG_CATEGORY_RECORDER_CHANNEL_TITLES;
    nlohmann::json channels = nlohmann::json::array();
    for (const std::string& text : options.channel_titles) {
      const std::size_t equals = text.find('=');
      // "3=Yard" gives channel 3. Without an equals sign, or with no number before it, the channel
      // is 0, and the range test refuses it.
      const int channel = equals == std::string::npos ? 0 : std::atoi(text.substr(0, equals).c_str());
      if (channel < 1 || channel > DVR_RECORDER_CHANNELS) throw HostError(ExitCode::kBadArguments, "not N=TITLE: " + text);
      while (channels.size() < static_cast<std::size_t>(channel)) channels.push_back(nlohmann::json::object());
      // For "3=Yard" alone the array has been filled up to three objects and the title goes to
      // index 2. The two empty ones before it carry no item_mask, so they ask for no change. Only
      // the first equals sign splits, so a title may hold more of them.
      channels[channel - 1] = {{"item_mask", DVR_CAMERA_ITEM_TITLE}, {"title", text.substr(equals + 1)}};
    }
    input["dvr"]["camera_channels"] = std::move(channels);
  }
  if (!options.record_timer.empty()) {
    categories |= CONFIG_CATEGORY_RECORDER_TIMERS;
    input["masks"]["recorder_timer_items"] = CONFIG_TIMERS_RECORD_ENABLE;
    // "off" is a change as well: the mask is set for either word, so false is sent.
    input["dvr"]["record_timer_enabled"] = options.record_timer == "on";
  }
  // Null tells RunConfigSet that no shortcut was given.
  if (categories == 0) return nullptr;
  input["masks"]["category_mask"] = categories;
  return input;
}

}  // namespace

ExitCode RunConfigList(const CommandContext& context) {
  nlohmann::json rows = nlohmann::json::array();
  // The rows serve both outputs; the columns of the table below are named by the same keys.
  for (const ConfigQuery& query : ConfigQueries()) {
    rows.push_back({{"name", query.name}, {"use", "get"}, {"type", query.number},
                    {"record", query.record->name}, {"what", query.help}});
  }
  for (const ConfigCommand& command : ConfigCommands()) {
    rows.push_back({{"name", command.name}, {"use", "set"}, {"type", command.number},
                    {"record", command.record == nullptr ? "-" : command.record->name}, {"what", command.help}});
  }
  if (context.json) {
    std::cout << rows.dump(2) << '\n';
  } else {
    const std::string columns[] = {"name", "use", "type", "record", "what"};
    PrintTable(std::cout, columns, rows);
  }
  return ExitCode::kOk;
}

ExitCode RunConfigGet(const CommandContext& context, const ConfigOptions& options) {
  const ConfigQuery* query = FindConfigQuery(options.name);
  if (query == nullptr) {
    throw HostError(ExitCode::kBadArguments, "no query named " + options.name + " (dvrhost config list shows them)");
  }
  const nlohmann::json input = ReadInput(options);
  // A null layout means that the query takes no target, and so no JSON; the later steps test for
  // it.
  const RecordLayout* target_layout = query->target == QueryTarget::kRemoteDevice    ? &kRemoteTargetLayout
                                      : query->target == QueryTarget::kSequenceNumber ? &kSequenceNumberLayout
                                                                                       : nullptr;
  if (target_layout == nullptr && !input.is_null()) {
    throw HostError(ExitCode::kBadArguments, std::string("query ") + query->name + " takes no JSON");
  }
  RecordBuffer target(target_layout == nullptr ? 0 : target_layout->size);
  const auto fill_target = [&](const DeviceLogin& login) {
    if (target_layout == nullptr) return;
    // For a remote target the login goes in first, then the defaults, then the input, so what the
    // JSON gives replaces the login's value.
    if (query->target == QueryTarget::kRemoteDevice) RecordFromJson(*target_layout, LoginTarget(login), target.data());
    Apply(*target_layout, query->target_defaults, input, target.data());
  };
  // The JSON is checked before any device is contacted; a login from the
  // address book fills the target again once it is known.
  fill_target(options.login);
  SingleDevice device(context, options.login);
  if (!options.login.device.empty()) fill_target(device.login());
  RecordBuffer record(query->record->size);
  std::string refusal;
  // The refusal is held back so that ReleaseRecord runs on failure too, and only after
  // RecordToJson has read the record. It is thrown afterwards, before anything is printed, and
  // ends as kFailure whatever code it carried.
  try {
    device.Get(query->number, target_layout == nullptr ? nullptr : target.data(), record.data(),
               "query " + std::to_string(query->number) + " (" + query->name + ")");
  } catch (const HostError& error) {
    refusal = error.what();
  }
  const nlohmann::json out = RecordToJson(*query->record, record.data());
  ReleaseRecord(*query->record, record.data());
  if (!refusal.empty()) throw HostError(ExitCode::kFailure, refusal);
  std::cout << JsonText(out) << '\n';
  return ExitCode::kOk;
}

ExitCode RunConfigSet(const CommandContext& context, ConfigOptions options) {
  const nlohmann::json shortcuts = ShortcutInput(options);
  // Shortcuts alone are enough to name the command; options is taken by value so that the name can
  // be filled in here.
  if (options.name.empty() && !shortcuts.is_null()) options.name = "change-configuration";
  if (options.name.empty()) throw HostError(ExitCode::kBadArguments, "name a command (dvrhost config list shows them)");
  const ConfigCommand* command = FindConfigCommand(options.name);
  if (command == nullptr) {
    throw HostError(ExitCode::kBadArguments, "no command named " + options.name + " (dvrhost config list shows them)");
  }
  if (!shortcuts.is_null() && command->number != 1) {
    throw HostError(ExitCode::kBadArguments, "--device-title, --channel-title and --record-timer go with change-configuration");
  }
  nlohmann::json input = ReadInput(options);
  if (!shortcuts.is_null()) {
    if (input.is_null()) input = nlohmann::json::object();
    // A patch applied to a list or a number would replace it outright, so anything but an object
    // is refused first. In the merge, objects are joined field by field, and a shortcut wins over
    // the JSON where both give the same field.
    if (!input.is_object()) throw HostError(ExitCode::kBadArguments, "the JSON must be an object");
    input.merge_patch(shortcuts);
  }
  if (command->record == nullptr) {
    if (!input.is_null()) throw HostError(ExitCode::kBadArguments, std::string("command ") + command->name + " takes no JSON");
  } else {
    if (input.is_null()) {
      throw HostError(ExitCode::kBadArguments, std::string("command ") + command->name +
                                                   " needs its record as JSON (inline, or --file F, - for standard input)");
    }
    Check(*command->record, input);
  }

  SingleDevice device(context, options.login);
  RecordBuffer record(command->record == nullptr ? 0 : command->record->size);
  // The device's present values go into the same record that is sent, so a field left out of both
  // the defaults and the JSON keeps them. A failed read throws here, before Set, so nothing is
  // sent after it.
  if (command->read_first != 0) {
    device.Get(command->read_first, nullptr, record.data(),
               "query " + std::to_string(command->read_first) + ", read before " + command->name);
  }
  nlohmann::json out{{"command", command->name}, {"type", command->number}};
  if (command->record != nullptr) {
    Apply(*command->record, command->defaults, input, record.data());
    // Taken before Set but printed after it: when Set throws, standard output stays empty.
    out["sent"] = RecordToJson(*command->record, record.data());
  }
  device.Set(command->number, command->record == nullptr ? nullptr : record.data(), command->name);
  std::cout << JsonText(out) << '\n';
  return ExitCode::kOk;
}

}  // namespace dvr::host
