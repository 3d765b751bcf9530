// The device simulator: recorders and PTZ cameras on loopback, each one HTTP
// server speaking a device's CGI interface and the engine's stream requests
// (see reference/README.md).
//
// A Simulator owns its devices; each device listens on 127.0.0.1 from the
// moment it is added until the Simulator goes away. All member functions may
// be called from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dvr::devsim {

enum class DeviceKind { Recorder, Camera };

// How the device asks for credentials; both check the same user list.
enum class AuthScheme { Basic, Digest };

// The access levels of the device's user list, in the device's words
// "SUPERVISOR", "POWER USER", "USER", "GUEST". A request under
// /cgi-bin/supervisor/ needs Supervisor, one under /cgi-bin/user/ at least
// User; /cgi-bin/guest/ and the /kmx/ requests take any listed user.
enum class UserLevel { Supervisor = 0, PowerUser = 1, User = 2, Guest = 3 };

struct DeviceUser {
  std::string name;
  std::string password;
  UserLevel level = UserLevel::Supervisor;
  std::string lifetime = "INFINITE";  // "1 MIN", "5 MIN", "10 MIN", "1 HOUR", "1 DAY" or "INFINITE"
};

inline constexpr int kRecorderChannels = 4;
inline constexpr uint16_t kRecorderTypeCode = 31;
inline constexpr uint16_t kCameraTypeCode = 24;

struct DeviceOptions {
  std::string name{};           // empty: "Recorder<n>" / "Camera<n>" by order of adding
  uint16_t port = 0;            // 0: any free port (read it back with port())
  AuthScheme auth = AuthScheme::Basic;
  std::vector<DeviceUser> users = {{"admin", "admin", UserLevel::Supervisor, "INFINITE"}};
  std::string model{};          // the model name Login.cgi reports; empty: "DR-0431T" / "SC-240"
  int width = 352;              // picture size of every channel, pixels
  int height = 288;
  int frame_rate = 25;          // pictures a second, 1..60
  int jpeg_quality = 80;
  int ptz_address = 1;          // the camera's serial PTZ address, 1..255
  int ptz_protocol = 25;        // the serial protocol the device reports: 8, 11, 24, 25, 26 or 27
  // A recorder with recorded_seconds > 0 records that many seconds of each
  // channel at start-up (ending at the device time it starts), in pieces of
  // recording_piece_seconds, onto its first disk: the search list then lists
  // these recordings, and /kmx/recording downloads them (see reference/README.md).
  int recorded_seconds = 0;
  int recording_piece_seconds = 2;
};

// Pan, tilt, zoom and focus in the device's own units (PtzLimits gives the
// ranges), and the lens's iris opening (0 closed .. 999 open), which only
// serial commands move and no query reports.
struct PtzPosition {
  int pan = 0;
  int tilt = 0;
  int zoom = 0;
  int focus = 0;
  int iris = 500;
};

class SimulatedDevice {
 public:
  struct Impl;
  explicit SimulatedDevice(std::unique_ptr<Impl> impl);
  ~SimulatedDevice();
  SimulatedDevice(const SimulatedDevice&) = delete;
  SimulatedDevice& operator=(const SimulatedDevice&) = delete;

  DeviceKind kind() const;
  uint16_t type_code() const;
  int channels() const;  // video channels: 4 for a recorder, 1 for a camera
  const std::string& name() const;
  std::string address() const;  // "127.0.0.1"
  uint16_t port() const;        // the port it listens on (the same after a restore)
  std::string base_url() const; // "http://127.0.0.1:<port>"

  // The device clock runs from the given time on.
  void SetClock(std::chrono::system_clock::time_point device_time);
  std::chrono::system_clock::time_point Clock() const;

  // Network down: the listening socket closes (new connections are refused)
  // and every stream and request in progress ends. Returns once no
  // connection is left. Restore listens again on the same port; false when
  // the port could not be bound again.
  void StopNetwork();
  bool RestoreNetwork();
  // A cut over before anyone reconnects: every stream and request in
  // progress ends as with StopNetwork, but the listening socket stays open,
  // so a connection made meanwhile waits and is served once the device is
  // back; returns then. false when the network was down or the socket could
  // not be kept (nothing changed), or the device could not serve again (it
  // is then down).
  bool InterruptNetwork();
  bool network_up() const;
  // A cut in the middle of a download: the first /kmx/recording range
  // request that would take the bytes served by such ranges from now on
  // past bytes is closed without an answer; the requests after it are
  // served as before.
  void CutRecordingRangesAfter(uint64_t bytes);

  // Everything the device received, oldest first, as a JSON array of
  // {"seq","time","method","uri","user","auth","status"[,"serial"][,"note"]};
  // passwords in request texts are masked.
  std::string LogJson() const;
  // The current value of one configuration key ("General.DeviceTitle"), if the device has it.
  std::optional<std::string> Value(std::string_view key) const;
  // Every configuration key as "key=value" lines, in reply order.
  std::string StateText() const;
  // A camera's head (port 0) or the PTZ camera on a recorder channel 1..4.
  PtzPosition Ptz(int port = 0) const;
  // The recorder's display output: 0 the four-way split, 1..4 one channel full screen.
  int DisplayView() const;

  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

class Simulator {
 public:
  Simulator();
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Adds and starts a device. Throws std::runtime_error when its port cannot
  // be bound or the options are out of range. The reference stays valid as
  // long as the Simulator.
  SimulatedDevice& AddRecorder(DeviceOptions options = {});
  SimulatedDevice& AddCamera(DeviceOptions options = {});

  std::vector<SimulatedDevice*> devices() const;

 private:
  SimulatedDevice& Add(DeviceKind kind, DeviceOptions options);
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace dvr::devsim
