// Software volume as the samples reach the backend.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "platform/wave_out.h"
#include "tests/platform/wave_out_fixture.h"
#include "tests/platform/wave_out_recorder.h"

namespace platform {
namespace {

using test::FromSamples16;
using test::PcmFormat;
using test::Samples16;
using test::TestBlock;
using test::WaveOutRecorder;

// Checks software volume by sending raw PCM blocks through the wave-out layer and comparing the
// bytes a scripted backend received. A test opens a device, queues a block, waits until the
// backend holds it, completes it and then waits for the done notice. PlayedAt bundles these steps
// for tests that need one block at one volume. The last two tests run the steps themselves,
// because there the moment of the volume change, or a close and reopen, is the point.
class WaveOutVolumeTest : public test::ScriptedWaveOutTest {
 protected:
  // The bytes that reach the backend for one block at volume.
  std::vector<unsigned char> PlayedAt(const WaveFormat& format, uint32_t volume, std::vector<unsigned char> bytes) {
    Open(format);
    EXPECT_EQ(WaveOutSetVolume(device_, volume), kWaveOutSuccess);
    TestBlock block(std::move(bytes));
    Queue(block);
    EXPECT_TRUE(scripted_.WaitForBlocks(1));
    scripted_.CompleteBlock();
    EXPECT_TRUE(recorder_.WaitForDone(1));
    const auto blocks = scripted_.Blocks();
    // The checks above are EXPECT, since a fatal gtest assertion needs a void function, so control
    // gets here even if no block arrived. The empty result then fails the caller's comparison
    // instead of indexing an empty vector.
    return blocks.empty() ? std::vector<unsigned char>{} : blocks[0].bytes;
  }
};

struct Volume16Case {
  const char* name;
  uint16_t channels;
  uint32_t volume;
  std::vector<int16_t> samples;
  std::vector<int16_t> expected;
};

// gtest finds this by argument-dependent lookup and prints the case name in a failure, not the raw
// bytes of the struct.
void PrintTo(const Volume16Case& test_case, std::ostream* out) { *out << test_case.name; }

class Volume16Test : public WaveOutVolumeTest, public testing::WithParamInterface<Volume16Case> {};

TEST_P(Volume16Test, ScalesEachChannelByItsHalf) {
  const Volume16Case& test_case = GetParam();
  const auto played = PlayedAt(PcmFormat(test_case.channels, 16, 8000), test_case.volume, Samples16(test_case.samples));
  // In left_half_right_quarter, 0x40008000 gives channel 0 the factor 0x8000 and channel 1 0x4000,
  // so the frame {1000, 1000} becomes {500, 250}. A half of 0xFFFF has to leave samples exactly as
  // they are: 1234 * 65535 / 65536 cut towards zero would be 1233, not 1234.
  EXPECT_EQ(FromSamples16(played), test_case.expected);
}

// Left is channel 0 (low 16 bits), right channel 1 (high 16 bits); results
// are cut towards zero.
INSTANTIATE_TEST_SUITE_P(
    Samples, Volume16Test,
    testing::Values(
        Volume16Case{"stereo_halved", 2, 0x80008000, {1000, -1000, 32767, -32768}, {500, -500, 16383, -16384}},
        Volume16Case{"left_half_right_quarter", 2, 0x40008000, {1000, 1000, -2000, -2000}, {500, 250, -1000, -500}},
        Volume16Case{"left_unity_right_silent", 2, 0x0000FFFF, {1234, 1234, -7, -7}, {1234, 0, -7, 0}},
        Volume16Case{"mono_takes_the_low_half", 1, 0xFFFF8000, {1000, -1000, 2}, {500, -500, 1}},
        Volume16Case{"unity_keeps_samples", 2, 0xFFFFFFFF, {32767, -32768, 1, -1}, {32767, -32768, 1, -1}},
        Volume16Case{"zero_silences", 2, 0, {32767, -32768, 1, -1}, {0, 0, 0, 0}}),
    [](const testing::TestParamInfo<Volume16Case>& info) { return info.param.name; });

struct Volume8Case {
  const char* name;
  uint16_t channels;
  uint32_t volume;
  std::vector<unsigned char> samples;
  std::vector<unsigned char> expected;
};

void PrintTo(const Volume8Case& test_case, std::ostream* out) { *out << test_case.name; }

class Volume8Test : public WaveOutVolumeTest, public testing::WithParamInterface<Volume8Case> {};

TEST_P(Volume8Test, ScalesAround128) {
  const Volume8Case& test_case = GetParam();
  // Unsigned 8-bit samples rest at 128, so the distance from 128 is scaled: 228 is 100 above and
  // gives 128 + 50 = 178, 0 is 128 below and gives 64. Silence is therefore 128, not 0.
  EXPECT_EQ(PlayedAt(PcmFormat(test_case.channels, 8, 8000), test_case.volume, test_case.samples), test_case.expected);
}

// The case name becomes part of the test name, so it must be unique and hold just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Samples, Volume8Test,
    testing::Values(Volume8Case{"mono_halved", 1, 0x80008000, {228, 28, 128, 255, 0}, {178, 78, 128, 191, 64}},
                    Volume8Case{"stereo_left_silent", 2, 0xFFFF0000, {200, 200, 10, 10}, {128, 200, 128, 10}},
                    Volume8Case{"unity_keeps_samples", 1, 0xFFFFFFFF, {0, 127, 128, 255}, {0, 127, 128, 255}},
                    Volume8Case{"zero_silences", 2, 0, {0, 255, 17, 128}, {128, 128, 128, 128}}),
    [](const testing::TestParamInfo<Volume8Case>& info) { return info.param.name; });

TEST_F(WaveOutVolumeTest, TrailingHalfSampleIsPassedOn) {
  std::vector<unsigned char> bytes = Samples16({1000});
  bytes.push_back(0x7F);
  const auto played = PlayedAt(PcmFormat(1, 16, 8000), 0x80008000, bytes);
  // 500 is 0x01F4 and the low byte comes first.
  EXPECT_EQ(played, (std::vector<unsigned char>{0xF4, 0x01, 0x7F}));  // 500, then the byte as it was
}

// A volume applies to the blocks the layer takes after it is set.
TEST_F(WaveOutVolumeTest, VolumeAppliesToLaterBlocksAndIsReported) {
  Open(PcmFormat(1, 8, 8000));
  TestBlock loud({228, 28}), quiet({228, 28});
  Queue(loud);
  // Without this wait the volume could change before the layer has taken the first block.
  ASSERT_TRUE(scripted_.WaitForBlocks(1));
  ASSERT_EQ(WaveOutSetVolume(device_, 0), kWaveOutSuccess);
  Queue(quiet);
  scripted_.CompleteBlock();
  ASSERT_TRUE(scripted_.WaitForBlocks(2));
  scripted_.CompleteBlock();
  ASSERT_TRUE(recorder_.WaitForDone(2));

  const auto blocks = scripted_.Blocks();
  EXPECT_EQ(blocks[0].bytes, loud.data);
  EXPECT_EQ(blocks[1].bytes, (std::vector<unsigned char>{128, 128}));
  // Unity is reported first without a WaveOutSetVolume call in this test; the call with 0 adds the
  // second entry.
  EXPECT_EQ(scripted_.Volumes(), (std::vector<uint32_t>{kWaveOutUnityVolume, 0}));
}

// The volume belongs to the output: a device opened later starts with it.
TEST_F(WaveOutVolumeTest, VolumeCarriesOverToTheNextOpen) {
  Open(PcmFormat(1, 8, 8000));
  ASSERT_EQ(WaveOutSetVolume(device_, 0x80008000), kWaveOutSuccess);
  ASSERT_EQ(WaveOutClose(device_), kWaveOutSuccess);
  device_ = nullptr;

  const WaveFormat format = PcmFormat(1, 8, 8000);
  ASSERT_EQ(WaveOutOpen(&device_, &format, &WaveOutRecorder::Callback, recorder_.instance()), kWaveOutSuccess);
  TestBlock block({228});
  Queue(block);
  ASSERT_TRUE(scripted_.WaitForBlocks(1));
  // No volume is set after the reopen, so 178, which is 128 + 100 / 2, comes from the value set
  // before the close.
  EXPECT_EQ(scripted_.Blocks()[0].bytes, (std::vector<unsigned char>{178}));
  scripted_.CompleteBlock();
  ASSERT_TRUE(recorder_.WaitForDone(1));
}

}  // namespace
}  // namespace platform
