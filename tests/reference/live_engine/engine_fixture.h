// A reference live engine made for one test, registered with the entry
// point recorder, with short time-outs so that breaks show in a test's time.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "live_records.h"
#include "reference/live_engine/reference_live_engine.h"
#include "tests/reference/live_engine/entry_point_recorder.h"

namespace dvr::test {

inline constexpr int32_t kTestConnectTimeoutMs = 1500;
inline constexpr int32_t kTestRequestTimeoutMs = 3000;
inline constexpr int32_t kTestStallTimeMs = 500;

inline ReferenceLiveEngineSettings QuickSettings() {
  ReferenceLiveEngineSettings settings;
  ReferenceLiveEngineDefaults(&settings);
  settings.connect_timeout_ms = kTestConnectTimeoutMs;
  settings.request_timeout_ms = kTestRequestTimeoutMs;
  settings.stall_time_ms = kTestStallTimeMs;
  return settings;
}

inline ConnectBlock DeviceBlock(uint16_t port, const char* user = "admin", const char* password = "secret") {
  ConnectBlock block{};
  std::strcpy(block.address, "127.0.0.1");
  block.port = port;
  std::strcpy(block.user_name, user);
  std::strcpy(block.password, password);
  block.picture_option = 1;
  return block;
}

class EngineTest : public testing::Test {
 protected:
  void MakeEngine(const ReferenceLiveEngineSettings& settings) {
    recorder().Reset();
    engine_ = ReferenceLiveEngineCreate(&settings);
    ASSERT_NE(engine_, nullptr);
    engine_->ops->RegisterCallbacks(engine_, EntryPointRecorder::Table());
  }
  void TearDown() override { ReferenceLiveEngineDestroy(engine_); }

  int32_t Connect(int32_t slot, ConnectBlock* block) {
    return engine_->ops->Connect(engine_, &slot, block, static_cast<int32_t>(sizeof *block), 0);
  }
  int32_t Start(int32_t slot) { return engine_->ops->Start(engine_, slot); }
  int32_t Disconnect(int32_t slot) { return engine_->ops->Disconnect(engine_, slot); }

  static EntryPointRecorder& recorder() { return EntryPointRecorder::Instance(); }

  LiveEngine* engine_ = nullptr;
};

}  // namespace dvr::test
