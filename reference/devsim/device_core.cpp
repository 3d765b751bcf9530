/*
 * Runs one simulated device: it turns each HTTP request into an authenticated, logged handler
 * call, switches the network off and on, and composes the pictures the streams show. A request
 * enters through Handle on a connection's thread, which checks the login and the level, finds a
 * handler and writes one log entry. Pictures take another path: each PictureSource calls back into
 * Compose, which builds its tiles with Scene. The two paths share the state guarded by mutex,
 * while network_mutex_ keeps network changes apart. Where both are needed, network_mutex_ is taken
 * first.
 */
#include "reference/devsim/device_core.h"

#include <microhttpd.h>

#include <algorithm>

#include "reference/devsim/authentication.h"
#include "reference/devsim/cgi_requests.h"
#include "reference/devsim/config_keys.h"
#include "reference/devsim/engine_requests.h"
#include "reference/devsim/recording_requests.h"
#include "reference/devsim/request_notes.h"

namespace dvr::devsim {

namespace {

struct Route {
  std::string_view path;
  RequestHandler handler;
};

constexpr Route kRoutes[] = {
    {"/kmx/device", &HandleDeviceInfo}, {"/kmx/video", &HandleVideo},     {"/kmx/audio", &HandleAudio},
    {"/kmx/display", &HandleDisplay},   {"/kmx/command", &HandleCommand},   {"/kmx/recording", &HandleRecording},
};

// Matches the whole path exactly; nullptr sends Handle on to FindCgi.
RequestHandler FindRoute(std::string_view path) {
  for (const Route& route : kRoutes) {
    if (route.path == path) return route.handler;
  }
  return nullptr;
}

// Returns nullptr for a camera or when no recorded length is asked for, which makes SearchList
// invent its list instead. An exception from DiskRecordings passes through and ends the
// construction of the device.
std::unique_ptr<const DiskRecordings> MakeRecordings(DeviceKind kind, const DeviceOptions& options,
                                                     int channels, DeviceClock::TimePoint now) {
  if (kind != DeviceKind::Recorder || options.recorded_seconds <= 0) return nullptr;
  RecordingPlan plan;
  plan.device_name = options.name;
  plan.channels = channels;
  plan.width = options.width;
  plan.height = options.height;
  plan.frame_rate = options.frame_rate;
  plan.jpeg_quality = options.jpeg_quality;
  plan.seconds = options.recorded_seconds;
  plan.piece_seconds = options.recording_piece_seconds;
  plan.end = now;
  return std::make_unique<const DiskRecordings>(plan);
}

const char* AuthName(AuthScheme scheme) { return scheme == AuthScheme::Basic ? "basic" : "digest"; }

}  // namespace

// Members are initialised in the order the class declares them, not the order written here, and
// several depend on earlier ones: channels() reads kind, preset_keys and head_presets take their
// size from heads, and the recordings need options and clock. Keep that in mind when moving a
// declaration. There is one slot more than there are channels, so a recorder's channel number is
// its index; slot 0 is a camera's head.
SimulatedDevice::Impl::Impl(DeviceKind device_kind, DeviceOptions device_options)
    : kind(device_kind),
      options(std::move(device_options)),
      realm(options.name),
      epoch(std::chrono::steady_clock::now()),
      users(options.users),
      heads(static_cast<std::size_t>(channels() + 1)),
      preset_keys(heads.size(), SerialAction::None),
      head_presets(heads.size()),
      recordings(MakeRecordings(kind, options, channels(), clock.Now())),
      server_([this](HttpExchange& exchange) { Handle(exchange); }) {
  // Starts at 0, the recorder's display output, so that pictures_ is indexed directly by channel.
  // The callbacks keep this, which is one reason an Impl must stay where it was built.
  for (int channel = 0; channel <= channels(); ++channel) {
    pictures_.push_back(std::make_unique<PictureSource>(
        options.width, options.height, options.jpeg_quality,
        [this, channel](int64_t tick, std::string* device_time) { return Compose(channel, tick, device_time); }));
  }
  FillInitialConfig(kind, options.name, &config);
  events.Add(EventKind::PowerOn, clock.Now(), 0, "Power on");
}

void SimulatedDevice::Impl::AddEventLocked(EventKind event, int channel, std::string_view text) {
  events.Add(event, clock.Now(), channel, text);
}

// Both steps run in the body, while all members still exist, because handlers and picture
// callbacks use them.
SimulatedDevice::Impl::~Impl() {
  gate.Close();
  server_.Stop();
}

bool SimulatedDevice::Impl::Start() {
  std::lock_guard lock(network_mutex_);
  // Opened before the server listens, so that a request arriving at once already finds the gate
  // open; a failed start closes it again.
  gate.Open();
  if (!server_.Start(options.port)) {
    gate.Close();
    return false;
  }
  // Keeps the port the server reports. ListenAgainLocked binds this one and not options.port, so
  // clients find the device at the same place after an interruption.
  port_ = server_.port();
  return true;
}

void SimulatedDevice::Impl::StopNetwork() {
  std::lock_guard lock(network_mutex_);
  gate.Close();
  server_.Stop();
}

bool SimulatedDevice::Impl::RestoreNetwork() {
  std::lock_guard lock(network_mutex_);
  // A network that is already up counts as success and adds no event.
  if (server_.running()) return true;
  return ListenAgainLocked();
}

bool SimulatedDevice::Impl::InterruptNetwork() {
  std::lock_guard lock(network_mutex_);
  // Taking no new connection first keeps every connection made from here on
  // waiting in the socket's backlog for the server that comes back, never
  // refused: a viewer that reconnects the moment its stream is cut is served.
  if (!server_.StopAccepting()) return false;
  gate.Close();
  server_.Stop();
  return ListenAgainLocked();
}

bool SimulatedDevice::Impl::ListenAgainLocked() {
  gate.Open();
  if (server_.Start(port_)) {
    // Taken only for the event, and inside network_mutex_; code that already holds mutex must not
    // call into the network methods, or the two locks could block each other.
    std::lock_guard state_lock(mutex);
    AddEventLocked(EventKind::NetworkRestored, 0, "Network restored");
    return true;
  }
  gate.Close();
  return false;
}

// The valid ports differ by kind: a camera has only port 0, a recorder only 1 to channels(). The
// result points into heads, which mutex guards.
PtzMotion* SimulatedDevice::Impl::Head(int port) {
  if (kind == DeviceKind::Camera) return port == 0 ? &heads[0] : nullptr;
  if (port < 1 || port > channels()) return nullptr;
  return &heads[static_cast<std::size_t>(port)];
}

PictureSource* SimulatedDevice::Impl::Pictures(int channel) {
  if (channel < 0 || channel > channels()) return nullptr;
  return pictures_[static_cast<std::size_t>(channel)].get();
}

void SimulatedDevice::Impl::StreamOpened(const std::string& user) {
  std::lock_guard lock(mutex);
  ++open_streams[user];
}

void SimulatedDevice::Impl::StreamClosed(const std::string& user) {
  std::lock_guard lock(mutex);
  const auto found = open_streams.find(user);
  // The entry goes when its count reaches 0, so the map names only users with a stream open: two
  // streams count 2, then 1, then the user is gone. A close without a matching entry does nothing.
  if (found != open_streams.end() && --found->second <= 0) open_streams.erase(found);
}

void SimulatedDevice::Impl::Handle(HttpExchange& exchange) {
  const HttpRequest& request = exchange.request();
  nlohmann::json entry = {{"time", DeviceClock::Text(clock.Now())},
                          {"method", request.method},
                          {"uri", MaskPasswords(request.raw_uri)},
                          {"scheme", AuthName(options.auth)}};
  std::vector<DeviceUser> known_users;
  {
    std::lock_guard lock(mutex);
    // A copy lets the login be checked without the lock, while other requests may change the
    // users.
    known_users = users;
  }
  const AuthOutcome outcome = Authenticate(exchange, options.auth, realm, known_users);
  entry["user"] = outcome.user;
  RequestNotes notes;
  if (!outcome.caller) {
    entry["auth"] = "refused";
    // This branch sends no reply of its own; that is left to Authenticate, which holds the
    // exchange. A request that names no user is logged as refused but adds no failed login to the
    // events.
    if (!outcome.user.empty()) {
      std::lock_guard lock(mutex);
      AddEventLocked(EventKind::LoginFailed, 0, "Login failed " + outcome.user);
    }
  } else if (!LevelAllows(outcome.caller->level, RequiredLevel(request.path))) {
    entry["auth"] = "forbidden";
    exchange.ReplyText(MHD_HTTP_FORBIDDEN, kForbiddenBody);
  } else {
    entry["auth"] = "ok";
    RequestHandler handler = FindRoute(request.path);
    if (handler == nullptr) handler = FindCgi(request.path);
    if (handler != nullptr) {
      // Called with mutex free, as the handlers lock it themselves and a std::mutex cannot be
      // locked twice by one thread.
      handler(*this, exchange, *outcome.caller, notes);
    } else {
      exchange.ReplyText(MHD_HTTP_NOT_FOUND, "404 Not Found\n");
    }
  }
  entry["status"] = exchange.status();
  // Merged last, so a note with the same key as a standard field replaces it.
  for (auto& [key, value] : notes.extra.items()) entry[key] = value;
  log.Add(std::move(entry));
}

// Reads heads and config, so the caller must hold mutex, as Compose does.
ChannelScene SimulatedDevice::Impl::Scene(int channel, int64_t tick, const std::string& clock_text) const {
  ChannelScene scene;
  scene.device_name = options.name;
  scene.channel = channel;
  scene.clock_text = clock_text;
  scene.tick = tick;
  // A camera's head sits in slot 0 although its channel is 1; a recorder's channel is its own
  // index.
  const std::size_t head = kind == DeviceKind::Camera ? 0 : static_cast<std::size_t>(channel);
  if (head < heads.size()) scene.ptz = heads[head].At(std::chrono::steady_clock::now());
  const std::string title_key =
      kind == DeviceKind::Camera ? "General.DeviceTitle" : "DVR.Camera.CH" + std::to_string(channel) + ".Title";
  scene.title = config.Get(title_key).value_or("");
  if (scene.title == options.name) scene.title.clear();  // already on the first line
  return scene;
}

std::vector<SceneTile> SimulatedDevice::Impl::Compose(int channel, int64_t tick, std::string* device_time) {
  *device_time = DeviceClock::Text(clock.Now());
  const double width = options.width;
  const double height = options.height;
  // Held while all tiles are built, so that one picture shows a single state of titles, heads and
  // view.
  std::lock_guard lock(mutex);
  // A camera shows the same scene for channel 0 and channel 1.
  if (kind == DeviceKind::Camera) return {{Scene(1, tick, *device_time), 0, 0, width, height}};
  if (channel > 0) return {{Scene(channel, tick, *device_time), 0, 0, width, height}};
  // The recorder's display output: one channel full screen, or the four in a two-by-two split.
  if (display_view > 0) {
    SceneTile tile{Scene(display_view, tick, *device_time), 0, 0, width, height};
    tile.scene.view = "VIEW " + std::to_string(display_view);
    return {tile};
  }
  std::vector<SceneTile> tiles;
  for (int c = 1; c <= channels(); ++c) {
    // The remainder gives the column and the whole-number division the row. At 640 by 480, channel
    // 3 has column 0 and row 1, so its 320 by 240 tile starts at (0, 240).
    const double x = ((c - 1) % 2) * width / 2;
    const double y = ((c - 1) / 2) * height / 2;
    tiles.push_back({Scene(c, tick, *device_time), x, y, width / 2, height / 2});
  }
  tiles.front().scene.view = "VIEW SPLIT";
  return tiles;
}

}  // namespace dvr::devsim
