// The inside of one simulated device: its HTTP server, clock, network gate,
// configuration, users, PTZ heads, pictures and logs.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "reference/devsim/camera_lists.h"
#include "reference/devsim/device_clock.h"
#include "reference/devsim/disk_recordings.h"
#include "reference/devsim/event_log.h"
#include "reference/devsim/http_server.h"
#include "reference/devsim/key_value_store.h"
#include "reference/devsim/network_gate.h"
#include "reference/devsim/picture_source.h"
#include "reference/devsim/ptz_motion.h"
#include "reference/devsim/request_log.h"
#include "reference/devsim/serial_decoder.h"
#include "reference/devsim/simulator.h"

namespace dvr::devsim {

// Who sent a request, once authenticated.
struct Caller {
  std::string user;
  UserLevel level = UserLevel::Guest;
};

// What a handler adds to the request's log entry (request_notes.h).
struct RequestNotes;

// Answers one authenticated request; runs on the connection's thread.
using RequestHandler = void (*)(SimulatedDevice::Impl& device, HttpExchange& exchange, const Caller& caller,
                                RequestNotes& notes);

struct SimulatedDevice::Impl {
  Impl(DeviceKind kind, DeviceOptions options);
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  bool Start();
  void StopNetwork();
  bool RestoreNetwork();
  bool InterruptNetwork();
  void Handle(HttpExchange& exchange);

  uint16_t port() const { return port_; }
  std::string model() const {
    if (!options.model.empty()) return options.model;
    return kind == DeviceKind::Recorder ? "DR-0431T" : "SC-240";
  }
  int channels() const { return kind == DeviceKind::Recorder ? kRecorderChannels : 1; }
  uint16_t type_code() const { return kind == DeviceKind::Recorder ? kRecorderTypeCode : kCameraTypeCode; }
  // The PTZ head a serial port drives: a camera's own (port 0), a recorder's channel 1..4; nullptr for none.
  PtzMotion* Head(int port);
  // The picture source of a channel (0..channels()); nullptr outside.
  PictureSource* Pictures(int channel);
  // Adds to the device's event log at the device time; the caller holds mutex.
  void AddEventLocked(EventKind kind, int channel, std::string_view text);
  void StreamOpened(const std::string& user);
  void StreamClosed(const std::string& user);

  const DeviceKind kind;
  const DeviceOptions options;  // the name filled in
  const std::string realm;
  DeviceClock clock;
  RequestLog log;
  NetworkGate gate;
  const std::chrono::steady_clock::time_point epoch;

  // Guards everything below up to the picture sources.
  mutable std::mutex mutex;
  std::vector<DeviceUser> users;
  int max_users = 10;
  KeyValueStore config;
  std::vector<PtzMotion> heads;  // [0] a camera's head, [1..4] a recorder's channels
  // By port as heads: the serial store or clear key armed for the preset
  // called next (None when none), and the presets a recorder channel's head
  // keeps itself by number (a camera's are its named lists).
  std::vector<SerialAction> preset_keys;
  std::vector<std::map<int, PtzPosition>> head_presets;
  int display_view = 0;          // recorder output: 0 four-way split, 1..4 one channel
  int display_mode = 2;          // the engine's display mode: 0 nothing, 2 video, 3 video and sound
  int last_command_code = -1, last_command_value = -1;
  std::map<std::string, int> open_streams;  // user -> streams open
  CameraLists lists;                        // a camera's presets and cruise sequences
  EventLog events;
  // Bytes of recording ranges still served before the connection of the
  // next one is cut (CutRecordingRangesAfter); none when not set.
  std::optional<uint64_t> recording_bytes_before_cut;
  // A recorder's recordings when options.recorded_seconds > 0, else nullptr.
  const std::unique_ptr<const DiskRecordings> recordings;

 private:
  std::vector<SceneTile> Compose(int channel, int64_t tick, std::string* device_time);
  ChannelScene Scene(int channel, int64_t tick, const std::string& clock_text) const;
  // Opens the gate and serves on port_ again; the caller holds network_mutex_.
  bool ListenAgainLocked();

  std::vector<std::unique_ptr<PictureSource>> pictures_;
  std::mutex network_mutex_;  // one network change at a time
  HttpServer server_;
  uint16_t port_ = 0;
};

}  // namespace dvr::devsim
