// Connections logged out while engine threads deliver pictures, frames,
// sound and error reports for them: nothing is freed under a callback, and
// after Logout returns the host hears nothing more of the connection.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "streamdesk.h"
#include "tests/live/live_fixture.h"

namespace dvr::test {
namespace {

constexpr int kRounds = 20;
constexpr int64_t kDeliveriesBetweenChecks = 20;
constexpr uint8_t kMarker = 0x5A;

class LogoutRaceTest : public LiveTest {
 protected:
  // Waits until the engine has delivered count more pictures for slot.
  bool WaitForPictures(uint8_t slot, int64_t count) {
    const int64_t target = engine_.Delivered(kDeliverPictures, slot) + count;
    return WaitUntil([&] { return engine_.Delivered(kDeliverPictures, slot) >= target; });
  }
};

TEST_F(LogoutRaceTest, NoPictureReachesTheHostAfterLogout) {
  std::vector<uint8_t> buffer(std::size_t{kDefaultPictureWidth} * kDefaultPictureHeight * 4);
  TestHostEvent event;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    FrameSink sink;
    const uint8_t slot = LoginRunning(sink, {.sound = 1, .sound_on = 1});
    ASSERT_EQ(SetMotionSettingSwitch(slot, 1, buffer.data(), event.handle()), 1);
    engine_.StartFeeding(slot, kDeliverPictures | kDeliverBits | kDeliverAudio, std::chrono::microseconds(0));
    ASSERT_TRUE(WaitForPictures(slot, kDeliveriesBetweenChecks));

    ASSERT_EQ(Logout(slot), 1);
    const int frames_at_logout = sink.Count();
    const int events_at_logout = event.SetCount();
    std::memset(buffer.data(), kMarker, buffer.size());
    ASSERT_TRUE(WaitForPictures(slot, kDeliveriesBetweenChecks));
    engine_.StopFeeding();

    EXPECT_GT(frames_at_logout, 0);
    EXPECT_EQ(sink.Count(), frames_at_logout);
    EXPECT_EQ(event.SetCount(), events_at_logout);
    EXPECT_EQ(buffer.front(), kMarker);
    EXPECT_EQ(buffer.back(), kMarker);
  }
}

TEST_F(LogoutRaceTest, SixteenFedConnectionsComeAndGoWithErrorReports) {
  FrameSink sink;
  for (int i = 0; i < STREAMDESK_SLOT_COUNT; ++i) LoginRunning(sink, {.sound = 1});
  for (uint8_t slot = 1; slot <= STREAMDESK_SLOT_COUNT; ++slot) {
    engine_.StartFeeding(slot, kDeliverPictures | kDeliverBits | kDeliverAudio, std::chrono::microseconds(0));
  }
  std::atomic<bool> stop{false};
  engine_.RunOnEngineThread([&] {
    while (!stop.load()) {
      for (int slot = 1; slot <= STREAMDESK_SLOT_COUNT; ++slot) {
        KMX_GetCallError(slot, slot % 4 == 0 ? -1 : -3, 0, 0);
      }
    }
  });
  // The reporting thread reads stop from this frame: it is stopped and joined
  // on every way out, a failed assertion included.
  struct StopReports {
    std::atomic<bool>& stop;
    TestLiveEngine& engine;
    ~StopReports() {
      stop.store(true);
      engine.JoinEngineThreads();
      engine.StopFeeding();
    }
  } stop_reports{stop, engine_};
  ASSERT_TRUE(WaitForPictures(STREAMDESK_SLOT_COUNT, kDeliveriesBetweenChecks));
  for (int round = 0; round < 3; ++round) {
    for (uint8_t slot = 1; slot <= STREAMDESK_SLOT_COUNT; ++slot) EXPECT_EQ(Logout(slot), 1);
    for (int i = 0; i < STREAMDESK_SLOT_COUNT; ++i) LoginRunning(sink, {.sound = 1});
    ASSERT_TRUE(WaitForPictures(1, kDeliveriesBetweenChecks));
  }
  EXPECT_GT(sink.Count(), 0);
  EXPECT_GT(capturist_.BitsCount(0), 0);
}

// An image callback that logs its own connection out and switches its
// motion copy off: the picture path must not deadlock on its own locks.
struct SelfLogout {
  uint8_t slot = 0;
  int motion_result = -1;
  int logout_result = -1;
  int calls = 0;
};

void LogOutFromCallback(uintptr_t user, const void*) {
  auto* self = reinterpret_cast<SelfLogout*>(user);
  ++self->calls;
  self->motion_result = SetMotionSettingSwitch(self->slot, 0, nullptr, nullptr);
  self->logout_result = Logout(self->slot);
}

TEST_F(LogoutRaceTest, TheImageCallbackMayLogItsOwnConnectionOut) {
  SelfLogout self;
  self.slot = LoginDevice();
  const DvrFrameCallbackPair pair{&LogOutFromCallback, reinterpret_cast<uintptr_t>(&self)};
  StartRun(self.slot, &pair, nullptr);
  std::vector<uint8_t> buffer(std::size_t{kDefaultPictureWidth} * kDefaultPictureHeight * 4, kMarker);
  TestHostEvent event;
  SetMotionSettingSwitch(self.slot, 1, buffer.data(), event.handle());
  TestPicture picture;
  engine_.RunOnEngineThread([&] { engine_.DeliverPicture(self.slot, picture.frame()); });
  engine_.JoinEngineThreads();
  EXPECT_EQ(self.calls, 1);
  EXPECT_EQ(self.motion_result, 1);
  EXPECT_EQ(self.logout_result, 1);
  EXPECT_EQ(GetLoginParams(self.slot), nullptr);
  EXPECT_EQ(event.SetCount(), 0) << "no motion copy after the callback switched it off";
  EXPECT_EQ(buffer.front(), kMarker);
  engine_.DeliverPicture(self.slot, picture.frame());
  EXPECT_EQ(self.calls, 1);
}

}  // namespace
}  // namespace dvr::test
