// Config.cgi: the configuration as key=value lines by category, and changes
// to it, all or nothing.
#include "reference/devsim/cgi_requests.h"
#include "reference/devsim/cgi_support.h"
#include "reference/devsim/config_keys.h"
#include "reference/devsim/request_notes.h"

namespace dvr::devsim {

namespace {

constexpr std::string_view kAccountCategory = "Account.";

// The user list as the all-categories reply carries it. Passwords are not
// sent: a device does not hand out its login secrets.
std::string AccountLines(const SimulatedDevice::Impl& device) {
  std::string out = "Account.Maxuser=" + std::to_string(device.max_users) + "\n";
  for (std::size_t i = 0; i < device.users.size(); ++i) {
    const std::string base = "Account.User" + std::to_string(i + 1) + ".";
    out += base + "Username=" + device.users[i].name + "\n";
    out += base + "Level=" + std::string(LevelWord(device.users[i].level)) + "\n";
    out += base + "Lifetime=" + device.users[i].lifetime + "\n";
  }
  return out;
}

// "*" everything; "X.*" every key under X; anything else one key or the keys under it.
std::string SelectLines(const SimulatedDevice::Impl& device, std::string_view category) {
  if (category == "*") return device.config.Lines() + AccountLines(device);
  if (category.size() >= 2 && category.substr(category.size() - 2) == ".*") {
    // The dot stays in the prefix, so "Camera.*" selects keys that begin with "Camera." and not
    // those of a longer word such as "CameraX". The comparison with kAccountCategory relies on
    // that dot too.
    const std::string_view prefix = category.substr(0, category.size() - 1);
    if (prefix == kAccountCategory) return AccountLines(device);
    return device.config.Lines(prefix);
  }
  // An exact key wins over the keys beneath it; the dot added in the fallback keeps a partial word
  // from matching.
  if (const auto value = device.config.Get(category)) return std::string(category) + "=" + *value + "\n";
  return device.config.Lines(std::string(category) + ".");
}

void Get(SimulatedDevice::Impl& device, HttpExchange& exchange) {
  const auto category = exchange.request().Argument("category");
  if (!category || category->empty()) return ReplyError(exchange, kStatusBadRequest, "category");
  std::lock_guard lock(device.mutex);
  const std::string lines = SelectLines(device, *category);
  // An empty selection is the only sign that the category matched nothing, so it is answered as an
  // error, not as an empty list.
  if (lines.empty()) return ReplyError(exchange, kStatusBadRequest, "unknown category " + *category);
  ReplyOk(exchange, lines);
}

void Set(SimulatedDevice::Impl& device, HttpExchange& exchange, RequestNotes& notes) {
  const HttpRequest& request = exchange.request();
  std::lock_guard lock(device.mutex);
  int changed = 0;
  // This pass only checks and the next one writes, both under the same lock. A bad key in third
  // place therefore leaves the first two unwritten.
  for (const auto& [key, value] : request.query) {
    if (key == "action") continue;
    const KeyRow* row = FindKeyRow(device.kind, key);
    // The key must be in the table for this kind of device and also present in the store, so a
    // request cannot add new keys.
    if (row == nullptr || !device.config.Has(key)) return ReplyError(exchange, kStatusBadRequest, "unknown key " + key);
    if (row->check == KeyCheck::ReadOnly) return ReplyError(exchange, kStatusRefused, "read-only key " + key);
    if (!AcceptsValue(*row, value)) return ReplyError(exchange, kStatusBadRequest, "bad value for " + key);
    // Counts arguments, not differences: a key set to the value it already has counts, and a key
    // given twice counts twice.
    ++changed;
  }
  if (changed == 0) return ReplyError(exchange, kStatusBadRequest, "nothing to set");
  for (const auto& [key, value] : request.query) {
    if (key != "action") device.config.Set(key, value);
  }
  notes.extra["changed"] = changed;
  device.AddEventLocked(EventKind::ConfigChanged, 0, "Config changed");
  ReplyOk(exchange);
}

}  // namespace

void HandleConfigCgi(SimulatedDevice::Impl& device, HttpExchange& exchange, const Caller&, RequestNotes& notes) {
  // A missing action equals neither word and ends in the error reply.
  const auto action = exchange.request().Argument("action");
  if (action == "get") return Get(device, exchange);
  if (action == "set") return Set(device, exchange, notes);
  ReplyError(exchange, kStatusBadRequest, "unknown action");
}

}  // namespace dvr::devsim
