/*
 * Runs the library inside the test process, started on test doubles before each test and closed
 * after it. The login helpers go through the real exports, so a device gets its slot as it would
 * from a host. Results are then read from the library's own records, from the calls the test
 * engine kept, or from the captured trace texts, which a mutex guards. A parked relogin worker
 * sleeps with the relogin lock held, so the destructor must release the sleeps before it closes
 * the library.
 */
#include "tests/live/live_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "live/connection_table.h"
#include "platform/trace.h"

namespace dvr::test {

LiveTest::LiveTest() {
  // Installed before the start, so traces of the start are captured too. The sink holds this, so
  // the destructor has to remove it, and does so last to keep the traces of the close.
  platform::InstallTraceSink([this](std::string_view text) {
    std::lock_guard lock(traces_mutex_);
    traces_.emplace_back(text);
  });
  EXPECT_EQ(LiveDllInitial(database_.handle(), capturist_.handle(), engine_.engine()), 1);
}

LiveTest::~LiveTest() {
  clock_.ReleaseSleeps();
  LiveDllClose();
  platform::InstallTraceSink({});
}

LoginParams LiveTest::Params(const char* address) const {
  LoginParams params{};
  // The record starts zeroed and its last byte is never written, so a longer address is cut but
  // still terminated.
  std::strncpy(params.address, address, sizeof params.address - 1);
  params.port = kDevicePort;
  std::strcpy(params.user_name, "admin");
  std::strcpy(params.password, "secret");
  return params;
}

uint8_t LiveTest::NextFreeSlot() {
  for (uint8_t slot = 1; slot <= STREAMDESK_SLOT_COUNT; ++slot) {
    if (GetLoginParams(slot) == nullptr) return slot;
  }
  return 0;
}

uint8_t LiveTest::LoginDevice(const DeviceSetup& device) {
  // The slot is worked out before the login because the engine reports type and sound while
  // connecting, so both must be set for that slot by then.
  const uint8_t slot = NextFreeSlot();
  engine_.SetDeviceType(slot, device.device_type);
  engine_.SetSoundFlag(slot, device.sound);
  LoginParams params = Params(device.address);
  const int result = Login(0, device.with_window ? window_.handle() : nullptr, &params, &device.sound_on, 0x8000);
  EXPECT_EQ(result, slot);
  return static_cast<uint8_t>(result);
}

uint8_t LiveTest::LoginRunning(FrameSink& sink, const DeviceSetup& device) {
  const uint8_t slot = LoginDevice(device);
  const DvrFrameCallbackPair pair = sink.pair();
  StartRun(slot, &pair, nullptr);
  return slot;
}

uint8_t LiveTest::ParkReloginWorker(bool with_window) {
  const uint8_t slot = LoginDevice({.address = "10.9.9.9", .with_window = with_window});
  engine_.SetResult(EngineOperation::kConnect, 0, slot);
  // Set before the error is reported. The other way round, the worker could pass its first sleep
  // before the hold is in place.
  clock_.HoldSleepsFrom(clock_.SleepCount());
  engine_.ReportError(slot, -1);
  EXPECT_TRUE(clock_.WaitForHeldSleeper());
  return slot;
}

std::shared_ptr<live::LiveConnection> LiveTest::Connection(uint8_t slot) { return live::FindConnection(slot); }

std::shared_ptr<live::LiveState> LiveTest::State() { return live::CurrentLiveState(); }

bool LiveTest::WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kDefaultWait;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

bool LiveTest::WaitForRelogins() {
  return WaitUntil([] { return State()->pending_relogins.load() == 0; });
}

std::vector<std::string> LiveTest::Traces() const {
  std::lock_guard lock(traces_mutex_);
  return traces_;
}

int LiveTest::TraceCount(const std::string& text) const {
  std::lock_guard lock(traces_mutex_);
  return static_cast<int>(std::count(traces_.begin(), traces_.end(), text));
}

std::vector<int64_t> LiveTest::DisplayModesSent(uint8_t slot) const {
  std::vector<int64_t> modes;
  for (const EngineCall& call : engine_.Calls(EngineOperation::kSetDisplayMode, slot)) {
    modes.push_back(call.arguments.at(1));
  }
  return modes;
}

}  // namespace dvr::test
