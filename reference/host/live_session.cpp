/*
 * Runs logins through the Streamdesk library, with the reference engine below it and the companion
 * library beside it for recording. The constructor makes the engine, hooks up the break and
 * relogin messages and then starts the library; Connect logs in, stores a monitor under the slot
 * number and starts the pictures. Connect, Disconnect, the destructor and the two message handlers
 * reach the connection map on the loop thread, which is why it has no lock here. They wait for
 * that thread through Invoke, so none of them may be called from it.
 */
#include "reference/host/live_session.h"

#include <cstdlib>

#include "reference/host/exit_codes.h"
#include "reference/host/sound_output.h"

namespace dvr::host {

namespace {

constexpr unsigned short kFullVolume = 0xFFFF;
constexpr int kRecordEvent = 1;  // the record log's event for a recording the user started
constexpr int32_t kStallTimeMs = 2000;

// Login results other than a slot: the reference engine's Connect and Start results.
constexpr int kDeviceUnreachable = -1;
constexpr int kLoginRefused = -2;
constexpr int kNotADevice = -3;
constexpr int kNotFound = -6;
constexpr int kDeviceFailed = -7;

}  // namespace

LiveSession::LiveSession(MessageLoop& loop, const LiveSessionOptions& options)
    : loop_(loop),
      window_(options.window != nullptr ? options.window : loop.window()),
      streamdesk_(LoadStreamdesk(options.library_folder)),
      capturist_(LoadCapturist(options.library_folder)),
      engine_library_(LoadLiveEngine(options.library_folder)),
      sound_output_(ChooseSoundOutput()) {
  // The defaults are filled in first and the stall time after them; the other way round the
  // defaults would overwrite it.
  ReferenceLiveEngineSettings settings;
  engine_library_.api.ReferenceLiveEngineDefaults(&settings);
  settings.stall_time_ms = kStallTimeMs;
  engine_ = engine_library_.api.ReferenceLiveEngineCreate(&settings);
  if (engine_ == nullptr) throw HostError(ExitCode::kLibraryNotLoaded, "the reference live engine cannot be made");
  // The library is handed the engine of this wrapper, not the raw one. The raw pointer is kept for
  // the picture scale, the stream URL and the final destroy.
  replies_ = std::make_unique<ReplyKeepingEngine>(engine_);

  if (!options.recording_folder.empty()) {
    CapturistSettings recording{};
    recording.folder = options.recording_folder.c_str();
    recording.keepbook_module = options.keepbook_module;
    if (capturist_.api.CapturistSetup(&recording) != 1) {
      throw HostError(ExitCode::kFailure, "the companion library refuses the folder " + options.recording_folder);
    }
  }
  // Both handlers are in place before LiveDllInitial, so a message the library posts early is not
  // dropped. Find returns null for a slot with no monitor, such as a break still queued when
  // Disconnect ran, and the message is then ignored.
  loop_.Handle(STREAMDESK_MSG_CONNECTION_BROKEN, [this](uintptr_t slot, intptr_t) {
    if (ConnectionMonitor* monitor = Find(slot)) monitor->OnBreak();
  });
  loop_.Handle(STREAMDESK_MSG_RELOGIN_DONE, [this](uintptr_t slot, intptr_t) {
    if (ConnectionMonitor* monitor = Find(slot)) monitor->OnRelogin();
  });
  void* keepbook = options.keepbook_module;
  void* companion = capturist_.library->handle();
  LiveEngine* engine = replies_->engine();
  started_ = loop_.Invoke([&] { return streamdesk_.api.LiveDllInitial(keepbook, companion, engine); }) == 1;
  if (!started_) throw HostError(ExitCode::kFailure, "LiveDllInitial failed");
}

LiveSession::~LiveSession() {
  // The logouts come before LiveDllClose, and all of it is one piece of work, so the loop
  // dispatches no message in between.
  loop_.Invoke([this] {
    for (const auto& [slot, monitor] : connections_) streamdesk_.api.Logout(static_cast<unsigned char>(slot));
    if (started_) streamdesk_.api.LiveDllClose();
    capturist_.api.CapturistStopAll();
    return 0;
  });
  // The loop outlives the session and these handlers hold this, so they must not stay registered.
  loop_.Handle(STREAMDESK_MSG_CONNECTION_BROKEN, nullptr);
  loop_.Handle(STREAMDESK_MSG_RELOGIN_DONE, nullptr);
  // Comes after LiveDllClose because the library was started with an engine built on this one.
  engine_library_.api.ReferenceLiveEngineDestroy(engine_);
}

ConnectionMonitor* LiveSession::Find(uintptr_t slot) {
  const auto found = connections_.find(static_cast<int>(slot));
  return found == connections_.end() ? nullptr : found->second.get();
}

ConnectionMonitor& LiveSession::Connect(const DeviceLogin& login) {
  LoginParams params = login.Params();
  const std::string device = login.Device();
  // Params fills in only address, port, user and password, so the engine has to learn before Login
  // which URL belongs to this address and port.
  if (!login.url.empty() &&
      engine_library_.api.ReferenceLiveEngineSetStreamCamera(engine_, params.address, params.port, login.url.c_str()) != 1) {
    throw HostError(ExitCode::kBadArguments, "the live engine refuses the URL " + login.url);
  }
  const int slot = loop_.Invoke([&] {
    const int sound_on = sound_output_ ? 1 : 0;
    return streamdesk_.api.Login(0, window_, &params, &sound_on, kFullVolume);
  });
  // A result above 0 is the slot. The known codes are tested before the general slot < 0 case,
  // which would otherwise swallow them: -2 becomes a wrong password, while -4 falls through and is
  // reported with its number.
  if (slot == kDeviceUnreachable) throw HostError(ExitCode::kDeviceUnreachable, "no device answers at " + device);
  if (slot == kLoginRefused) {
    throw HostError(ExitCode::kWrongPassword, device + " refused the user name or password of " + login.user);
  }
  if (slot == kNotADevice) throw HostError(ExitCode::kFailure, device + " does not answer as a device of this kind");
  if (slot == kNotFound) {
    throw HostError(ExitCode::kFailure, device + " answers 404: it has no such device or stream (not a device of this kind)");
  }
  if (slot == kDeviceFailed) throw HostError(ExitCode::kFailure, device + " answers with a server error (5xx)");
  if (slot == 0) throw HostError(ExitCode::kFailure, "all 16 connections are in use");
  if (slot < 0) throw HostError(ExitCode::kFailure, device + " did not connect (engine result " + std::to_string(slot) + ")");

  auto monitor = std::make_unique<ConnectionMonitor>(slot, device);
  // Moving the unique_ptr into the map leaves the monitor at the same address, so this reference
  // stays valid until the map entry goes.
  ConnectionMonitor& watched = *monitor;
  loop_.Invoke([&] {
    // Stored before StartRun, so the monitor already has its owner when the first frame callback
    // comes.
    connections_[slot] = std::move(monitor);
    const DvrFrameCallbackPair pair = watched.CallbackPair();
    streamdesk_.api.StartRun(static_cast<unsigned char>(slot), &pair, nullptr);
    watched.SetSound(sound_output_ && streamdesk_.api.bHasAudio(static_cast<unsigned char>(slot)) == 1);
    return 0;
  });
  return watched;
}

bool LiveSession::SetPictureScale(int slot, int denominator) {
  return engine_library_.api.ReferenceLiveEngineSetPictureScale(engine_, slot, denominator) == 1;
}

// The entry is erased even when Logout reports failure, so false can also mean that the connection
// is forgotten but the library did not confirm the logout.
bool LiveSession::Disconnect(int slot) {
  return loop_.Invoke([&] {
    const auto found = connections_.find(slot);
    if (found == connections_.end()) return false;
    const bool logged_out = streamdesk_.api.Logout(static_cast<unsigned char>(slot)) == 1;
    connections_.erase(found);  // its callbacks are done with it once Logout returns
    return logged_out;
  });
}

bool LiveSession::StartRecording(int slot) { return capturist_.api.CapturistStartRecording(slot, kRecordEvent) == 1; }
bool LiveSession::StopRecording(int slot) { return capturist_.api.CapturistStopRecording(slot) == 1; }

}  // namespace dvr::host
