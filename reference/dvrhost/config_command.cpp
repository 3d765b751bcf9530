// dvrhost config get|set: a device's configuration as JSON, and changes to it.
#include <cstring>
#include <iostream>
#include <cstdlib>
#include <memory>

#include "reference/dvrhost/config_json.h"
#include "reference/dvrhost/config_types.h"
#include "reference/dvrhost/single_device.h"

namespace dvr::host {

namespace {

// The queries `config get` knows by name: the number and how to show the record.
struct NamedQuery {
  const char* name;
  int number;
  nlohmann::json (*read)(const StreamdeskApi& api, MessageLoop& loop, int slot);
};

template <typename Record, nlohmann::json (*Show)(const Record&)>
nlohmann::json Query(const StreamdeskApi& api, MessageLoop& loop, int slot, int number) {
  auto record = std::make_unique<Record>();
  if (loop.Invoke([&] { return api.GetDeviceConfig(slot, number, nullptr, record.get()); }) != 1) {
    throw HostError(ExitCode::kFailure, "the device did not answer query " + std::to_string(number));
  }
  return Show(*record);
}

constexpr NamedQuery kQueries[] = {
    {"all", kQueryWholeConfiguration,
     [](const StreamdeskApi& a, MessageLoop& l, int s) {
       return Query<DeviceConfig, ConfigurationJson>(a, l, s, kQueryWholeConfiguration);
     }},
    {"ptz-limits", kQueryPtzLimits,
     [](const StreamdeskApi& a, MessageLoop& l, int s) { return Query<PtzLimits, LimitsJson>(a, l, s, kQueryPtzLimits); }},
    {"ptz-location", kQueryPtzLocation,
     [](const StreamdeskApi& a, MessageLoop& l, int s) {
       return Query<PtzLocation, LocationJson>(a, l, s, kQueryPtzLocation);
     }},
    {"preset-list", kQueryPresetList,
     [](const StreamdeskApi& a, MessageLoop& l, int s) { return Query<PresetList, PresetsJson>(a, l, s, kQueryPresetList); }},
};

struct ConfigOptions {
  DeviceLogin login;
  std::string query = "all";
  std::string device_title;
  std::vector<std::string> channel_titles;  // "N=TITLE", channel N from 1
  std::string record_timer;                   // "on", "off" or empty
};

template <std::size_t N>
void SetText(char (&field)[N], const std::string& text) {
  if (text.size() >= N) throw HostError(ExitCode::kBadArguments, "\"" + text + "\" is too long");
  std::memcpy(field, text.c_str(), text.size() + 1);
}

ExitCode RunGet(const CommandContext& context, const ConfigOptions& options) {
  SingleDevice device(context, options.login);
  for (const NamedQuery& query : kQueries) {
    if (options.query != query.name) continue;
    std::cout << query.read(device.live().api(), device.loop(), device.monitor().slot()).dump(2) << '\n';
    return ExitCode::kOk;
  }
  throw HostError(ExitCode::kBadArguments, "no query named " + options.query);
}

ExitCode RunSet(const CommandContext& context, const ConfigOptions& options) {
  SingleDevice device(context, options.login);
  const StreamdeskApi& api = device.live().api();
  const int slot = device.monitor().slot();
  auto config = std::make_unique<DeviceConfig>();
  if (device.loop().Invoke([&] { return api.GetDeviceConfig(slot, kQueryWholeConfiguration, nullptr, config.get()); }) != 1) {
    throw HostError(ExitCode::kFailure, "the configuration could not be read");
  }
  config->masks = DeviceConfigMasks{};
  if (!options.device_title.empty()) {
    config->masks.category_mask |= CONFIG_CATEGORY_GENERAL;
    config->masks.general_items |= CONFIG_GENERAL_DEVICE_TITLE;
    SetText(config->general.device_title, options.device_title);
  }
  for (const std::string& text : options.channel_titles) {
    const std::size_t equals = text.find('=');
    const int channel = equals == std::string::npos ? 0 : std::atoi(text.substr(0, equals).c_str());
    if (channel < 1 || channel > DVR_RECORDER_CHANNELS) throw HostError(ExitCode::kBadArguments, "not N=TITLE: " + text);
    const std::string title = text.substr(equals + 1);
    config->masks.category_mask |= CONFIG_CATEGORY_RECORDER_CHANNEL_TITLES;
    config->dvr.camera_channels[channel - 1].item_mask |= DVR_CAMERA_ITEM_TITLE;
    SetText(config->dvr.camera_channels[channel - 1].title, title);
  }
  if (!options.record_timer.empty()) {
    config->masks.category_mask |= CONFIG_CATEGORY_RECORDER_TIMERS;
    config->masks.recorder_timer_items |= CONFIG_TIMERS_RECORD_ENABLE;
    config->dvr.record_timer_enabled = options.record_timer == "on" ? 1 : 0;
  }
  if (config->masks.category_mask == 0) throw HostError(ExitCode::kBadArguments, "nothing to change");
  if (device.loop().Invoke([&] { return api.SetDeviceConfig(slot, kCommandChangeConfiguration, config.get()); }) != 1) {
    throw HostError(ExitCode::kFailure,
                    "the device refused the change, or it was not sent (texts holding '&', '#' or a control character "
                    "are refused)");
  }
  auto again = std::make_unique<DeviceConfig>();
  device.loop().Invoke([&] { return api.GetDeviceConfig(slot, kQueryWholeConfiguration, nullptr, again.get()); });
  std::cout << ConfigurationJson(*again).dump(2) << '\n';
  return ExitCode::kOk;
}

}  // namespace

void AddConfigCommand(CLI::App& app, CommandContext& context) {
  CLI::App* command = app.add_subcommand("config", "Read a device's configuration as JSON, or change it");
  command->require_subcommand(1);
  auto options = std::make_shared<ConfigOptions>();
  CLI::App* get = command->add_subcommand("get", "Print a query's record as JSON");
  AddLoginOptions(*get, options->login);
  std::vector<std::string> names;
  for (const NamedQuery& query : kQueries) names.emplace_back(query.name);
  get->add_option("--query", options->query, "The query")->check(CLI::IsMember(names))->capture_default_str();
  get->callback([&context, options] { context.action = [&context, options] { return RunGet(context, *options); }; });

  CLI::App* set = command->add_subcommand("set", "Change titles or the record timer; prints the configuration after");
  AddLoginOptions(*set, options->login);
  set->add_option("--device-title", options->device_title, "The device's title");
  set->add_option("--channel-title", options->channel_titles, "A recorder channel's title as N=TITLE (repeatable)");
  set->add_option("--record-timer", options->record_timer, "The record timer switch")->check(CLI::IsMember({"on", "off"}));
  set->callback([&context, options] { context.action = [&context, options] { return RunSet(context, *options); }; });
}

}  // namespace dvr::host
