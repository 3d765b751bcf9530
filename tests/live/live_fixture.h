// The fixture of the in-process tests of Streamdesk: the library started
// on a test engine with the test database module and companion library, a
// virtual clock, a captured trace channel and the scripted wave-out
// backend; closed again after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "dvr_records.h"
#include "live/live_connection.h"
#include "live/live_state.h"
#include "platform/wave_out_scripted.h"
#include "streamdesk.h"
#include "tests/support/frame_sink.h"
#include "tests/support/test_capturist_client.h"
#include "tests/support/test_database_client.h"
#include "tests/support/test_host_window.h"
#include "tests/support/test_live_engine.h"
#include "tests/support/virtual_clock.h"

namespace dvr::test {

inline constexpr const char* kDeviceAddress = "10.1.2.3";
inline constexpr uint16_t kDevicePort = 8080;
inline constexpr uint16_t kRecorderType = 20;
inline constexpr uint16_t kTitleRecorderType = 31;
inline constexpr uint16_t kExtraCameraType = 23;
inline constexpr uint16_t kTitledCameraType = 24;

// How a test device logs in.
struct DeviceSetup {
  uint16_t device_type = kRecorderType;
  uint8_t sound = 0;      // what the engine reports at block offset 102
  int sound_on = 0;
  const char* address = kDeviceAddress;
  bool with_window = true;
};

// The case records of the table-driven tests print as their name, so that
// test names stay readable. A test file makes it visible next to its case
// records with `using dvr::test::PrintTo;`.
template <typename Case>
  requires requires(const Case& test_case) { test_case.name; }
void PrintTo(const Case& test_case, std::ostream* out) {
  *out << test_case.name;
}

class LiveTest : public testing::Test {
 protected:
  LiveTest();
  ~LiveTest() override;

  LoginParams Params(const char* address = kDeviceAddress) const;
  // The slot that the next new login takes (0 when all are taken).
  static uint8_t NextFreeSlot();
  // Logs a device in; fails the test unless a slot comes back.
  uint8_t LoginDevice(const DeviceSetup& device = {});
  // Logs in and starts the frames with sink as the image callback.
  uint8_t LoginRunning(FrameSink& sink, const DeviceSetup& device = {});

  // Keeps the relogin worker busy for good: logs in a device (the lowest
  // free slot, returned) whose relogins fail, breaks it and holds the worker
  // in the sleep of that first relogin pass, with the relogin lock held.
  // Relogin requests made afterwards wait in its queue, and a Logout would
  // wait for the lock until the fixture releases the sleep at the end.
  uint8_t ParkReloginWorker(bool with_window = true);

  // The library's own records, for what no export shows.
  static std::shared_ptr<live::LiveConnection> Connection(uint8_t slot);
  static std::shared_ptr<live::LiveState> State();

  // Waits in real time (up to 5 s) until condition holds; false on timeout.
  static bool WaitUntil(const std::function<bool()>& condition);
  // Waits until no relogin is pending: the worker has finished its passes.
  static bool WaitForRelogins();

  std::vector<std::string> Traces() const;
  int TraceCount(const std::string& text) const;

  // Display modes sent to the engine for slot, in order.
  std::vector<int64_t> DisplayModesSent(uint8_t slot) const;

  VirtualClock clock_;
  ScopedClock scoped_clock_{clock_};
  platform::ScriptedWaveOut wave_out_;
  TestLiveEngine engine_;
  TestHostWindow window_;
  TestDatabaseClient database_;
  TestCapturistClient capturist_;

 private:
  mutable std::mutex traces_mutex_;
  std::vector<std::string> traces_;
};

}  // namespace dvr::test
