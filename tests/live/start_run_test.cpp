// StartRun while the host's image callback is running on an engine thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "streamdesk.h"
#include "tests/live/live_fixture.h"
#include "tests/support/gate.h"

namespace dvr::test {
namespace {

using StartRunTest = LiveTest;

// An image callback that waits at a gate, as one that hands the picture to
// the host's UI thread and waits for it.
struct HeldCallback {
  Gate gate;
  std::atomic<int> calls{0};
};

void WaitAtGate(uintptr_t user, const void*) {
  auto* held = reinterpret_cast<HeldCallback*>(user);
  held->calls.fetch_add(1);
  held->gate.Pass();
}

TEST_F(StartRunTest, ANewCallbackDoesNotWaitForThePictureInProgress) {
  HeldCallback held;
  const uint8_t slot = LoginDevice();
  const DvrFrameCallbackPair waiting{&WaitAtGate, reinterpret_cast<uintptr_t>(&held)};
  StartRun(slot, &waiting, nullptr);
  TestPicture picture;
  engine_.RunOnEngineThread([&] { engine_.DeliverPicture(slot, picture.frame()); });
  ASSERT_TRUE(held.gate.WaitForArrivals(1));

  // The host's UI thread swaps the callback while the first one waits for it.
  FrameSink sink;
  std::atomic<bool> returned{false};
  std::thread ui([&] {
    const DvrFrameCallbackPair pair = sink.pair();
    StartRun(slot, &pair, nullptr);
    returned.store(true);
  });
  EXPECT_TRUE(WaitUntil([&] { return returned.load(); })) << "StartRun waited for the running callback";
  held.gate.Open();
  ui.join();
  engine_.JoinEngineThreads();

  engine_.DeliverPicture(slot, picture.frame());
  EXPECT_EQ(held.calls.load(), 1);
  EXPECT_EQ(sink.Count(), 1);
  EXPECT_EQ(sink.Last().name, "Live1");
}

TEST_F(StartRunTest, APairOfZeroKeepsTheCurrentCallback) {
  FrameSink sink;
  const uint8_t slot = LoginRunning(sink);
  StartRun(slot, nullptr, nullptr);
  TestPicture picture;
  engine_.DeliverPicture(slot, picture.frame());
  EXPECT_EQ(sink.Count(), 1);
}

}  // namespace
}  // namespace dvr::test
