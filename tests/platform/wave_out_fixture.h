// A wave-out device on the scripted backend, closed when the test ends.
#pragma once

#include <gtest/gtest.h>

#include "platform/wave_out.h"
#include "platform/wave_out_scripted.h"
#include "platform/wave_out_volume.h"
#include "tests/platform/wave_out_recorder.h"

namespace platform::test {

class ScriptedWaveOutTest : public testing::Test {
 protected:
  void TearDown() override {
    if (device_ == nullptr) return;
    EXPECT_EQ(WaveOutClose(device_), kWaveOutSuccess);
  }

  // Opens device_ with format at unity volume (the layer keeps the volume
  // of earlier tests otherwise).
  void Open(const WaveFormat& format) {
    ASSERT_EQ(WaveOutOpen(&device_, &format, &WaveOutRecorder::Callback, recorder_.instance()), kWaveOutSuccess);
    ASSERT_NE(device_, nullptr);
    ASSERT_EQ(WaveOutSetVolume(device_, kWaveOutUnityVolume), kWaveOutSuccess);
  }

  // Prepares and writes block.
  void Queue(TestBlock& block) {
    ASSERT_EQ(WaveOutPrepareHeader(device_, &block.header), kWaveOutSuccess);
    ASSERT_EQ(WaveOutWrite(device_, &block.header), kWaveOutSuccess);
  }

  ScriptedWaveOut scripted_;
  WaveOutRecorder recorder_;
  WaveOutHandle device_ = nullptr;
};

}  // namespace platform::test
