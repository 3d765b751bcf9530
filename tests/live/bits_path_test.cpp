// Compressed frames through KMX_GetBits: the records for the companion
// library, the first-frame rule, the StreamStatus and what stops a frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "live/bits_path.h"
#include "live/host_messages.h"
#include "streamdesk.h"
#include "tests/live/live_fixture.h"

namespace dvr::test {
namespace {

// One second in the units of clock_.Advance, so two seconds are 2000.
constexpr int64_t kSecond = 1000;

// Cases feed frames to a running slot and then look at what reached capturist_, which stands in
// for the companion library. Last returns the newest record for a slot, and Header and Extra turn
// its raw bytes back into structs.
class BitsPathTest : public LiveTest {
 protected:
  uint8_t Running() { return LoginRunning(sink_); }
  TestCapturistBits Last(uint8_t slot) const { return capturist_.LastBits(slot); }
  // The bytes are copied rather than cast, so the result does not depend on how the stored array
  // is aligned.
  static BitsHeader Header(const TestCapturistBits& bits) {
    BitsHeader header;
    std::memcpy(&header, bits.header, sizeof header);
    return header;
  }
  static BitsExtra Extra(const TestCapturistBits& bits) {
    BitsExtra extra;
    std::memcpy(&extra, bits.extra, sizeof extra);
    return extra;
  }
  FrameSink sink_;
};

TEST_F(BitsPathTest, BuildsTheHeaderAndExtraRecords) {
  const uint8_t slot = Running();
  TestBits bits;
  // The frame's address travels as a long, so this call needs a target where long is as wide as a
  // pointer.
  EXPECT_EQ(KMX_GetBits(slot, reinterpret_cast<long>(&bits.bits()), 0), 0);
  ASSERT_EQ(capturist_.BitsCount(slot), 1);
  const TestCapturistBits handed = Last(slot);
  EXPECT_EQ(handed.slot, slot);
  // The same pointer is expected, so the frame's data is handed on without a copy.
  EXPECT_EQ(handed.data, bits.data().data());

  // The record starts zeroed and memcmp compares all of it, so a field not set here must be zero
  // in the handed record too. Most values echo their field's name, such as 0x3232 in value_32, so
  // two swapped fields would show.
  BitsHeader header{};
  header.value_4 = 0x04040404u;
  header.value_32 = 0x3232;
  header.value_34 = 0x3434;
  header.value_128 = 0x12812812u;
  header.byte_11 = 11;
  header.byte_10 = 10;
  header.kind = kDefaultBitsKind;
  header.byte_12 = 12;
  header.value_132 = 0x13213213u;
  EXPECT_EQ(std::memcmp(handed.header, &header, sizeof header), 0);

  BitsExtra extra{};
  extra.value_86 = 0x86868686u;
  extra.byte_30 = 30;
  extra.byte_20 = 20;
  extra.byte_16 = 16;
  extra.frame_time = SampleTime();
  std::memcpy(extra.value_96, bits.bits().value_96, sizeof extra.value_96);
  EXPECT_EQ(std::memcmp(handed.extra, &extra, sizeof extra), 0);
  EXPECT_EQ(Connection(slot)->first_frame.load(), 0);
}

TEST_F(BitsPathTest, KindsWithoutBytesWaitForAnotherKindAndThenCarryItsBytes) {
  const uint8_t slot = Running();
  // No other kind has come yet, so there are no bytes to lend to these frames.
  for (const uint8_t kind : live::kFrameKindsWithoutBytes) {
    TestBits bits;
    bits.SetKind(kind);
    engine_.DeliverBits(slot, bits.bits());
  }
  EXPECT_EQ(capturist_.BitsCount(slot), 0) << "dropped while the first-frame flag is set";
  EXPECT_EQ(Connection(slot)->first_frame.load(), 1);

  TestBits key;
  // These two bytes are remembered for the slot. The frames in the next loop bring 0x77 and 0x66
  // of their own, which must be replaced by 0x20 and 0x16.
  key.bits().byte_20 = 0x20;
  key.bits().byte_16 = 0x16;
  engine_.DeliverBits(slot, key.bits());
  for (const uint8_t kind : live::kFrameKindsWithoutBytes) {
    TestBits bits;
    bits.SetKind(kind);
    bits.bits().byte_20 = 0x77;
    bits.bits().byte_16 = 0x66;
    engine_.DeliverBits(slot, bits.bits());
    const BitsExtra extra = Extra(Last(slot));
    EXPECT_EQ(extra.byte_20, 0x20) << "kind " << int{kind};
    EXPECT_EQ(extra.byte_16, 0x16);
    EXPECT_EQ(Header(Last(slot)).kind, kind);
  }
  TestBits other;
  other.SetKind(2);
  other.bits().byte_20 = 0x21;
  other.bits().byte_16 = 0x17;
  engine_.DeliverBits(slot, other.bits());
  TestBits after;
  after.SetKind(6);
  engine_.DeliverBits(slot, after.bits());
  EXPECT_EQ(Extra(Last(slot)).byte_20, 0x21) << "the last frame of another kind";
  EXPECT_EQ(Extra(Last(slot)).byte_16, 0x17);
  // One key frame, three kinds without bytes, then other and after: 1 + 3 + 1 + 1 = 6. The frames
  // dropped at the start are not in the count.
  EXPECT_EQ(capturist_.BitsCount(slot), 6);

  // A new run also forgets the remembered byte, so the frame that was accepted a moment ago is now
  // dropped and the count stays at 6.
  StartRun(slot, nullptr, nullptr);
  EXPECT_EQ(Connection(slot)->remembered_byte_20.load(), 0);
  engine_.DeliverBits(slot, after.bits());
  EXPECT_EQ(capturist_.BitsCount(slot), 6) << "StartRun sets the first-frame flag again";
}

TEST_F(BitsPathTest, AFrameWithoutTimeStartsTheTimeSync) {
  const uint8_t slot = Running();
  TestBits bits;
  bits.ClearTime();
  engine_.DeliverBits(slot, bits.bits());
  // The flag is set although the engine refuses the request, so it marks a sync that was started,
  // not one that succeeded.
  EXPECT_EQ(Connection(slot)->time_sync_done.load(), 1);
  EXPECT_EQ(Extra(Last(slot)).frame_time.wYear, 0) << "no time passed on";
  EXPECT_EQ(capturist_.BitsCount(slot), 1) << "the frame goes on";
  // The sync asks for the network settings; the engine refuses, so it ends there.
  ASSERT_EQ(engine_.Count(EngineOperation::kHttpGet), 1);
  EXPECT_NE(engine_.LastCall(EngineOperation::kHttpGet)->url.find("category=Network.*"), std::string::npos);
}

TEST_F(BitsPathTest, FillsTheStreamStatusAndPostsItEveryTwoSeconds) {
  const uint8_t slot = Running();
  TestBits bits;
  bits.SetText("720p");
  bits.SetKind(3);  // dropped by the first-frame rule, but the status is kept
  engine_.DeliverBits(slot, bits.bits());
  StreamStatus expected{};
  std::strcpy(expected.name, "Live1");
  expected.byte_8 = 8;
  expected.byte_10 = 10;
  expected.byte_30 = 30;
  std::strcpy(expected.text, "720p");
  EXPECT_EQ(std::memcmp(&Connection(slot)->stream_status, &expected, sizeof expected), 0);
  // Two seconds have not passed yet, so the status is filled in but not posted.
  EXPECT_EQ(window_.Count(live::kMessageStatus), 0);

  // Of the two frames delivered at this new time only the first posts, as the second finds the
  // interval just restarted.
  clock_.Advance(2 * kSecond);
  bits.SetText("");
  engine_.DeliverBits(slot, bits.bits());
  engine_.DeliverBits(slot, bits.bits());
  const std::vector<PostedMessage> posts = window_.Messages(live::kMessageStatus, live::kStatusStream);
  ASSERT_EQ(posts.size(), 1u);
  // The message carries the address of the connection's own record, not a copy, so a receiver sees
  // whatever the record holds when it reads it.
  EXPECT_EQ(posts[0].lparam, reinterpret_cast<intptr_t>(&Connection(slot)->stream_status));
  // The whole field is compared, not just a string, so no byte of the earlier 720p may remain
  // behind a terminator.
  const char zeros[LIVE_BITS_TEXT_FIELD] = {};
  EXPECT_EQ(std::memcmp(Connection(slot)->stream_status.text, zeros, sizeof zeros), 0);

  // Five seconds would be enough for another post; with the message channel at 0 the count stays
  // at 1.
  SetMsgChannel(0);
  clock_.Advance(5 * kSecond);
  engine_.DeliverBits(slot, bits.bits());
  EXPECT_EQ(window_.Count(live::kMessageStatus, live::kStatusStream), 1);
}

TEST_F(BitsPathTest, FramesAreIgnoredWhenNotRunningInTestModeOrWithoutData) {
  // This connection is logged in but was never started.
  const uint8_t idle = LoginDevice();
  TestBits bits;
  engine_.DeliverBits(idle, bits.bits());
  EXPECT_EQ(KMX_GetBits(idle, 0, 0), 0);

  const uint8_t slot = Running();
  TestBits empty;
  empty.ClearData();
  engine_.DeliverBits(slot, empty.bits());
  SetTestMode(1);
  engine_.DeliverBits(slot, bits.bits());
  EXPECT_EQ(capturist_.BitsCount(0), 0);
  EXPECT_EQ(Connection(slot)->stream_status.name[0], '\0') << "not even the status";
  // The very same frame is taken once test mode is off, which shows that the mode alone held it
  // back.
  SetTestMode(0);
  engine_.DeliverBits(slot, bits.bits());
  EXPECT_EQ(capturist_.BitsCount(slot), 1);
}

}  // namespace
}  // namespace dvr::test
