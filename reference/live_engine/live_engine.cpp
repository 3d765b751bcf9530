// The engine object: its operation table, one slot record per connection,
// and the create and destroy functions of its header.
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>

#include "live_records.h"
#include "reference/live_engine/connect_results.h"
#include "reference/live_engine/device_description.h"
#include "reference/live_engine/engine_settings.h"
#include "reference/live_engine/http_request.h"
#include "reference/live_engine/picture_scaling.h"
#include "reference/live_engine/reference_live_engine.h"
#include "reference/live_engine/stream_cameras.h"
#include "reference/live_engine/stream_session.h"
#include "reference/live_engine/url_template.h"
#include "reference/media/picture_decoder.h"

namespace dvr::live_engine {
namespace {

inline constexpr int kFirstSlot = 1;
inline constexpr int kLastSlot = 16;
// Room for the device's answer to "/kmx/device" and "/kmx/..." commands.
inline constexpr std::size_t kDeviceReplyCapacity = 4096;

// The device type of a generic stream camera: a code of no device family,
// from which the live library reads nothing at login.
inline constexpr uint16_t kStreamCameraDeviceType = REFERENCE_LIVE_ENGINE_STREAM_CAMERA_TYPE;

// ServerCommand codes.
inline constexpr int32_t kCommandSelectConnections = 4;

// One connection's state, kept between Connect, Start and Disconnect. session is set only while
// connected is true; a connected slot without a session has logged in but not started, or its last
// Start failed.
struct Slot {
  std::mutex mutex;  // serialises the operations on this slot
  bool connected = false;
  StreamTarget target;
  uint16_t device_type = 0;
  bool sound = false;
  // The display mode the library last set for this connection; a relogin
  // starts in it, since the library does not send it again. Empty for a new
  // connection, which starts as the library expects after a login: with
  // sound when the device has sound, else pictures only.
  std::optional<int> display_mode;
  int picture_scale = 1;  // MJPEG pictures at 1/picture_scale of their size
  std::string stream_url;  // a generic stream camera's; empty for a device
  bool carries_commands = false;  // display modes and commands go to the device
  std::unique_ptr<StreamSession> session;

  // Call with mutex held. display_mode and picture_scale stay as they are, so that a relogin finds
  // them again; Connect clears them for a new login.
  void Drop() {
    session.reset();
    connected = false;
  }
};

// The block's text fields may fill their whole width without a NUL: a field of 4 bytes holding
// "abcd" gives those 4 characters and reads no further.
std::string BoundedText(const char* field, std::size_t width) { return std::string(field, strnlen(field, width)); }

// Holds what the operations share. Each slot has its own mutex, so a slow device delays callers of
// its own slot and not those of the others. Where both locks are needed, the slot's mutex is taken
// first and entry_points_mutex inside it; keep that order. settings is written once, at creation,
// and read without a lock after that.
struct ReferenceEngine {
  LiveEngine base;  // first member: the library sees a LiveEngine*
  EngineSettings settings;
  std::mutex entry_points_mutex;
  LiveEntryPoints entry_points{};
  std::array<Slot, kLastSlot + 1> slots;  // [0] unused
  StreamCameras stream_cameras;

  static ReferenceEngine* From(LiveEngine* engine) { return reinterpret_cast<ReferenceEngine*>(engine); }

  // Numbers come from the caller, so each operation on a slot goes through this check: 0, 17 and
  // negative numbers give null, and the unused slots[0] is never handed out.
  Slot* SlotAt(int32_t slot) { return slot >= kFirstSlot && slot <= kLastSlot ? &slots[slot] : nullptr; }

  RequestTimeouts Timeouts() const { return {settings.connect_timeout_ms, settings.request_timeout_ms}; }

  // A "/kmx/..." request to the device of slot; true when it answered 2xx.
  bool Carry(const StreamTarget& target, const std::string& request) {
    char reply[kDeviceReplyCapacity];
    const std::string credentials = target.user + ":" + target.password;
    return FetchInto(DeviceRoot(target) + request, credentials.c_str(), Timeouts(), reply, sizeof reply).status ==
           FetchStatus::kReply;
  }

  // Logs in and fills the caller's block, but opens no stream; that is left to Start. The slot's
  // mutex is held during the request to the device, so other operations on this slot wait for its
  // answer. connected becomes true only at the end, and the old session is dropped near the start,
  // so a failed login leaves the slot disconnected and the block unwritten.
  int32_t Connect(int32_t* slot_number, void* block_address, int32_t size) {
    if (slot_number == nullptr || block_address == nullptr || size < static_cast<int32_t>(sizeof(ConnectBlock))) {
      return kBadRequest;
    }
    Slot* slot = SlotAt(*slot_number);
    if (slot == nullptr) return kBadRequest;
    std::lock_guard lock(slot->mutex);
    slot->Drop();  // a relogin on a slot still held: its old streams go first

    auto* block = static_cast<ConnectBlock*>(block_address);
    // A marker of 0 means a new login, which forgets the display mode and scale of the slot's
    // previous connection. Any other value keeps both for the relogin.
    if (block->relogin_marker == 0) {
      slot->display_mode.reset();
      slot->picture_scale = 1;
    }
    StreamTarget target;
    target.address = BoundedText(block->address, sizeof block->address);
    target.port = block->port;
    target.user = BoundedText(block->user_name, sizeof block->user_name);
    target.password = BoundedText(block->password, sizeof block->password);
    if (!IsPlainHostAddress(target.address)) return kBadRequest;

    // An address and port registered as a stream camera take precedence over the device protocol:
    // no request is made here, and the camera gets one channel, no sound and no commands.
    // Otherwise a fixed device type in the settings also skips the request.
    const std::optional<std::string> stream_url = stream_cameras.Find(target.address, target.port);
    const bool device_protocol = !stream_url && settings.device_protocol();
    DeviceDescription device;
    device.device_type = stream_url ? kStreamCameraDeviceType : settings.device_type;
    device.channels = stream_url ? 1 : settings.channel_count;
    if (device_protocol) {
      char reply[kDeviceReplyCapacity];
      const std::string credentials = target.user + ":" + target.password;
      const FetchResult result =
          FetchInto(DeviceRoot(target) + "/kmx/device", credentials.c_str(), Timeouts(), reply, sizeof reply - 1);
      // The three failures stay apart for the host: no answer gives -1, an answer that is not HTTP
      // gives -3, and a refusal goes by its status, so 401 gives -2 and 503 gives -7.
      if (result.status == FetchStatus::kFailed) return kDeviceUnreachable;
      if (result.status == FetchStatus::kNotHttp) return kNotADevice;
      if (result.status == FetchStatus::kRefused) return ResultOfHttpStatus(result.http_status);
      const std::optional<DeviceDescription> described = ParseDeviceDescription(std::string_view(reply, result.length));
      if (!described) return kNotADevice;
      device = *described;
    }
    // A recorder's channel 0 is its display output; a camera streams channel 1.
    target.channel = device.channels > 1 ? 0 : 1;
    // Written only now that nothing can be refused any more. For a stream camera or a fixed device
    // type the PTZ values are the zeros of a default DeviceDescription, which mean no port.
    block->device_type = device.device_type;
    block->channel_count = device.channels;
    block->sound_flag = device_protocol ? 1 : 0;
    block->master_ptz_protocol = device.master_ptz.protocol;
    block->master_ptz_address = device.master_ptz.address;
    for (int channel = 1; channel <= kMaxPtzChannels; ++channel) {
      block->ptz[channel].protocol = device.channel_ptz[channel].protocol;
      block->ptz[channel].address = device.channel_ptz[channel].address;
    }

    slot->target = std::move(target);
    slot->device_type = device.device_type;
    slot->sound = block->sound_flag == 1;
    slot->stream_url = stream_url.value_or("");
    slot->carries_commands = device_protocol;
    slot->connected = true;
    return kConnected;
  }

  int32_t Start(int32_t slot_number) {
    Slot* slot = SlotAt(slot_number);
    if (slot == nullptr) return kBadRequest;
    std::lock_guard lock(slot->mutex);
    if (!slot->connected) return kBadRequest;
    // The old session ends before the new one is built, so a second Start does not leave two
    // sessions running for one slot. If the new one fails to open, the slot has none but stays
    // connected, and Start can be called again without a login.
    slot->session.reset();
    SessionPlan plan;
    plan.slot = static_cast<uint8_t>(slot_number);
    plan.target = slot->target;
    plan.stream_url = slot->stream_url;
    plan.picture_scale = slot->picture_scale;
    // Sound has no channel 0: a recorder with 4 channels shows its display output, channel 0, and
    // takes its sound from channel 1.
    plan.audio_channel = slot->target.channel > 0 ? slot->target.channel : 1;
    plan.sound = slot->sound;
    // A mode set earlier wins, even one set between Connect and this Start; without one the choice
    // follows the device's sound.
    plan.display_mode = slot->display_mode.value_or(slot->sound ? kDisplayVideoAndSound : kDisplayVideo);
    {
      // The plan gets its own copy under the lock, so a table being registered at the same moment
      // is seen either whole or not at all.
      std::lock_guard entry_lock(entry_points_mutex);
      plan.entry_points = entry_points;
    }
    auto session = std::make_unique<StreamSession>(settings, std::move(plan));
    // Only a stream camera's failure is translated from FFmpeg's error; a device has already
    // answered at login, so its failure is reported as kStreamNotOpened.
    if (!session->Start()) return slot->stream_url.empty() ? kStreamNotOpened : ResultOfStreamError(session->open_error());
    slot->session = std::move(session);
    return kConnected;
  }

  // Works on a slot that is not connected too, but the next new login puts the scale back to 1, so
  // set it after Connect. It reaches a running session at once and later ones through their plan.
  int32_t SetPictureScale(int32_t slot_number, int32_t denominator) {
    Slot* slot = SlotAt(slot_number);
    if (slot == nullptr || !media::IsJpegScale(denominator)) return 0;
    std::lock_guard lock(slot->mutex);
    slot->picture_scale = denominator;
    if (slot->session) slot->session->SetPictureScale(denominator);
    return 1;
  }

  // Returns 1 for a valid slot number even when nothing was connected, so repeating it does no
  // harm.
  int32_t Disconnect(int32_t slot_number) {
    Slot* slot = SlotAt(slot_number);
    if (slot == nullptr) return 0;
    std::lock_guard lock(slot->mutex);
    slot->Drop();
    return 1;
  }

  int32_t SetDisplayMode(int32_t slot_number, int32_t mode) {
    Slot* slot = SlotAt(slot_number);
    if (slot == nullptr) return 0;
    StreamTarget target;
    {
      std::lock_guard lock(slot->mutex);
      if (!slot->connected) return 0;
      // Remembered before the device is asked: even if the request below fails and 0 is returned,
      // the local session and the next Start use the new mode.
      slot->display_mode = mode;
      if (slot->session) slot->session->SetDisplayMode(mode);
      if (!slot->carries_commands) return 1;
      // Copied so that the request runs without the lock; a Disconnect meanwhile need not wait for
      // the device.
      target = slot->target;
    }
    return Carry(target, "/kmx/display?mode=" + std::to_string(mode)) ? 1 : 0;
  }

  int32_t ServerCommand(int32_t slot_number, int32_t code, int32_t value) {
    // Selecting connections concerns only the engine's own delivery, which
    // treats every connection alike.
    if (slot_number == 0 && code == kCommandSelectConnections) return 1;
    Slot* slot = SlotAt(slot_number);
    if (slot == nullptr) return 0;
    StreamTarget target;
    {
      std::lock_guard lock(slot->mutex);
      if (!slot->connected || !slot->carries_commands) return 0;
      target = slot->target;
    }
    return Carry(target, "/kmx/command?code=" + std::to_string(code) + "&value=" + std::to_string(value)) ? 1 : 0;
  }

  // length is read as the buffer's capacity and then overwritten with the bytes stored, also when
  // the result is 0 after a refusal or a broken transfer. A reply that fills the buffer has no NUL
  // after it, so callers must go by length.
  int32_t HttpGet(const char* credentials, const char* url, char* reply, int32_t* length) {
    if (url == nullptr || reply == nullptr || length == nullptr || *length <= 0) return 0;
    const FetchResult result =
        FetchInto(url, credentials, Timeouts(), reply, static_cast<std::size_t>(*length));
    *length = static_cast<int32_t>(result.length);
    return result.status == FetchStatus::kReply ? 1 : 0;
  }

  void DisconnectAll() {
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) Disconnect(slot);
  }
};

// Keeps C++ exceptions from crossing the function table into the library. A thrown exception
// becomes 0, which for Connect and Start is neither kConnected nor one of the negative results.
template <typename Operation>
int32_t Guarded(Operation&& operation) {
  try {
    return operation();
  } catch (...) {
    return 0;
  }
}

int32_t OpRegisterCallbacks(LiveEngine* engine, const LiveEntryPoints* table) {
  return Guarded([&] {
    ReferenceEngine* self = ReferenceEngine::From(engine);
    std::lock_guard lock(self->entry_points_mutex);
    // A null table clears the entry points instead of being refused.
    self->entry_points = table != nullptr ? *table : LiveEntryPoints{};
    return 1;
  });
}

int32_t OpConnect(LiveEngine* engine, int32_t* slot, void* block, int32_t size, int32_t) {
  return Guarded([&] { return ReferenceEngine::From(engine)->Connect(slot, block, size); });
}

int32_t OpStart(LiveEngine* engine, int32_t slot) {
  return Guarded([&] { return ReferenceEngine::From(engine)->Start(slot); });
}

int32_t OpDisconnect(LiveEngine* engine, int32_t slot) {
  return Guarded([&] { return ReferenceEngine::From(engine)->Disconnect(slot); });
}

int32_t OpSetDisplayMode(LiveEngine* engine, int32_t slot, int32_t mode) {
  return Guarded([&] { return ReferenceEngine::From(engine)->SetDisplayMode(slot, mode); });
}

int32_t OpServerCommand(LiveEngine* engine, int32_t slot, int32_t code, int32_t value, int32_t, int32_t) {
  return Guarded([&] { return ReferenceEngine::From(engine)->ServerCommand(slot, code, value); });
}

int32_t OpScalePicture(LiveEngine*, int32_t, int32_t, const void* source, int32_t source_width,
                       int32_t source_height, void* destination, int32_t width, int32_t height, int32_t, int32_t) {
  return Guarded([&] { return ScaleBgraPicture(source, source_width, source_height, destination, width, height); });
}

int32_t OpHttpGet(LiveEngine* engine, int32_t, const char* credentials, const char* url, char* reply,
                  int32_t* length) {
  return Guarded([&] { return ReferenceEngine::From(engine)->HttpGet(credentials, url, reply, length); });
}

// Filled by position, so the order must match the fields of LiveEngineOps. Every engine points to
// this one constant table.
constexpr LiveEngineOps kOperations{
    &OpRegisterCallbacks, &OpConnect,       &OpStart,        &OpDisconnect,
    &OpSetDisplayMode,    &OpServerCommand, &OpScalePicture, &OpHttpGet,
};

}  // namespace
}  // namespace dvr::live_engine

// Null settings mean the defaults. Returns null when CopySettings rejects them, for example for a
// time-out of 0, or when memory runs out. The caller owns the result and gives it back through
// ReferenceLiveEngineDestroy.
extern "C" LiveEngine* ReferenceLiveEngineCreate(const ReferenceLiveEngineSettings* settings) {
  using dvr::live_engine::ReferenceEngine;
  try {
    ReferenceLiveEngineSettings defaults;
    ReferenceLiveEngineDefaults(&defaults);
    const std::optional<dvr::live_engine::EngineSettings> copy =
        dvr::live_engine::CopySettings(settings != nullptr ? *settings : defaults);
    if (!copy) return nullptr;
    auto* engine = new ReferenceEngine();
    engine->base.ops = &dvr::live_engine::kOperations;
    engine->settings = *copy;
    return &engine->base;
  } catch (...) {
    return nullptr;
  }
}

// Connect looks the camera up at login and copies its URL into the slot, so a change here reaches
// a connection only at its next login.
extern "C" int32_t ReferenceLiveEngineSetStreamCamera(LiveEngine* engine, const char* address, uint16_t port,
                                                      const char* url) {
  if (engine == nullptr || address == nullptr) return 0;
  try {
    auto* self = dvr::live_engine::ReferenceEngine::From(engine);
    return self->stream_cameras.Set(address, port, url != nullptr ? url : "") ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

extern "C" int32_t ReferenceLiveEngineSetPictureScale(LiveEngine* engine, int32_t slot, int32_t denominator) {
  if (engine == nullptr) return 0;
  try {
    return dvr::live_engine::ReferenceEngine::From(engine)->SetPictureScale(slot, denominator);
  } catch (...) {
    return 0;
  }
}

// Ends the sessions while the engine's other members still exist, then frees it. No other call may
// be using the engine, since its mutexes go with it.
extern "C" void ReferenceLiveEngineDestroy(LiveEngine* engine) {
  if (engine == nullptr) return;
  auto* self = dvr::live_engine::ReferenceEngine::From(engine);
  try {
    self->DisconnectAll();
  } catch (...) {
    // Disconnecting only joins threads and frees memory; nothing is left to undo.
  }
  delete self;
}
