#include "reference/devsim/simulator.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "reference/devsim/device_core.h"

namespace dvr::devsim {

namespace {

constexpr int kMinPictureSide = 16;
constexpr int kMaxPictureSide = 4096;
constexpr int kMaxFrameRate = 60;
constexpr int kPtzProtocols[] = {8, 11, 24, 25, 26, 27};

// Throws at the first option out of range. Add calls it before taking the lock or changing
// anything, so refused options leave the Simulator as it was. An empty user list passes; a user
// with an empty name does not.
void CheckOptions(const DeviceOptions& options) {
  const auto side_ok = [](int side) { return side >= kMinPictureSide && side <= kMaxPictureSide; };
  if (!side_ok(options.width) || !side_ok(options.height)) throw std::runtime_error("picture size out of range");
  if (options.frame_rate < 1 || options.frame_rate > kMaxFrameRate) throw std::runtime_error("frame rate out of range");
  if (options.jpeg_quality < 1 || options.jpeg_quality > 100) throw std::runtime_error("JPEG quality out of range");
  if (options.recorded_seconds < 0 || options.recording_piece_seconds < 1) {
    throw std::runtime_error("recording lengths out of range");
  }
  if (options.ptz_address < 1 || options.ptz_address > 255) throw std::runtime_error("PTZ address out of range");
  if (std::find(std::begin(kPtzProtocols), std::end(kPtzProtocols), options.ptz_protocol) == std::end(kPtzProtocols)) {
    throw std::runtime_error("PTZ protocol is not one the device speaks");
  }
  for (const DeviceUser& user : options.users) {
    if (user.name.empty()) throw std::runtime_error("a user needs a name");
  }
}

}  // namespace

struct Simulator::State {
  mutable std::mutex mutex;
  // Held by pointer so that the references Add hands out stay valid when the vector grows.
  std::vector<std::unique_ptr<SimulatedDevice>> devices;
  int recorders = 0;
  int cameras = 0;
};

SimulatedDevice::SimulatedDevice(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it. The same goes for Simulator and State below.
SimulatedDevice::~SimulatedDevice() = default;

DeviceKind SimulatedDevice::kind() const { return impl_->kind; }
uint16_t SimulatedDevice::type_code() const { return impl_->type_code(); }
int SimulatedDevice::channels() const { return impl_->channels(); }
const std::string& SimulatedDevice::name() const { return impl_->options.name; }
std::string SimulatedDevice::address() const { return "127.0.0.1"; }
uint16_t SimulatedDevice::port() const { return impl_->port(); }
std::string SimulatedDevice::base_url() const { return "http://127.0.0.1:" + std::to_string(port()); }

void SimulatedDevice::SetClock(std::chrono::system_clock::time_point device_time) { impl_->clock.Set(device_time); }
std::chrono::system_clock::time_point SimulatedDevice::Clock() const { return impl_->clock.Now(); }

void SimulatedDevice::StopNetwork() { impl_->StopNetwork(); }
bool SimulatedDevice::RestoreNetwork() { return impl_->RestoreNetwork(); }
bool SimulatedDevice::InterruptNetwork() { return impl_->InterruptNetwork(); }
bool SimulatedDevice::network_up() const { return impl_->gate.open(); }
void SimulatedDevice::CutRecordingRangesAfter(uint64_t bytes) {
  std::lock_guard lock(impl_->mutex);
  impl_->recording_bytes_before_cut = bytes;
}

std::string SimulatedDevice::LogJson() const { return impl_->log.Json(); }

std::optional<std::string> SimulatedDevice::Value(std::string_view key) const {
  // The result is built before the lock is released, so the caller gets a string of its own.
  std::lock_guard lock(impl_->mutex);
  return impl_->config.Get(key);
}

std::string SimulatedDevice::StateText() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->config.Lines();
}

PtzPosition SimulatedDevice::Ptz(int port) const {
  std::lock_guard lock(impl_->mutex);
  PtzMotion* head = impl_->Head(port);
  // The position is worked out for the moment of the call, so a moving head gives a new value each
  // time. A port without a head gives all zeros.
  return head != nullptr ? head->At(std::chrono::steady_clock::now()) : PtzPosition{};
}

int SimulatedDevice::DisplayView() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->display_view;
}

Simulator::Simulator() : state_(std::make_unique<State>()) {}
Simulator::~Simulator() = default;

SimulatedDevice& Simulator::AddRecorder(DeviceOptions options) { return Add(DeviceKind::Recorder, std::move(options)); }
SimulatedDevice& Simulator::AddCamera(DeviceOptions options) { return Add(DeviceKind::Camera, std::move(options)); }

SimulatedDevice& Simulator::Add(DeviceKind kind, DeviceOptions options) {
  CheckOptions(options);
  std::lock_guard lock(state_->mutex);
  // A reference, so that the increment after a successful start reaches the counter of the right
  // kind.
  int& count = kind == DeviceKind::Recorder ? state_->recorders : state_->cameras;
  // Devices with a name of their own count too: after one named recorder, the next unnamed one is
  // "Recorder2".
  if (options.name.empty()) options.name = (kind == DeviceKind::Recorder ? "Recorder" : "Camera") + std::to_string(count + 1);
  auto impl = std::make_unique<SimulatedDevice::Impl>(kind, std::move(options));
  // The options have been moved into impl, so the port is read from there. Throwing before the
  // increment means a failed start uses up no number.
  if (!impl->Start()) throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(impl->options.port));
  ++count;
  state_->devices.push_back(std::make_unique<SimulatedDevice>(std::move(impl)));
  return *state_->devices.back();
}

std::vector<SimulatedDevice*> Simulator::devices() const {
  std::lock_guard lock(state_->mutex);
  std::vector<SimulatedDevice*> out;
  // A snapshot: devices added later are not in it, and the pointers still belong to the Simulator.
  for (const auto& device : state_->devices) out.push_back(device.get());
  return out;
}

}  // namespace dvr::devsim
