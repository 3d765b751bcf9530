// The backends chosen by DVR_AUDIO_DEVICE: the null device and ALSA.
#include <gtest/gtest.h>

#include <vector>

#include "platform/wave_out.h"
#include "tests/support/scoped_environment.h"
#include "tests/platform/wave_out_recorder.h"

namespace platform {
namespace {

using test::PcmFormat;
using dvr::test::ScopedEnvironment;
using test::TestBlock;
using test::WaveOutRecorder;

constexpr const char* kSetting = "DVR_AUDIO_DEVICE";

// The backend comes from the environment, so a test sets the variable before it calls Open.
class WaveOutDeviceTest : public testing::Test {
 protected:
  // Runs after the locals of the test body are gone, blocks included, so a test must see its
  // blocks done before it ends. A null device_ means that no open succeeded.
  void TearDown() override {
    if (device_ == nullptr) return;
    EXPECT_EQ(WaveOutClose(device_), kWaveOutSuccess);
  }

  // Returns the result instead of asserting, as one test expects a failure.
  int32_t Open(const WaveFormat& format) {
    return WaveOutOpen(&device_, &format, &WaveOutRecorder::Callback, recorder_.instance());
  }

  void Queue(TestBlock& block) {
    ASSERT_EQ(WaveOutPrepareHeader(device_, &block.header), kWaveOutSuccess);
    ASSERT_EQ(WaveOutWrite(device_, &block.header), kWaveOutSuccess);
  }

  // Its address is given to the device as the callback instance, so it has to outlive the close in
  // TearDown.
  WaveOutRecorder recorder_;
  WaveOutHandle device_ = nullptr;
};

TEST_F(WaveOutDeviceTest, NullDeviceCompletesBlocksInOrder) {
  ScopedEnvironment setting(kSetting, "null");
  ASSERT_EQ(Open(PcmFormat(1, 8, 8000)), kWaveOutSuccess);
  ASSERT_NE(device_, nullptr);
  TestBlock first(std::vector<unsigned char>(80, 1));  // 10 ms each
  TestBlock second(std::vector<unsigned char>(80, 2));
  // 160 bytes at 8000 bytes a second last 20 ms.
  TestBlock third(std::vector<unsigned char>(160, 3));
  for (TestBlock* block : {&first, &second, &third}) Queue(*block);

  ASSERT_TRUE(recorder_.WaitForDone(3));
  EXPECT_EQ(recorder_.Done(), (std::vector<WaveHeader*>{&first.header, &second.header, &third.header}));
  // The in-queue flag is gone, while the prepared flag stays until the header is unprepared.
  EXPECT_EQ(third.header.flags, kWaveHeaderPrepared | kWaveHeaderDone);
}

// A block of ten minutes: the reset cuts it short instead of waiting.
TEST_F(WaveOutDeviceTest, NullDeviceResetCutsALongBlockShort) {
  ScopedEnvironment setting(kSetting, "null");
  // One byte per sample at 1000 samples a second: 600,000 bytes last 600 seconds.
  ASSERT_EQ(Open(PcmFormat(1, 8, 1000)), kWaveOutSuccess);
  TestBlock long_block(std::vector<unsigned char>(600'000, 128));
  Queue(long_block);
  ASSERT_EQ(WaveOutReset(device_), kWaveOutSuccess);
  // Read without waiting, because the reset reports the block before it returns.
  EXPECT_EQ(recorder_.Done(), std::vector<WaveHeader*>{&long_block.header});

  TestBlock after(std::vector<unsigned char>(10, 128));
  Queue(after);
  // The count includes the block returned by the reset, so this waits for one more.
  ASSERT_TRUE(recorder_.WaitForDone(2));
}

TEST_F(WaveOutDeviceTest, MissingAlsaDeviceFailsToOpenCleanly) {
  ScopedEnvironment setting(kSetting, "dvr_no_such_alsa_device");
  device_ = reinterpret_cast<WaveOutHandle>(&recorder_);  // any stale value
  const int32_t result = Open(PcmFormat(2, 16, 44100));
  EXPECT_EQ(result, kWaveOutNoDriver);
  // The failed open replaced the stale value with null, which also keeps TearDown from closing a
  // device that does not exist.
  EXPECT_EQ(device_, nullptr);
  TestBlock block({1, 2});
  EXPECT_EQ(WaveOutPrepareHeader(device_, &block.header), kWaveOutInvalidHandle);
  EXPECT_EQ(WaveOutWrite(device_, &block.header), kWaveOutInvalidHandle);
  EXPECT_TRUE(recorder_.Notifications().empty());
}

}  // namespace
}  // namespace platform
