// Pictures through KMX_GetRawImage: the FrameRecord, what stops a picture,
// the PictureStatus and its pacing, and test mode.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "live/host_messages.h"
#include "streamdesk.h"
#include "tests/live/live_fixture.h"

namespace dvr::test {
namespace {

using dvr::test::PrintTo;

// In milliseconds, the unit of the virtual clock.
constexpr int64_t kSecond = 1000;

using PicturePathTest = LiveTest;

// Calls the engine's callback directly instead of through DeliverPicture, so that its return value
// can be checked as well.
TEST_F(PicturePathTest, HandsEveryFieldOfTheFrameRecordToTheHost) {
  FrameSink sink;
  const uint8_t slot = LoginRunning(sink);
  capturist_.SetRecording(slot, 7);
  GetLoginParams(slot)->title_position = DVR_TITLE_POSITION_LOWER_LEFT;
  TestPicture picture(320, 200);
  LiveFrame& frame = picture.frame();
  // These three have no counterpart in the expected record below. They are set to nonzero values
  // so that the byte comparison would show them if they leaked into it.
  frame.value_12 = 11;
  frame.value_16 = 22;
  frame.value_20 = 33;
  frame.byte_105 = 0x15;
  frame.byte_108 = 0x18;
  frame.byte_112 = 0x12;
  picture.SetFirstText("first text");
  EXPECT_EQ(KMX_GetRawImage(slot, reinterpret_cast<long>(&frame), 0), 0);

  ASSERT_EQ(sink.Count(), 1);
  // Starts as all zeros and is compared as raw memory, so a field added to FrameRecord must be
  // filled in here too once the picture path sets it.
  FrameRecord expected{};
  expected.source = 1;
  // The record carries a pointer, so the comparison checks that it is the address of the
  // connection's own name. The text behind it is checked separately through received.name.
  expected.name = Connection(slot)->name;
  expected.pixels = picture.pixels().data();
  expected.width = 320;
  expected.height = 200;
  expected.one = 1;
  expected.picture_option = 1;
  expected.recording = 7;
  expected.frame_byte_105 = 0x15;
  expected.first_text_flag = 1;
  std::strcpy(expected.first_text, "first text");
  expected.title_position = DVR_TITLE_POSITION_LOWER_LEFT;
  expected.frame_byte_108 = 0x18;
  expected.frame_byte_112 = 0x12;
  const ReceivedFrame received = sink.Last();
  EXPECT_EQ(std::memcmp(&received.record, &expected, sizeof expected), 0) << "every other byte is 0";
  EXPECT_EQ(received.name, "Live1");
  EXPECT_EQ(window_.Count(live::kMessageStatus), 0);
}

TEST_F(PicturePathTest, TheFirstTextIsCopiedOnlyWithItsFlag) {
  FrameSink sink;
  const uint8_t slot = LoginRunning(sink);
  // Set between the two logins, so only the second connection gets option 0 and the first keeps 1.
  // The two pictures then show that the option belongs to the connection and not to the engine as
  // a whole.
  engine_.SetConnectHook([](int32_t, ConnectBlock& block, int32_t&) { block.picture_option = 0; });
  const uint8_t other = LoginRunning(sink);
  TestPicture picture;
  // Written straight into the field, bypassing SetFirstText, so the flag stays 0 and the text must
  // be dropped.
  std::strcpy(picture.frame().first_text, "not flagged");
  engine_.DeliverPicture(slot, picture.frame());
  engine_.DeliverPicture(other, picture.frame());
  ASSERT_EQ(sink.Count(), 2);
  EXPECT_EQ(sink.Frames()[0].record.first_text_flag, 0);
  EXPECT_STREQ(sink.Frames()[0].record.first_text, "");
  EXPECT_EQ(sink.Frames()[0].record.picture_option, 1);
  EXPECT_EQ(sink.Frames()[1].record.picture_option, 0) << "the option the engine left for this connection";
}

struct StoppedPicture {
  const char* name;
  int32_t width;
  int32_t height;
  bool hidden;
  bool running;
};

class StoppedPictureTest : public LiveTest, public testing::WithParamInterface<StoppedPicture> {};

// Everything that could follow a picture is made ready first: motion copy on, a stall reported,
// the status long due. What then fails to happen can only be due to the reason given in the row.
TEST_P(StoppedPictureTest, StoresTheSizeOnlyAndReachesNeitherHostNorStatus) {
  const StoppedPicture& test = GetParam();
  FrameSink sink;
  const uint8_t slot = test.running ? LoginRunning(sink) : LoginDevice();
  if (test.hidden) Switchdisplay(0, 1, slot, 0);
  // Sixteen bytes are enough only because no copy may be made: a 352 x 288 picture would need
  // 405504.
  std::vector<uint8_t> buffer(16, 0xAB);
  TestHostEvent event;
  SetMotionSettingSwitch(slot, 1, buffer.data(), event.handle());
  // Error -3 sets stall_reported. A running connection must clear it on the next picture, even one
  // that goes no further, while a connection that is not running keeps it at 1.
  KMX_GetCallError(slot, -3, 0, 0);
  // Well past the two seconds between status posts, so the pacing cannot be what keeps the window
  // empty.
  clock_.Advance(10 * kSecond);
  // Drops whatever the setup posted, so that the check for no messages covers the picture alone.
  window_.Clear();

  TestPicture picture;
  // Set after construction, so that a width of 0 or -352 is never used to build the picture
  // itself.
  picture.SetSize(test.width, test.height);
  engine_.DeliverPicture(slot, picture.frame());
  const auto connection = Connection(slot);
  // A running connection stores the size as it came, 0 and -352 included. If it is not running,
  // the picture is turned away before that and both stay 0.
  EXPECT_EQ(connection->picture_width.load(), test.running ? test.width : 0);
  EXPECT_EQ(connection->picture_height.load(), test.running ? test.height : 0);
  EXPECT_EQ(connection->stall_reported.load(), test.running ? 0 : 1);
  EXPECT_EQ(sink.Count(), 0);
  EXPECT_EQ(window_.Messages().size(), 0u);
  EXPECT_EQ(event.SetCount(), 0);
  EXPECT_EQ(buffer, std::vector<uint8_t>(16, 0xAB));
  // The size stops at the connection's own two fields: neither the connect block nor the status
  // takes it over.
  ConnectBlock block{};
  GetLoginGetParams(slot, &block);
  EXPECT_EQ(block.picture_width, 0);
  EXPECT_EQ(connection->picture_status.width, 0);
}

INSTANTIATE_TEST_SUITE_P(Pictures, StoppedPictureTest,
                         testing::Values(StoppedPicture{"WidthZero", 0, 288, false, true},
                                         StoppedPicture{"HeightZero", 352, 0, false, true},
                                         StoppedPicture{"NegativeWidth", -352, 288, false, true},
                                         StoppedPicture{"NotDisplayed", 352, 288, true, true},
                                         StoppedPicture{"NotRunning", 352, 288, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PicturePathTest, WritesTheSizeIntoTheConnectBlock) {
  FrameSink sink;
  const uint8_t slot = LoginRunning(sink);
  TestPicture picture(704, 576);
  engine_.DeliverPicture(slot, picture.frame());
  ConnectBlock block{};
  ASSERT_EQ(GetLoginGetParams(slot, &block), 1);
  EXPECT_EQ(block.picture_width, 704);
  EXPECT_EQ(block.picture_height, 576);
}

class PictureStatusTest : public LiveTest {
 protected:
  void Deliver(uint8_t slot) { engine_.DeliverPicture(slot, picture_.frame()); }
  int StatusPosts() const { return window_.Count(live::kMessageStatus, live::kStatusPicture); }

  FrameSink sink_;
  TestPicture picture_;
};

// The interval is inclusive: 1999 ms after StartRun nothing is posted, at 2000 ms the post goes
// out.
TEST_F(PictureStatusTest, IsPostedForTheStatusSlotAtMostEveryTwoSeconds) {
  const uint8_t slot = LoginRunning(sink_);
  Deliver(slot);
  EXPECT_EQ(StatusPosts(), 0) << "StartRun restarted the stopwatch";
  clock_.Advance(2 * kSecond - 1);
  Deliver(slot);
  EXPECT_EQ(StatusPosts(), 0);
  clock_.Advance(1);
  // Two pictures at the same instant give one post, because posting restarts the stopwatch.
  Deliver(slot);
  Deliver(slot);
  ASSERT_EQ(StatusPosts(), 1);
  // The message carries the address of the status inside the connection and not a copy, so the
  // window reads whatever the latest picture left there.
  EXPECT_EQ(window_.Messages(live::kMessageStatus)[0].lparam,
            reinterpret_cast<intptr_t>(&Connection(slot)->picture_status));
  clock_.Advance(2 * kSecond);
  Deliver(slot);
  EXPECT_EQ(StatusPosts(), 2);

  // After five seconds a post would be due, so its absence can only come from the restart.
  clock_.Advance(5 * kSecond);
  StartRun(slot, nullptr, nullptr);
  Deliver(slot);
  EXPECT_EQ(StatusPosts(), 2) << "StartRun restarts the stopwatch";
}

TEST_F(PictureStatusTest, StopsWithSetMsgChannelZeroAndForOtherSlots) {
  const uint8_t other = LoginRunning(sink_);
  const uint8_t slot = LoginRunning(sink_);
  SetMsgChannel(0);
  clock_.Advance(10 * kSecond);
  Deliver(slot);
  Deliver(other);
  EXPECT_EQ(StatusPosts(), 0);
  // The clock is not moved again. The post for slot below therefore also shows that pictures which
  // posted nothing did not use up the ten seconds.
  SetMsgChannel(slot);
  Deliver(other);
  EXPECT_EQ(StatusPosts(), 0) << "only the status slot";
  Deliver(slot);
  EXPECT_EQ(StatusPosts(), 1);
  EXPECT_EQ(sink_.Count(), 4) << "the pictures themselves reach the host";
}

TEST_F(PictureStatusTest, NothingIsPostedWithoutAWindow) {
  const uint8_t slot = LoginRunning(sink_, {.with_window = false});
  clock_.Advance(10 * kSecond);
  Deliver(slot);
  EXPECT_EQ(window_.Messages().size(), 0u);
  EXPECT_EQ(Connection(slot)->picture_status.width, kDefaultPictureWidth) << "the status is kept all the same";
}

// The values differ from each other, so two swapped fields would show, and -12 checks that the
// sign survives. The comparison covers the whole struct, including the bytes after the end of the
// name.
TEST_F(PictureStatusTest, CarriesTheNameAndTheValuesOfTheLastPicture) {
  const uint8_t slot = LoginRunning(sink_);
  LiveFrame& frame = picture_.frame();
  frame.value_12 = -12;
  frame.value_16 = 16;
  frame.value_20 = 20;
  frame.byte_105 = 5;
  frame.byte_108 = 8;
  frame.byte_118 = 18;
  picture_.SetTime(SampleTime());
  Deliver(slot);
  PictureStatus expected{};
  std::strcpy(expected.name, "Live1");
  expected.value_20 = 20;
  expected.value_16 = 16;
  expected.value_12 = -12;
  expected.time_flag = 1;
  expected.picture_time = SampleTime();
  expected.byte_118 = 18;
  expected.width = kDefaultPictureWidth;
  expected.height = kDefaultPictureHeight;
  expected.byte_105 = 5;
  expected.byte_108 = 8;
  EXPECT_EQ(std::memcmp(&Connection(slot)->picture_status, &expected, sizeof expected), 0);
}

TEST_F(PicturePathTest, TestModeHandsATestFrameAndDoesNothingElse) {
  // In test mode the callback receives a TestFrame instead of a FrameRecord, so the sink has to be
  // told how to read its argument.
  FrameSink sink(FrameSink::Records::kTestFrames);
  const uint8_t slot = LoginRunning(sink);
  std::vector<uint8_t> buffer(kDefaultPictureWidth * kDefaultPictureHeight * 4, 0xAB);
  TestHostEvent event;
  ASSERT_EQ(SetMotionSettingSwitch(slot, 1, buffer.data(), event.handle()), 1);
  SetTestMode(1);
  // With the motion copy on and the status overdue, test mode alone can hold both back.
  clock_.Advance(10 * kSecond);
  TestPicture picture(176, 144);
  picture.SetTimeStamp(1234);
  engine_.DeliverPicture(slot, picture.frame());

  ASSERT_EQ(sink.Count(), 1);
  const TestFrame& test_frame = sink.Last().test_frame;
  EXPECT_EQ(test_frame.slot, slot);
  EXPECT_EQ(test_frame.pixels, picture.pixels().data());
  EXPECT_EQ(test_frame.width, 176);
  EXPECT_EQ(test_frame.height, 144);
  EXPECT_EQ(test_frame.time_stamp, 1234);
  EXPECT_EQ(TraceCount("KMX_GetRawImage Func. Time Stamp=1234\n"), 1);
  EXPECT_EQ(window_.Count(live::kMessageStatus), 0);
  EXPECT_EQ(event.SetCount(), 0);
  EXPECT_EQ(buffer[0], 0xAB);
  EXPECT_EQ(Connection(slot)->picture_status.width, 0);
  ConnectBlock block{};
  GetLoginGetParams(slot, &block);
  EXPECT_EQ(block.picture_width, 176) << "the size is still written";

  // The same picture at the same time now brings the motion copy and the status at once. The
  // picture in test mode had not restarted the stopwatch, or the post would have to wait two
  // seconds more.
  SetTestMode(0);
  engine_.DeliverPicture(slot, picture.frame());
  EXPECT_EQ(event.SetCount(), 1);
  EXPECT_EQ(window_.Count(live::kMessageStatus, live::kStatusPicture), 1);
}

}  // namespace
}  // namespace dvr::test
