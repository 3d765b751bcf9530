// The engine against a device on loopback that speaks its protocol:
// Connect learns the device, Start streams, pictures arrive as BGRA with the
// device clock, compressed frames and sound as received, and every way a
// stream can end is reported once as a break.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/reference/live_engine/engine_fixture.h"
#include "tests/reference/live_engine/scripted_device.h"
#include "tests/reference/live_engine/test_pictures.h"

namespace dvr::test {
namespace {

using std::chrono::milliseconds;
constexpr milliseconds kWait{5000};
constexpr int kBreakCode = -1;

class DeviceStreamTest : public EngineTest {
 protected:
  void SetUp() override { MakeEngine(QuickSettings()); }

  // Connects slot 1 to the device and starts it; the block as the engine left it.
  ConnectBlock ConnectAndStart(const ScriptedDevice& device) {
    ConnectBlock block = DeviceBlock(device.port());
    EXPECT_EQ(Connect(1, &block), 1);
    EXPECT_EQ(Start(1), 1);
    return block;
  }
};

TEST_F(DeviceStreamTest, ConnectLearnsTypeAndChannelsAndStartStreamsBgraPictures) {
  ScriptedDevice device({.device_type = 31, .channels = 4, .width = 704, .height = 576});
  const ConnectBlock block = ConnectAndStart(device);
  EXPECT_EQ(block.device_type, 31);
  EXPECT_EQ(block.channel_count, 4);
  EXPECT_EQ(block.sound_flag, 1) << "the device's own protocol carries sound";

  ASSERT_TRUE(recorder().WaitForPictures(3, kWait));
  EXPECT_EQ(device.RequestCount("/kmx/video?channel=0"), 1) << "a recorder streams its display output";
  const RecordedPicture picture = recorder().Pictures().front();
  EXPECT_EQ(picture.slot, 1);
  EXPECT_EQ(picture.width, 704);
  EXPECT_EQ(picture.height, 576);
  EXPECT_EQ(picture.field_height_flag, 1) << "576 lines are two 288-line fields";
  EXPECT_NE(picture.thread, std::this_thread::get_id());
  // The device drew (blue 0x20, green 0x80, red 0xE0); JPEG keeps it within a few steps.
  ASSERT_EQ(picture.first_row.size(), 704u * 4);
  EXPECT_NEAR(picture.first_row[0], 0x20, 6);
  EXPECT_NEAR(picture.first_row[1], 0x80, 6);
  EXPECT_NEAR(picture.first_row[2], 0xE0, 6);
  EXPECT_EQ(picture.first_row[3], 0xFF);
  ASSERT_TRUE(picture.time_flag);
  EXPECT_EQ(picture.picture_time.wYear, 2026);
  EXPECT_EQ(picture.picture_time.wMonth, 12);
  EXPECT_EQ(picture.picture_time.wDay, 18);
  EXPECT_EQ(picture.picture_time.wDayOfWeek, 5) << "18 December 2026 is a Friday";
  EXPECT_EQ(picture.picture_time.wHour, 10);
  EXPECT_EQ(picture.picture_time.wMilliseconds, 456);
  EXPECT_EQ(picture.channel_number, 0);
}

TEST_F(DeviceStreamTest, CompressedFramesAreTheJpegsAsReceived) {
  ScriptedDevice device({});
  ConnectAndStart(device);
  ASSERT_TRUE(recorder().WaitUntil([](const EntryPointRecorder& r) { return r.Bits().size() >= 3; }, kWait));
  std::vector<RecordedBits> pictures;
  for (const RecordedBits& bits : recorder().Bits()) {
    if (bits.kind != 3) pictures.push_back(bits);
  }
  ASSERT_GE(pictures.size(), 2u);
  const RecordedBits& first = pictures.front();
  EXPECT_EQ(first.kind, 1) << "every JPEG decodes on its own";
  EXPECT_EQ(first.coding, 1);
  EXPECT_EQ(first.channel, 1) << "a camera streams channel 1";
  EXPECT_EQ(first.width, 352);
  EXPECT_EQ(first.height, 288);
  ASSERT_GE(first.data.size(), 4u);
  EXPECT_EQ(first.data[0], 0xFF);
  EXPECT_EQ(first.data[1], 0xD8);
  EXPECT_EQ(first.data[first.data.size() - 2], 0xFF);
  EXPECT_EQ(first.data.back(), 0xD9);
  EXPECT_TRUE(first.time_flag);
  EXPECT_LE(first.time_stamp, pictures[1].time_stamp);
}

TEST_F(DeviceStreamTest, SoundArrivesAsPcmAndAsMuLawFramesInModeThreeOnly) {
  ScriptedDevice device({});
  ConnectAndStart(device);
  ASSERT_TRUE(recorder().WaitUntil([](const EntryPointRecorder& r) { return !r.Sounds().empty(); }, kWait))
      << "with sound the engine starts in mode 3";
  const RecordedSound sound = recorder().Sounds().front();
  EXPECT_EQ(sound.length, 2048u) << "1024 samples of 16 bits";
  const std::vector<uint8_t> pcm_mono_8000 = {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0, 0, 0, 0, 0};
  EXPECT_EQ(sound.format, pcm_mono_8000);
  ASSERT_GE(sound.samples.size(), 2u);
  EXPECT_EQ(sound.samples[0], -32124) << "mu-law 0x00";
  EXPECT_EQ(sound.samples[1], 0) << "mu-law 0xFF";
  bool mu_law_frame = false;
  for (const RecordedBits& bits : recorder().Bits()) mu_law_frame = mu_law_frame || (bits.kind == 3 && bits.data.size() == 1024);
  EXPECT_TRUE(mu_law_frame);

  EXPECT_EQ(engine_->ops->SetDisplayMode(engine_, 1, 2), 1);
  EXPECT_EQ(device.RequestCount("/kmx/display?mode=2"), 1);
  const std::size_t sounds = recorder().Sounds().size();
  const int pictures = recorder().PictureCount();
  ASSERT_TRUE(recorder().WaitForPictures(pictures + 5, kWait));
  EXPECT_EQ(recorder().Sounds().size(), sounds) << "mode 2 is video only";

  EXPECT_EQ(engine_->ops->SetDisplayMode(engine_, 1, 0), 1);
  const std::size_t bits_before = recorder().Bits().size();
  const int pictures_before = recorder().PictureCount();
  ASSERT_TRUE(recorder().WaitUntil([&](const EntryPointRecorder& r) { return r.Bits().size() >= bits_before + 5; }, kWait));
  EXPECT_LE(recorder().PictureCount(), pictures_before + 1) << "mode 0 shows nothing; frames still come for recording";
  EXPECT_TRUE(recorder().CallErrors().empty());
}

TEST_F(DeviceStreamTest, SoundThatTheDeviceEndedStartsAgainWithTheNextModeThree) {
  ScriptedDevice device({.sound_ticks = 30});
  ConnectAndStart(device);
  ASSERT_TRUE(recorder().WaitUntil([&](const EntryPointRecorder&) { return device.RequestCount("/kmx/audio") == 1; }, kWait));
  const auto sound_ended = [&] {
    const std::size_t sounds = recorder().Sounds().size();
    std::this_thread::sleep_for(milliseconds(300));
    return recorder().Sounds().size() == sounds;
  };
  ASSERT_TRUE(recorder().WaitUntil([&](const EntryPointRecorder&) { return sound_ended(); }, kWait));
  EXPECT_TRUE(recorder().CallErrors().empty()) << "the end of the sound alone is no break";
  EXPECT_EQ(engine_->ops->SetDisplayMode(engine_, 1, 3), 1);
  const std::size_t sounds = recorder().Sounds().size();
  EXPECT_TRUE(recorder().WaitUntil([&](const EntryPointRecorder& r) { return r.Sounds().size() > sounds; }, kWait));
  EXPECT_EQ(device.RequestCount("/kmx/audio"), 2);
}

TEST_F(DeviceStreamTest, CommandsAreCarriedToTheDevice) {
  ScriptedDevice device({});
  ConnectAndStart(device);
  EXPECT_EQ(engine_->ops->ServerCommand(engine_, 1, 2, 7, 0, 0), 1);
  EXPECT_EQ(device.RequestCount("/kmx/command?code=2&value=7"), 1);
  EXPECT_EQ(engine_->ops->ServerCommand(engine_, 0, 4, 3, 0, 0), 1) << "selecting connections needs no device";
  EXPECT_EQ(engine_->ops->ServerCommand(engine_, 5, 2, 7, 0, 0), 0) << "no connection on slot 5";
}

struct BreakCase {
  const char* name;
  ScriptedDeviceScript script;
};

class StreamBreakTest : public DeviceStreamTest, public testing::WithParamInterface<BreakCase> {};

TEST_P(StreamBreakTest, IsReportedOnceAsABreak) {
  ScriptedDevice device(GetParam().script);
  ConnectAndStart(device);
  ASSERT_TRUE(recorder().WaitForCallErrors(1, kWait));
  // Long enough for a second stall report, were there one.
  std::this_thread::sleep_for(milliseconds(kTestStallTimeMs + 100));
  const std::vector<RecordedCallError> errors = recorder().CallErrors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].slot, 1);
  EXPECT_EQ(errors[0].code, kBreakCode);
  EXPECT_EQ(Disconnect(1), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, StreamBreakTest,
    testing::Values(BreakCase{"EndedByTheDevice", {.pictures = 5, .after = StreamAfterPictures::kClose}},
                    BreakCase{"Stalled", {.pictures = 5, .after = StreamAfterPictures::kSilence}},
                    BreakCase{"BoundaryNeverComes", {.pictures = 3, .after = StreamAfterPictures::kNoBoundary}},
                    BreakCase{"OnlyTruncatedPictures", {.truncate_pictures = true}}),
    [](const testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

TEST_F(DeviceStreamTest, TruncatedPicturesAreNeitherShownNorRecorded) {
  ScriptedDevice device({.truncate_pictures = true});
  ConnectAndStart(device);
  ASSERT_TRUE(recorder().WaitForCallErrors(1, kWait));
  EXPECT_EQ(recorder().PictureCount(), 0);
  for (const RecordedBits& bits : recorder().Bits()) EXPECT_EQ(bits.kind, 3) << "only sound frames";
}

// A valid JPEG above the size limits (16000 x 16000 in 3 MB, 1 GB as BGRA)
// ends the stream as a break before any picture buffer is made.
TEST_F(DeviceStreamTest, APictureAboveTheSizeLimitsIsABreakWithoutItsMemory) {
  constexpr long kAllowanceKiB = 64 * 1024;
  ScriptedDevice device({.picture_interval = milliseconds(200), .jpeg = LargeGreyJpeg(16000, 16000)});
  const long before = PeakResidentKiB();
  ConnectAndStart(device);
  ASSERT_TRUE(recorder().WaitForCallErrors(1, kWait));
  EXPECT_EQ(recorder().CallErrors().front().code, kBreakCode);
  EXPECT_EQ(recorder().PictureCount(), 0);
  EXPECT_LT(PeakResidentKiB() - before, kAllowanceKiB);
}

// A host asks for a connection's pictures at a quarter of their size; the
// compressed frames keep the stream's own size, and a new login starts whole.
TEST_F(DeviceStreamTest, PicturesComeScaledAsTheHostAsks) {
  ScriptedDevice device({.width = 704, .height = 576});
  ConnectAndStart(device);
  ASSERT_TRUE(recorder().WaitForPictures(1, kWait));
  ASSERT_EQ(ReferenceLiveEngineSetPictureScale(engine_, 1, 4), 1);
  const auto quarter = [](const EntryPointRecorder& r) {
    const std::vector<RecordedPicture> pictures = r.Pictures();
    return !pictures.empty() && pictures.back().width == 176 && pictures.back().height == 144;
  };
  ASSERT_TRUE(recorder().WaitUntil(quarter, kWait));
  EXPECT_EQ(recorder().Bits().back().width, 704) << "the frame as received";
  EXPECT_EQ(ReferenceLiveEngineSetPictureScale(engine_, 1, 3), 0);
  EXPECT_EQ(ReferenceLiveEngineSetPictureScale(engine_, 17, 2), 0);
  EXPECT_EQ(ReferenceLiveEngineSetPictureScale(nullptr, 1, 2), 0);

  // The width of the pictures after Connect and Start with the relogin marker.
  const auto width_after_login = [&](uint8_t relogin_marker) {
    ConnectBlock block = DeviceBlock(device.port());
    block.relogin_marker = relogin_marker;
    EXPECT_EQ(Connect(1, &block), 1);
    EXPECT_EQ(Start(1), 1);
    recorder().Reset();
    return recorder().WaitForPictures(2, kWait) ? recorder().Pictures().back().width : 0;
  };
  EXPECT_EQ(width_after_login(1), 176) << "a relogin keeps the scale";
  EXPECT_EQ(width_after_login(0), 704) << "a new login starts whole";
}

TEST_F(DeviceStreamTest, DisconnectEndsTheThreadsAndNoCallbackFollows) {
  ScriptedDevice device({.picture_interval = milliseconds(5)});
  ConnectAndStart(device);
  recorder().SetPictureDelay(milliseconds(30));
  ASSERT_TRUE(recorder().WaitForPictures(2, kWait));
  EXPECT_EQ(Disconnect(1), 1);
  EXPECT_EQ(recorder().CallsInProgress(), 0);
  const int pictures = recorder().PictureCount();
  const std::size_t bits = recorder().Bits().size();
  const std::size_t sounds = recorder().Sounds().size();
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_EQ(recorder().PictureCount(), pictures);
  EXPECT_EQ(recorder().Bits().size(), bits);
  EXPECT_EQ(recorder().Sounds().size(), sounds);
  EXPECT_TRUE(recorder().CallErrors().empty()) << "a disconnect is not a break";
}

TEST_F(DeviceStreamTest, ConnectOnAHeldSlotDropsItsOldStreams) {
  ScriptedDevice device({});
  ConnectAndStart(device);
  ASSERT_TRUE(recorder().WaitForPictures(1, kWait));
  ConnectAndStart(device);  // a relogin without Disconnect
  ASSERT_TRUE(device.EndedVideoStreams() >= 1 ||
              recorder().WaitUntil([&](const EntryPointRecorder&) { return device.EndedVideoStreams() >= 1; }, kWait));
  const int pictures = recorder().PictureCount();
  ASSERT_TRUE(recorder().WaitForPictures(pictures + 3, kWait));
  EXPECT_EQ(device.RequestCount("/kmx/video"), 2);
  EXPECT_TRUE(recorder().CallErrors().empty());
}

TEST_F(DeviceStreamTest, StartFailsWhenTheStreamIsRefusedAndTheSlotCanBeConnectedAgain) {
  ScriptedDevice device({.video_status = 401});
  ConnectBlock block = DeviceBlock(device.port());
  ASSERT_EQ(Connect(1, &block), 1);
  EXPECT_LT(Start(1), 1);
  EXPECT_TRUE(recorder().CallErrors().empty()) << "a stream that never opened is a failed Start, not a break";
  ScriptedDevice working({});
  ConnectAndStart(working);
  EXPECT_TRUE(recorder().WaitForPictures(1, kWait));
}

TEST_F(DeviceStreamTest, ConnectFailsForNoDeviceABadAddressOrABadSlot) {
  ScriptedDevice device({});
  const uint16_t port = device.port();
  device.Stop();
  ConnectBlock block = DeviceBlock(port);
  EXPECT_EQ(Connect(1, &block), -1) << "nobody listens";
  ConnectBlock bad_address = DeviceBlock(port);
  std::strcpy(bad_address.address, "127.0.0.1/kmx?x=");
  EXPECT_EQ(Connect(1, &bad_address), -4);
  EXPECT_EQ(Connect(0, &block), -4);
  EXPECT_EQ(Connect(17, &block), -4);
  EXPECT_EQ(engine_->ops->Connect(engine_, nullptr, &block, 524, 0), -4);
  int32_t slot = 1;
  EXPECT_EQ(engine_->ops->Connect(engine_, &slot, &block, 100, 0), -4) << "a short block";
  EXPECT_EQ(Start(2), -4) << "Start before Connect";
}

}  // namespace
}  // namespace dvr::test
