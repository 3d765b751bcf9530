// The relogin worker: its timetable on the virtual clock, pass by pass, and
// what a successful relogin does.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "keepbook.h"
#include "live/engine_calls.h"
#include "live/host_messages.h"
#include "live/relogin_pass.h"
#include "streamdesk.h"
#include "tests/live/live_fixture.h"
#include "tests/support/gate.h"

namespace dvr::test {
namespace {

using dvr::test::PrintTo;

constexpr int64_t kSecond = 1000;

class ReloginTest : public LiveTest {
 protected:
  // Logs devices in, makes their relogins fail (each attempt taking
  // attempt_ms of virtual time), lets the worker run sleeps sleeps after
  // breaking them all, and returns the first slot once the worker is held
  // in its next sleep. The first attempt waits until every break has been
  // reported, so the requests queue in slot order.
  uint8_t BreakAndRun(int sleeps, int64_t attempt_ms = 0, int devices = 1) {
    std::vector<uint8_t> slots;
    for (int i = 0; i < devices; ++i) slots.push_back(LoginRunning(sink_));
    engine_.SetResult(EngineOperation::kConnect, 0);
    engine_.SetConnectHook([this, attempt_ms](int32_t, ConnectBlock& block, int32_t&) {
      if (block.relogin_marker != 1) return;
      if (!first_attempt_made_.exchange(true)) first_attempt_.Pass();
      if (attempt_ms > 0) clock_.Advance(attempt_ms);
    });
    start_ms_ = clock_.NowMilliseconds();
    clock_.HoldSleepsFrom(clock_.SleepCount() + sleeps);
    for (uint8_t slot : slots) engine_.ReportError(slot, -1);
    first_attempt_.Open();
    EXPECT_TRUE(clock_.WaitForHeldSleeper());
    return slots.front();
  }

  // Virtual milliseconds after the break of every relogin attempt for slot.
  std::vector<int64_t> Attempts(uint8_t slot) const {
    std::vector<int64_t> times;
    for (const EngineCall& call : engine_.Calls(EngineOperation::kConnect, slot)) {
      if (call.block != nullptr && call.block->relogin_marker == 1) times.push_back(call.milliseconds - start_ms_);
    }
    return times;
  }

  std::vector<int64_t> SleepAmounts() const {
    std::vector<int64_t> amounts;
    for (const VirtualClock::Sleep& sleep : clock_.Sleeps()) amounts.push_back(sleep.milliseconds);
    return amounts;
  }

  FrameSink sink_;
  int64_t start_ms_ = 0;
  Gate first_attempt_;
  std::atomic<bool> first_attempt_made_{false};
};

TEST_F(ReloginTest, FirstPassAttemptsAtOnceThenFastRetryWaits) {
  const uint8_t slot = BreakAndRun(2);
  EXPECT_EQ(Attempts(slot), (std::vector<int64_t>{0}));
  EXPECT_EQ(SleepAmounts(), (std::vector<int64_t>{1000, 3000, 1000})) << "the third is held";
  const auto connection = Connection(slot);
  EXPECT_EQ(connection->fast_retry.load(), 1);
  EXPECT_EQ(connection->relogin_passes.load(), 2);
  EXPECT_EQ(connection->slow_retry.load(), 0);
  EXPECT_EQ(TraceCount("CH 1 Relogin three times failed\n"), 0);
}

TEST_F(ReloginTest, ThirdPassSwitchesToSlowRetryAndThenEverySixtySeconds) {
  // After the first pass (one sleep) every pass takes 4 s (3 s pacing, 1 s),
  // so pass k starts at 4k - 7 s; the pass at 125 s is the 33rd, and its
  // pacing sleep is sleep number 63 (counting from 0).
  const uint8_t slot = BreakAndRun(63);
  EXPECT_EQ(Attempts(slot), (std::vector<int64_t>{0, 65 * kSecond, 125 * kSecond}));
  EXPECT_EQ(TraceCount("CH 1 Relogin three times failed\n"), 1);
  EXPECT_EQ(TraceCount("CH 1 Relogin interval time 60\n"), 2);
  const std::vector<std::string> traces = Traces();
  ASSERT_EQ(traces.size(), 3u);
  EXPECT_EQ(traces[0], "CH 1 Relogin three times failed\n");
  const auto connection = Connection(slot);
  EXPECT_EQ(connection->slow_retry.load(), 1);
  EXPECT_EQ(connection->fast_retry.load(), 0);
  EXPECT_EQ(connection->relogin_passes.load(), 3) << "passes are not counted in slow retry";
  EXPECT_EQ(State()->pending_relogins.load(), 1);
  EXPECT_EQ(window_.Count(live::kMessageReloginDone), 0);
}

TEST_F(ReloginTest, TwoConnectionsShareThePacingAndRetryAfterSixSeconds) {
  // Passes: A at 0, B at 1, A at 2 (+3 s pacing), B at 6, A at 7.
  BreakAndRun(6, 0, 2);
  EXPECT_EQ(Attempts(1), (std::vector<int64_t>{0, 7 * kSecond}));
  EXPECT_EQ(Attempts(2), (std::vector<int64_t>{1 * kSecond}));
  EXPECT_EQ(SleepAmounts(), (std::vector<int64_t>{1000, 1000, 3000, 1000, 1000, 3000, 1000}));
  EXPECT_EQ(TraceCount("CH 1 Relogin interval time 7\n"), 1);
  EXPECT_EQ(State()->pending_relogins.load(), 2);
}

struct AttemptLength {
  const char* name;
  int64_t milliseconds;
  std::vector<int64_t> attempts;
};

class EightSecondRuleTest : public ReloginTest, public testing::WithParamInterface<AttemptLength> {};

TEST_P(EightSecondRuleTest, ALongFailedAttemptIsFollowedAtOnce) {
  const uint8_t slot = BreakAndRun(2, GetParam().milliseconds);
  EXPECT_EQ(Attempts(slot), GetParam().attempts);
}

INSTANTIATE_TEST_SUITE_P(Length, EightSecondRuleTest,
                         testing::Values(AttemptLength{"Instant", 0, {0}},
                                         AttemptLength{"JustUnderEight", 7999, {0}},
                                         AttemptLength{"Eight", 8000, {0, 9 * kSecond}},
                                         AttemptLength{"Twenty", 20000, {0, 21 * kSecond}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReloginTest, SuccessPostsLogsAndLetsFramesFlowWithTheOldCallback) {
  engine_.SetConnectHook([](int32_t, ConnectBlock& block, int32_t&) { block.picture_option = 6; });
  const uint8_t slot = LoginRunning(sink_, {.address = "10.0.0.5"});
  Switchdisplay(0, 1, slot, 0);  // hidden while broken: the mode waits for the relogin
  engine_.ClearCalls();
  clock_.HoldSleepsFrom(clock_.SleepCount());
  engine_.SetResult(EngineOperation::kConnect, 0);
  engine_.ReportError(slot, -1);
  ASSERT_TRUE(clock_.WaitForHeldSleeper());
  Switchdisplay(1, 0, slot, 0);
  EXPECT_EQ(DisplayModesSent(slot).size(), 0u) << "pending while disconnected";

  engine_.SetResult(EngineOperation::kConnect, 1);
  engine_.SetConnectHook([](int32_t, ConnectBlock& block, int32_t&) { block.connect_option = 3; });
  // The next attempt is in slow retry at 65 s, in pass 18, whose only sleep
  // (after the success) is number 33.
  clock_.HoldSleepsFrom(33);
  ASSERT_TRUE(window_.WaitFor(live::kMessageReloginDone));
  ASSERT_TRUE(clock_.WaitForHeldSleeper());

  const std::vector<PostedMessage> done = window_.Messages(live::kMessageReloginDone);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].wparam, slot);
  EXPECT_EQ(done[0].lparam, reinterpret_cast<intptr_t>(GetLoginParams(slot)));
  const auto attempts = engine_.Calls(EngineOperation::kConnect, slot);
  EXPECT_EQ(attempts.back().milliseconds - attempts[attempts.size() - 2].milliseconds, 65 * kSecond);
  const ConnectBlock& block = *attempts.back().block;
  EXPECT_EQ(block.relogin_marker, 1);
  EXPECT_EQ(block.picture_option, 6) << "the picture option the first connect left";
  EXPECT_STREQ(block.address, "10.0.0.5");
  EXPECT_EQ(GetLoginParams(slot)->connect_option, 3) << "taken back after the connect";
  EXPECT_EQ(engine_.Count(EngineOperation::kStart, slot), 1);

  const auto connection = Connection(slot);
  EXPECT_EQ(connection->logged_in.load(), 1);
  EXPECT_EQ(connection->disconnected.load(), 0);
  EXPECT_EQ(connection->running.load(), 1);
  EXPECT_EQ(connection->slow_retry.load(), 0);
  EXPECT_EQ(connection->relogin_passes.load(), 0);
  EXPECT_EQ(State()->pending_relogins.load(), 0);
  EXPECT_EQ(database_.Count(KEEPBOOK_LOG_LOGIN, "10.0.0.5"), 2);
  EXPECT_EQ(DisplayModesSent(slot), (std::vector<int64_t>{live::kDisplayVideo})) << "StartRun sent it";

  const int before = sink_.Count();
  TestPicture picture;
  engine_.DeliverPicture(slot, picture.frame());
  EXPECT_EQ(sink_.Count(), before + 1);
  EXPECT_EQ(State()->status_slot.load(), slot);
}

TEST_F(ReloginTest, AReloginTakesTheAddressSetWhileDisconnected) {
  const uint8_t slot = BreakAndRun(0);
  LoginParams change = Params("10.7.7.7");
  change.port = 9000;
  ASSERT_EQ(SetLoginParams(slot, &change), 1);
  engine_.SetResult(EngineOperation::kConnect, 1);
  clock_.ReleaseSleeps();
  ASSERT_TRUE(window_.WaitFor(live::kMessageReloginDone));
  const ConnectBlock& block = *engine_.Calls(EngineOperation::kConnect, slot).back().block;
  EXPECT_STREQ(block.address, "10.7.7.7");
  EXPECT_EQ(block.port, 9000);
}

TEST_F(ReloginTest, LogoutDuringAPassWaitsForItAndTheNextRequestEndsQuietly) {
  const uint8_t slot = LoginRunning(sink_);
  Gate gate;
  std::mutex order_mutex;
  std::vector<std::string> order;
  engine_.SetConnectHook([&](int32_t, ConnectBlock& block, int32_t& result) {
    if (block.relogin_marker != 1) return;
    gate.Pass();
    result = 0;
    std::lock_guard lock(order_mutex);
    order.push_back("attempt");
  });
  engine_.ReportError(slot, -1);
  ASSERT_TRUE(gate.WaitForArrivals(1));

  std::thread host([&] {
    EXPECT_EQ(Logout(slot), 1);
    std::lock_guard lock(order_mutex);
    order.push_back("logout");
  });
  const auto state = State();
  while (state->relogin_lock.Waiting() == 0) std::this_thread::yield();
  gate.Open();
  host.join();
  LiveDllClose();  // ends the worker after it has taken every request

  EXPECT_EQ(order, (std::vector<std::string>{"attempt", "logout"}));
  EXPECT_EQ(clock_.SleepCount(), 1) << "the pass slept once; the re-posted request ended at once";
  EXPECT_EQ(engine_.Count(EngineOperation::kConnect, slot), 2) << "login and the one attempt";
  EXPECT_EQ(engine_.Count(EngineOperation::kDisconnect, slot), 0);
  EXPECT_EQ(window_.Count(live::kMessageReloginDone), 0);
  EXPECT_EQ(window_.Count(live::kMessageConnectionBroken), 1);
}

TEST_F(ReloginTest, ANewBreakDuringSlowRetryAttemptsAtOnce) {
  // Held in the pacing sleep of pass 4 (at 9 s), in slow retry.
  const uint8_t slot = BreakAndRun(5);
  ASSERT_EQ(Connection(slot)->slow_retry.load(), 1);
  engine_.ReportError(slot, -1);
  clock_.HoldSleepsFrom(8);
  ASSERT_TRUE(engine_.WaitForCalls(EngineOperation::kConnect, slot, 3));
  ASSERT_TRUE(clock_.WaitForHeldSleeper());
  // Pass 4 ends at 13 s; the new request comes next and attempts at once
  // instead of 60 s after the last attempt.
  EXPECT_EQ(Attempts(slot), (std::vector<int64_t>{0, 13 * kSecond}));
  EXPECT_EQ(Connection(slot)->slow_retry.load(), 0);
  EXPECT_EQ(State()->pending_relogins.load(), 2);
}

}  // namespace
}  // namespace dvr::test
