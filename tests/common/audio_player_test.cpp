/*
 * Tests AudioPlayer against a scripted wave-out device that records the opens, blocks, volumes and
 * closes it sees and finishes a block when told to. Most tests queue small blocks with Play, let
 * CompleteBlock free buffers and compare what the device recorded. Buffers come back on another
 * thread, so the tests use PlayOnceFree and WaitForBlocks where a plain check would depend on
 * timing. The fixture prepares the buffers and full volume; the tests at the end make their own
 * device and player to control their lifetime or to go without buffers.
 */
#include "common/audio_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/wave_out_scripted.h"
#include "tests/support/default_wait.h"

namespace dvr {
namespace {

constexpr uint16_t kUnityVolume = 0xFFFF;
// 40 ms of sound in the 8-bit format, 20 ms in the 16-bit one.
constexpr uint32_t kBlockSize = 320;

AudioFormatRecord PcmFormat(uint32_t rate, uint16_t bits, uint16_t channels, uint8_t queue_depth = 0) {
  // Bytes of one sample over all channels: 1 for 8-bit mono, 2 for 16-bit mono, which makes 8000
  // and 16000 bytes a second at a rate of 8000.
  const auto align = static_cast<uint16_t>(channels * bits / 8);
  return AudioFormatRecord{{platform::kWaveFormatPcm, channels, rate, rate * align, align, bits, 0}, queue_depth, 0};
}

const AudioFormatRecord kEightBit = PcmFormat(8000, 8, 1);
const AudioFormatRecord kSixteenBit = PcmFormat(8000, 16, 1);

std::vector<unsigned char> Filled(std::size_t size, unsigned char value) {
  return std::vector<unsigned char>(size, value);
}

// Compares every byte, so the extra size counts here although the player ignores it when it looks
// for a new format.
bool SameFormat(const platform::WaveFormat& a, const platform::WaveFormat& b) {
  return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// The scripted device is installed before the player exists and outlives it,
// so that the player's close reaches it.
class AudioPlayerTest : public testing::Test {
 protected:
  AudioPlayerTest() {
    player_.AllocateBuffers();
    // At unity the samples go out unscaled, so the tests can compare the bytes played with those
    // passed in.
    player_.SetVolume(kUnityVolume);
  }

  // Gives 1 when the block was taken and 0 when it was dropped.
  int Play(const AudioFormatRecord& format, const std::vector<unsigned char>& block) {
    return player_.PlayBlock(format, block.data(), static_cast<uint32_t>(block.size()));
  }

  // A buffer comes back through the layer's thread some time after the
  // device is told a block is done: tries until the block is taken.
  bool PlayOnceFree(const AudioFormatRecord& format, const std::vector<unsigned char>& block) {
    const auto deadline = std::chrono::steady_clock::now() + test::kDefaultWait;
    while (std::chrono::steady_clock::now() < deadline) {
      // A dropped block leaves nothing queued, so trying again cannot play it twice.
      if (Play(format, block) == 1) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  std::vector<std::vector<unsigned char>> BlockBytes() const {
    std::vector<std::vector<unsigned char>> bytes;
    for (const platform::ScriptedWaveOut::Block& block : device_.Blocks()) bytes.push_back(block.bytes);
    return bytes;
  }

  platform::ScriptedWaveOut device_;
  AudioPlayer player_;
};

TEST_F(AudioPlayerTest, SixthBlockIsDroppedUntilABufferIsDone) {
  for (unsigned char fill = 1; fill <= 5; ++fill) {
    EXPECT_EQ(Play(kEightBit, Filled(kBlockSize, fill)), 1) << int{fill};
  }
  // All five buffers are in use. The block is dropped rather than waited for, which is why 6 is
  // absent from the expected bytes below.
  EXPECT_EQ(Play(kEightBit, Filled(kBlockSize, 6)), 0);

  device_.CompleteBlock();
  ASSERT_TRUE(PlayOnceFree(kEightBit, Filled(kBlockSize, 7)));

  // Lets the device work through the blocks still queued, so that all six taken get recorded.
  for (int i = 0; i < 5; ++i) device_.CompleteBlock();
  ASSERT_TRUE(device_.WaitForBlocks(6));
  std::vector<std::vector<unsigned char>> expected;
  for (int fill : {1, 2, 3, 4, 5, 7}) expected.push_back(Filled(kBlockSize, static_cast<unsigned char>(fill)));
  EXPECT_EQ(BlockBytes(), expected);
}

TEST_F(AudioPlayerTest, QueueDepthCountsTheEarlierBlocksStillPlaying) {
  // 9 is more than five buffers can ever produce, so it can only have come from the record.
  player_.OpenPlayer(PcmFormat(8000, 8, 1, 9));
  EXPECT_EQ(player_.QueueDepth(), 9) << "seeded by the format record";
  // No earlier block is playing: the depth keeps its value.
  EXPECT_EQ(Play(kEightBit, Filled(kBlockSize, 1)), 1);
  EXPECT_EQ(player_.QueueDepth(), 9);
  // Together with the block above these fill the five buffers; each one counts those queued before
  // it, 1 to 4.
  for (uint8_t playing = 1; playing <= 4; ++playing) {
    EXPECT_EQ(Play(kEightBit, Filled(kBlockSize, 1)), 1);
    EXPECT_EQ(player_.QueueDepth(), playing);
  }
  device_.CompleteBlock();
  ASSERT_TRUE(PlayOnceFree(kEightBit, Filled(kBlockSize, 2)));
  // One of five blocks is done, so the new one finds four ahead of it.
  EXPECT_EQ(player_.QueueDepth(), 4);
}

TEST_F(AudioPlayerTest, NewFormatClosesAndReopensTheDevice) {
  EXPECT_EQ(Play(kEightBit, Filled(kBlockSize, 1)), 1);
  ASSERT_EQ(device_.Opens().size(), 1u) << "the first block opens the device";
  EXPECT_EQ(device_.Closes(), 0);
  // Makes sure that the first block is recorded before the device is closed further down; the wait
  // for two blocks then ends with the 16-bit one.
  ASSERT_TRUE(device_.WaitForBlocks(1));

  // A difference in the extra size alone is no new format.
  AudioFormatRecord same = kEightBit;
  same.format.extra_size = 4;
  // The queue depth differs as well and does not cause a reopen either.
  same.queue_depth = 3;
  EXPECT_EQ(Play(same, Filled(kBlockSize, 2)), 1);
  EXPECT_EQ(device_.Opens().size(), 1u);

  EXPECT_EQ(Play(kSixteenBit, Filled(kBlockSize, 0)), 1);
  const std::vector<platform::WaveFormat> opens = device_.Opens();
  ASSERT_EQ(opens.size(), 2u);
  EXPECT_TRUE(SameFormat(opens[0], kEightBit.format));
  EXPECT_TRUE(SameFormat(opens[1], kSixteenBit.format));
  EXPECT_EQ(device_.Closes(), 1);
  EXPECT_TRUE(player_.IsOpen());

  // The reopened device plays the block; the second one was returned unplayed.
  ASSERT_TRUE(device_.WaitForBlocks(2));
  EXPECT_EQ(BlockBytes().back(), Filled(kBlockSize, 0));
}

// Each change alone makes a format the device refuses, so the reopen shows as
// the open of the 8-bit format that follows it.
TEST_F(AudioPlayerTest, EveryFormatFieldButTheExtraSizeCounts) {
  struct Change {
    const char* field;
    void (*apply)(platform::WaveFormat*);
  };
  const Change changes[] = {
      {"format tag", [](platform::WaveFormat* f) { f->format_tag = 3; }},
      {"channels", [](platform::WaveFormat* f) { f->channels = 2; }},
      {"samples per second", [](platform::WaveFormat* f) { f->samples_per_second = 11025; }},
      {"average bytes per second", [](platform::WaveFormat* f) { f->average_bytes_per_second = 16000; }},
      {"block align", [](platform::WaveFormat* f) { f->block_align = 2; }},
      {"bits per sample", [](platform::WaveFormat* f) { f->bits_per_sample = 16; }},
  };
  // Refused opens are not recorded, so the count rises by exactly one a round, for the 8-bit
  // format.
  std::size_t opens = 0;
  for (const Change& change : changes) {
    SCOPED_TRACE(change.field);
    AudioFormatRecord changed = kEightBit;
    change.apply(&changed.format);
    EXPECT_EQ(Play(changed, Filled(kBlockSize, 1)), 0);
    EXPECT_EQ(Play(kEightBit, Filled(kBlockSize, 1)), 1);
    const std::vector<platform::WaveFormat> formats = device_.Opens();
    ASSERT_EQ(formats.size(), ++opens);
    EXPECT_TRUE(SameFormat(formats.back(), kEightBit.format));
    // Each round starts from a closed player, so its one successful open belongs to its own
    // change.
    player_.ClosePlayer();
  }
}

TEST_F(AudioPlayerTest, VolumeControlOffNeverSetsTheDeviceVolume) {
  player_.SetVolumeControl(0);
  player_.SetVolume(0x1234);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Play(kEightBit, Filled(kBlockSize, 1)), 1);
  // This covers the fixture's SetVolume too: it came before volume control was switched off, but
  // no device was open then.
  EXPECT_TRUE(device_.Volumes().empty());
}

TEST_F(AudioPlayerTest, VolumeControlOnSetsTheStoredVolumeInBothHalves) {
  player_.SetVolume(0x1234);
  // The 16-bit value is repeated for the left and right channel: 0x1234 in the high half and again
  // in the low half.
  EXPECT_EQ(player_.Volume(), 0x12341234u);
  EXPECT_EQ(Play(kEightBit, Filled(kBlockSize, 1)), 1);
  const std::vector<uint32_t> volumes = device_.Volumes();
  // The loop below would pass on an empty list, so at least one volume is demanded first.
  ASSERT_FALSE(volumes.empty());
  for (uint32_t volume : volumes) EXPECT_EQ(volume, 0x12341234u);
}

// 0xFFFF is unity, so 0x8000 scales each sample by 0x8000 / 0xFFFF, a hair
// over one half.
TEST_F(AudioPlayerTest, HalfVolumeHalvesSixteenBitSamples) {
  player_.SetVolume(0x8000);
  // Both signs, both ends of the 16-bit range, and 0 and 1, where rounding matters most.
  const std::vector<int16_t> samples{1000, -1000, 20000, -20000, 32767, -32768, 0, 1};
  std::vector<unsigned char> block(samples.size() * sizeof(int16_t));
  std::memcpy(block.data(), samples.data(), block.size());
  ASSERT_EQ(Play(kSixteenBit, block), 1);
  ASSERT_TRUE(device_.WaitForBlocks(1));

  const std::vector<unsigned char> played = BlockBytes().at(0);
  ASSERT_EQ(played.size(), block.size());
  std::vector<int16_t> scaled(samples.size());
  std::memcpy(scaled.data(), played.data(), played.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // 1000 becomes 500 and -32768 becomes -16384. The product stays within 32 bits, and the
    // tolerance of 1 leaves the direction of rounding open.
    EXPECT_NEAR(scaled[i], samples[i] * 0x8000 / 0xFFFF, 1) << samples[i];
  }
}

TEST_F(AudioPlayerTest, FailedDeviceOpenDropsEveryBlockWithoutLosingBuffers) {
  device_.FailOpens(true);
  // Twice as many tries as there are buffers: if a failed open kept its buffer, none would be left
  // after five.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Play(kEightBit, Filled(kBlockSize, 1)), 0);
  EXPECT_TRUE(device_.Blocks().empty());

  // All five buffers are still free once a device opens.
  device_.FailOpens(false);
  player_.ClosePlayer();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Play(kEightBit, Filled(kBlockSize, 2)), 1) << i;
  // The sixth is dropped, so the failures have not added buffers either.
  EXPECT_EQ(Play(kEightBit, Filled(kBlockSize, 2)), 0);
}

TEST_F(AudioPlayerTest, LongBlocksAreCutToTheBuffer) {
  struct Case {
    uint32_t length;  // the length passed
    std::size_t played;
  };
  // 0x10000 + 100 is 65636; its low 16 bits are 100, so only the first 100 bytes are played.
  const Case cases[] = {
      {kAudioBufferSize, kAudioBufferSize},
      {kAudioBufferSize + 1808, kAudioBufferSize},
      {0x10000 + 100, 100},  // the length is taken as 16-bit
  };
  std::size_t count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::vector<unsigned char> block(c.length);
    // Neighbouring bytes differ and the pattern repeats only after 256 bytes, so a block cut at
    // the wrong place or shifted shows up.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 7);
    ASSERT_TRUE(PlayOnceFree(kEightBit, block));
    // Finishes the block of this case before the next is queued, so the last one recorded belongs
    // to this case.
    device_.CompleteBlock();
    ASSERT_TRUE(device_.WaitForBlocks(++count));
    const std::vector<unsigned char> played = BlockBytes().back();
    EXPECT_EQ(played, std::vector<unsigned char>(block.begin(), block.begin() + static_cast<long>(c.played)));
  }
}

TEST_F(AudioPlayerTest, MissingDataIsNotPlayed) {
  // A null pointer with a length that is not 0 counts as a dropped block.
  EXPECT_EQ(player_.PlayBlock(kEightBit, nullptr, kBlockSize), 0);
  EXPECT_TRUE(device_.Blocks().empty());
}

TEST_F(AudioPlayerTest, CloseResetsAndClosesTheDevice) {
  for (int i = 0; i < 5; ++i) Play(kEightBit, Filled(kBlockSize, 1));
  EXPECT_EQ(player_.ClosePlayer(), 1);
  EXPECT_FALSE(player_.IsOpen());
  EXPECT_EQ(device_.Closes(), 1);
  // Closing a closed player still reports success.
  EXPECT_EQ(player_.ClosePlayer(), 1);
  EXPECT_EQ(device_.Closes(), 1) << "closing a closed player does nothing";
  // The reset returned every queued block: all five buffers are free.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Play(kEightBit, Filled(kBlockSize, 2)), 1) << i;
}

// Closing while the layer returns queued blocks must not race with the done
// notifications (run under the thread sanitizer and the address sanitizer).
TEST_F(AudioPlayerTest, ReopeningWhileBlocksAreQueuedIsSafe) {
  for (int round = 0; round < 50; ++round) {
    // The format alternates, so each round closes the device under the blocks of the round before
    // and opens it again: 50 rounds, 50 opens.
    const AudioFormatRecord& format = round % 2 == 0 ? kEightBit : kSixteenBit;
    for (int i = 0; i < 5; ++i) Play(format, Filled(kBlockSize, static_cast<unsigned char>(round)));
    // In every third round a block finishes just before the next round closes the device, so its
    // done notification can meet the blocks that the close returns.
    if (round % 3 == 0) device_.CompleteBlock();
  }
  EXPECT_EQ(device_.Opens().size(), 50u);
}

TEST(AudioPlayerLifetimeTest, DestroyingAPlayerWithQueuedBlocksClosesTheDevice) {
  platform::ScriptedWaveOut device;
  {
    AudioPlayer player;
    player.AllocateBuffers();
    for (int i = 0; i < 5; ++i) player.PlayBlock(kEightBit, Filled(kBlockSize, 1).data(), kBlockSize);
  }
  EXPECT_EQ(device.Closes(), 1);
}

TEST(AudioPlayerVolumeFormTest, ApplyVolumeOpensAtEightKilohertzSetsTheVolumeAndCloses) {
  platform::ScriptedWaveOut device;
  AudioPlayer player;
  player.SetVolume(0x4000);
  // No buffers were allocated: setting the volume needs an open device but no block.
  EXPECT_EQ(player.ApplyVolume(), 1);
  const std::vector<platform::WaveFormat> opens = device.Opens();
  ASSERT_EQ(opens.size(), 1u);
  // One channel of 8 bits at 8000 samples a second makes 8000 bytes a second and a block alignment
  // of 1.
  EXPECT_TRUE(SameFormat(opens[0], platform::WaveFormat{platform::kWaveFormatPcm, 1, 8000, 8000, 1, 8, 0}));
  EXPECT_EQ(device.Volumes(), std::vector<uint32_t>{0x40004000u});
  EXPECT_EQ(device.Closes(), 1);
  EXPECT_FALSE(player.IsOpen());
}

TEST(AudioPlayerVolumeFormTest, ApplyVolumeWithVolumeControlOffDoesNothing) {
  platform::ScriptedWaveOut device;
  AudioPlayer player;
  player.SetVolumeControl(0);
  player.SetVolume(0x4000);
  // The result is 1 here too, so it does not tell whether a volume was set.
  EXPECT_EQ(player.ApplyVolume(), 1);
  EXPECT_TRUE(device.Opens().empty());
  EXPECT_TRUE(device.Volumes().empty());
  EXPECT_EQ(device.Closes(), 0);
}

}  // namespace
}  // namespace dvr
