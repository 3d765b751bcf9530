// The engine's error reports through KMX_GetCallError.
#include <gtest/gtest.h>

#include "keepbook.h"
#include "live/host_messages.h"
#include "streamdesk.h"
#include "tests/live/live_fixture.h"

namespace dvr::test {
namespace {

// Each case gets a slot from BrokenCandidate or a plain login, reports an error code, and then
// checks the connection's flags, the posted messages, the log and the count of pending relogins.
class CallErrorTest : public LiveTest {
 protected:
  // A running connection with some relogin state, behind a parked worker so
  // that nothing but the error report changes it.
  uint8_t BrokenCandidate(bool with_window = true) {
    ParkReloginWorker(with_window);
    // The 5 marks the connect block, so a case can tell whether the login parameters took it over:
    // they hold 5 after code -1 and still 0 after -2.
    engine_.SetConnectHook([](int32_t, ConnectBlock& block, int32_t&) { block.connect_option = 5; });
    const uint8_t slot = LoginRunning(sink_, {.address = "10.0.0.4", .with_window = with_window});
    const auto connection = Connection(slot);
    // The retry fields get values other than zero, so that a reset can be told from a field that
    // was left alone.
    connection->relogin_passes.store(2);
    connection->slow_retry.store(1);
    connection->fast_retry.store(1);
    connection->pending_display_command.store(1);
    // Drops what the logins themselves posted and logged, so the counts of one checked later
    // belong to the error report.
    window_.Clear();
    database_.Reset();
    return slot;
  }

  // The address must be the one BrokenCandidate logs in with. The size check is fatal because the
  // next lines index the list, but it ends only this helper, not the calling case.
  void ExpectBreakReported(uint8_t slot) {
    EXPECT_EQ(database_.Count(KEEPBOOK_LOG_LOGOUT, "10.0.0.4"), 1);
    const std::vector<PostedMessage> broken = window_.Messages(live::kMessageConnectionBroken);
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_EQ(broken[0].wparam, slot);
    // The message hands over a pointer to the slot's login parameters, so a receiver can tell
    // which device was lost.
    EXPECT_EQ(broken[0].lparam, reinterpret_cast<intptr_t>(GetLoginParams(slot)));
    EXPECT_EQ(State()->pending_relogins.load(), 2) << "the parked request and this one";
  }

  FrameSink sink_;
};

TEST_F(CallErrorTest, CodeMinusOneStopsFramesAndStartsTheRetriesAnew) {
  const uint8_t slot = BrokenCandidate();
  EXPECT_EQ(KMX_GetCallError(slot, -1, 7, 8), 0);
  const auto connection = Connection(slot);
  EXPECT_EQ(connection->logged_in.load(), 0);
  EXPECT_EQ(connection->running.load(), 0);
  EXPECT_EQ(connection->disconnected.load(), 1);
  EXPECT_EQ(connection->pending_display_command.load(), 0);
  EXPECT_EQ(connection->relogin_passes.load(), 0);
  EXPECT_EQ(connection->slow_retry.load(), 0);
  EXPECT_EQ(connection->fast_retry.load(), 0);
  EXPECT_EQ(GetLoginParams(slot)->connect_option, 5);
  ExpectBreakReported(slot);

  // Logging out also cleared running, and a picture delivered in that state must not reach the
  // sink.
  TestPicture picture;
  engine_.DeliverPicture(slot, picture.frame());
  EXPECT_EQ(sink_.Count(), 0) << "no frames while not running";
}

TEST_F(CallErrorTest, CodeMinusTwoKeepsFramesAndTheRetryState) {
  const uint8_t slot = BrokenCandidate();
  EXPECT_EQ(KMX_GetCallError(slot, -2, 0, 0), 0);
  const auto connection = Connection(slot);
  EXPECT_EQ(connection->logged_in.load(), 0);
  // This is the main difference from code -1: running stays set, and with it the retry counters
  // set up by BrokenCandidate survive.
  EXPECT_EQ(connection->running.load(), 1);
  EXPECT_EQ(connection->disconnected.load(), 1);
  EXPECT_EQ(connection->pending_display_command.load(), 0);
  EXPECT_EQ(connection->relogin_passes.load(), 2);
  EXPECT_EQ(connection->slow_retry.load(), 1);
  EXPECT_EQ(connection->fast_retry.load(), 1);
  EXPECT_EQ(GetLoginParams(slot)->connect_option, 0);
  ExpectBreakReported(slot);

  // The same slot passes a picture on but refuses a compressed frame, so the two paths do not
  // depend on the same flags. A change to either must keep this difference.
  TestPicture picture;
  engine_.DeliverPicture(slot, picture.frame());
  EXPECT_EQ(sink_.Count(), 1) << "pictures still reach the host";
  TestBits bits;
  engine_.DeliverBits(slot, bits.bits());
  EXPECT_EQ(capturist_.BitsCount(slot), 0) << "frames of a disconnected connection are not taken";
}

TEST_F(CallErrorTest, ABreakWithoutWindowChangesStateAndPostsNothing) {
  // Without a window there is nowhere to post, yet the break and the stall must still be recorded.
  // Only the -1 writes a logout entry, hence one entry after three reports.
  const uint8_t slot = BrokenCandidate(false);
  KMX_GetCallError(slot, -1, 0, 0);
  KMX_GetCallError(slot, -3, 0, 0);
  KMX_GetCallError(slot, -4, 0, 0);
  EXPECT_EQ(Connection(slot)->disconnected.load(), 1);
  EXPECT_EQ(Connection(slot)->stall_reported.load(), 1);
  EXPECT_EQ(database_.Count(KEEPBOOK_LOG_LOGOUT), 1);
  EXPECT_EQ(window_.Messages().size(), 0u);
}

TEST_F(CallErrorTest, AStallIsReportedOnceUntilTheNextPicture) {
  const uint8_t slot = LoginRunning(sink_);
  // The first report posts and sets a flag, and the second finds the flag set and posts nothing.
  KMX_GetCallError(slot, -3, 0, 0);
  KMX_GetCallError(slot, -3, 0, 0);
  EXPECT_EQ(window_.Count(live::kMessageStall), 1);
  ASSERT_EQ(window_.Messages(live::kMessageStall)[0].wparam, slot);
  EXPECT_EQ(window_.Messages(live::kMessageStall)[0].lparam, 0);

  TestPicture picture;
  picture.SetSize(0, 0);  // even a picture that goes nowhere clears the flag
  engine_.DeliverPicture(slot, picture.frame());
  KMX_GetCallError(slot, -3, 0, 0);
  EXPECT_EQ(window_.Count(live::kMessageStall), 2);

  // Code -4 is not held back by the flag, so both calls post. Together with the two -3 messages
  // that makes four, and the -4 ones are at indexes 2 and 3. They differ from a -3 by an lparam of
  // 1 instead of 0.
  KMX_GetCallError(slot, -4, 0, 0);
  KMX_GetCallError(slot, -4, 0, 0);
  const std::vector<PostedMessage> stalls = window_.Messages(live::kMessageStall);
  ASSERT_EQ(stalls.size(), 4u);
  EXPECT_EQ(stalls[2].lparam, 1);
  EXPECT_EQ(stalls[3].lparam, 1);
  EXPECT_EQ(Connection(slot)->logged_in.load(), 1) << "a stall is no break";
  EXPECT_EQ(database_.Count(KEEPBOOK_LOG_LOGOUT), 0);
}

TEST_F(CallErrorTest, OtherCodesAndEmptySlotsDoNothing) {
  const uint8_t slot = LoginRunning(sink_);
  window_.Clear();
  database_.Reset();
  for (const int code : {0, 1, -5, -100, 2024}) EXPECT_EQ(KMX_GetCallError(slot, code, 0, 0), 0);
  // Numbers below, inside and above the slot range are mixed here, since the engine passes a plain
  // int and each must be turned away before it is used to find a connection.
  for (const int empty : {0, 2, 16, 17, -1, 1000}) {
    for (const int code : {-1, -2, -3, -4}) EXPECT_EQ(KMX_GetCallError(empty, code, 0, 0), 0);
  }
  EXPECT_EQ(window_.Messages().size(), 0u);
  EXPECT_EQ(database_.Count(0), 0);
  EXPECT_EQ(Connection(slot)->logged_in.load(), 1);
  EXPECT_EQ(Connection(slot)->running.load(), 1);
  EXPECT_EQ(State()->pending_relogins.load(), 0);
  EXPECT_EQ(clock_.SleepCount(), 0) << "no relogin pass ran";
}

TEST_F(CallErrorTest, AReportDuringTheFirstLoginFindsNoConnectionYet) {
  // The hook runs inside the engine's connect call, before the login has stored a connection. The
  // report therefore finds nothing to mark, and the login goes on to succeed with no break posted
  // and no relogin queued.
  engine_.SetConnectHook([this](int32_t slot, ConnectBlock&, int32_t&) { engine_.ReportError(slot, -1); });
  const uint8_t slot = LoginDevice();
  EXPECT_EQ(Connection(slot)->logged_in.load(), 1);
  EXPECT_EQ(Connection(slot)->disconnected.load(), 0);
  EXPECT_EQ(window_.Count(live::kMessageConnectionBroken), 0);
  EXPECT_EQ(State()->pending_relogins.load(), 0);
}

}  // namespace
}  // namespace dvr::test
