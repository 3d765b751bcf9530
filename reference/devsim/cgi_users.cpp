// PwdGrp.cgi (the user list that logins are checked against), UserInfo.cgi
// (who is watching) and Login.cgi (what the device is).
#include <algorithm>

#include "reference/devsim/cgi_requests.h"
#include "reference/devsim/cgi_support.h"

namespace dvr::devsim {

namespace {

// Highest value Update accepts for max_user; the limit in force is device.max_users, which can be
// lower.
constexpr int kMaxUserLimit = 10;

// Compares names exactly, case included, and returns end() when no user matches. The iterator
// points into device.users, so it must not be used after a user is added or erased.
std::vector<DeviceUser>::iterator FindUser(SimulatedDevice::Impl& device, std::string_view name) {
  return std::find_if(device.users.begin(), device.users.end(), [name](const DeviceUser& u) { return u.name == name; });
}

// Update and Delete ask for this count before they take a supervisor away, so that the list keeps
// at least one.
int Supervisors(const SimulatedDevice::Impl& device) {
  return static_cast<int>(std::count_if(device.users.begin(), device.users.end(),
                                        [](const DeviceUser& u) { return u.level == UserLevel::Supervisor; }));
}

// Reads user, pwd, grp and lifetime into user; the reason when one is missing or wrong.
std::optional<std::string> ReadUser(const HttpRequest& request, DeviceUser* user) {
  // The password may be empty but has to be present, while an empty user name counts as missing.
  // *user is written only after all checks have passed, so a failed call leaves the caller's
  // object as it was.
  const auto name = request.Argument("user");
  const auto password = request.Argument("pwd");
  const auto group = request.Argument("grp");
  const auto lifetime = request.Argument("lifetime");
  if (!name || name->empty() || !password || !group || !lifetime) return "user, pwd, grp and lifetime";
  const auto level = LevelFromWord(*group);
  if (!level) return "unknown group " + *group;
  if (!IsLifetimeWord(*lifetime)) return "unknown lifetime " + *lifetime;
  *user = {*name, *password, *level, *lifetime};
  return std::nullopt;
}

// Writes two lines for each user, in list order, and leaves the password out.
void List(SimulatedDevice::Impl& device, HttpExchange& exchange) {
  std::string lines;
  for (const DeviceUser& user : device.users) {
    lines += user.name + ".Level=" + std::string(LevelWord(user.level)) + "\n";
    lines += user.name + ".Lifetime=" + user.lifetime + "\n";
  }
  ReplyOk(exchange, lines);
}

// Incomplete or unknown arguments give a bad request; a taken name or a full list is a refusal.
// The duplicate check comes first, so an existing name is reported as such even when the list is
// full.
void Add(SimulatedDevice::Impl& device, HttpExchange& exchange) {
  DeviceUser user;
  if (const auto reason = ReadUser(exchange.request(), &user)) return ReplyError(exchange, kStatusBadRequest, *reason);
  if (FindUser(device, user.name) != device.users.end()) return ReplyError(exchange, kStatusRefused, "user exists");
  if (static_cast<int>(device.users.size()) >= device.max_users) return ReplyError(exchange, kStatusRefused, "user list full");
  // The event text needs user.name, so it is built before the user is moved into the list.
  device.AddEventLocked(EventKind::UserChanged, 0, "User added " + user.name);
  device.users.push_back(std::move(user));
  ReplyOk(exchange);
}

// Does one of two jobs: when max_user can be read, only the limit changes and any user fields in
// the same request are ignored. Otherwise an existing user is replaced as a whole, so the request
// must carry all four fields.
void Update(SimulatedDevice::Impl& device, HttpExchange& exchange) {
  if (const auto max_user = IntArgument(exchange.request(), "max_user")) {
    // The limit can't drop below the users already present: with 4 users, 3 is refused and 4 to 10
    // are accepted.
    if (*max_user < 1 || *max_user > kMaxUserLimit || *max_user < static_cast<int>(device.users.size())) {
      return ReplyError(exchange, kStatusRefused, "max_user");
    }
    device.max_users = *max_user;
    return ReplyOk(exchange);
  }
  DeviceUser user;
  if (const auto reason = ReadUser(exchange.request(), &user)) return ReplyError(exchange, kStatusBadRequest, *reason);
  const auto existing = FindUser(device, user.name);
  if (existing == device.users.end()) return ReplyError(exchange, kStatusRefused, "no such user");
  // Only a change of level is refused here; the last supervisor can still get a new password or
  // lifetime.
  if (existing->level == UserLevel::Supervisor && user.level != UserLevel::Supervisor && Supervisors(device) == 1) {
    return ReplyError(exchange, kStatusRefused, "the last supervisor stays");
  }
  *existing = std::move(user);
  // Uses existing->name because user has just been moved from; assigning to the element keeps the
  // iterator valid.
  device.AddEventLocked(EventKind::UserChanged, 0, "User changed " + existing->name);
  ReplyOk(exchange);
}

void Delete(SimulatedDevice::Impl& device, HttpExchange& exchange) {
  const auto name = exchange.request().Argument("user");
  // A missing user argument takes the same path as an unknown name.
  const auto existing = name ? FindUser(device, *name) : device.users.end();
  if (existing == device.users.end()) return ReplyError(exchange, kStatusRefused, "no such user");
  if (existing->level == UserLevel::Supervisor && Supervisors(device) == 1) {
    return ReplyError(exchange, kStatusRefused, "the last supervisor stays");
  }
  device.AddEventLocked(EventKind::UserChanged, 0, "User deleted " + *name);
  device.users.erase(existing);
  ReplyOk(exchange);
}

}  // namespace

void HandlePwdGrpCgi(SimulatedDevice::Impl& device, HttpExchange& exchange, const Caller&, RequestNotes&) {
  const HttpRequest& request = exchange.request();
  const auto action = request.Argument("action");
  // Held for the whole action, so that a check and the change based on it see the same user list.
  // The helpers above take no lock themselves and rely on this one.
  std::lock_guard lock(device.mutex);
  // An absent argument compares unequal to every word, so a request without an action ends at the
  // last reply.
  if (action == "get" && request.Argument("param") == "max_user") {
    return ReplyOk(exchange, "max_user=" + std::to_string(device.max_users) + "\n");
  }
  if (action == "list") return List(device, exchange);
  if (action == "add") return Add(device, exchange);
  if (action == "update") return Update(device, exchange);
  if (action == "del") return Delete(device, exchange);
  ReplyError(exchange, kStatusBadRequest, "unknown action");
}

void HandleUserInfoCgi(SimulatedDevice::Impl& device, HttpExchange& exchange, const Caller&, RequestNotes&) {
  if (exchange.request().Argument("action") != "get") return ReplyError(exchange, kStatusBadRequest, "unknown action");
  std::lock_guard lock(device.mutex);
  // Counts the entries of open_streams, one per name, and not the streams each name has open.
  std::string lines = "Online-Number=" + std::to_string(device.open_streams.size()) + "\n";
  for (const auto& [name, streams] : device.open_streams) {
    const auto user = FindUser(device, name);
    // A name that is streaming but no longer in the user list is shown with the Guest level.
    lines += "Username=" + name + "\nIPAddress=127.0.0.1\nLevel=" +
             std::string(LevelWord(user != device.users.end() ? user->level : UserLevel::Guest)) + "\nMedia=MJPEG\n";
  }
  ReplyOk(exchange, lines);
}

void HandleLoginCgi(SimulatedDevice::Impl& device, HttpExchange& exchange, const Caller&, RequestNotes&) {
  std::lock_guard lock(device.mutex);
  // A missing version key gives an empty value, so the line itself is still sent.
  ReplyOk(exchange, "Firmware-Version=" + device.config.Get("Properties.Firmware.Version.Application").value_or("") +
                        "\nProduct-ID-Minor=" + device.model() + "\nStream-Format=MJPEG\n");
}

}  // namespace dvr::devsim
