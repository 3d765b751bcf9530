/*
 * Tests a queue of thread messages and a thread that runs a body on its own queue. Messages posted
 * through MessageThread reach the body in order, and the body decides when to end. StopFor then
 * waits a limited time for that end and tells whether it came. The tests also cover a body that
 * outlives its owner and one that throws.
 */
#include "platform/message_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/trace.h"
#include "tests/support/default_wait.h"

namespace platform {
namespace {

using dvr::test::kDefaultWait;
using std::chrono_literals::operator""ms;
using std::chrono_literals::operator""s;

// A convention of these tests only: the body's loop ends on this number, so the ordinary messages
// start at 100 to stay clear of it.
constexpr uint32_t kQuit = 1;

bool operator==(const ThreadMessage& left, const ThreadMessage& right) {
  return left.message == right.message && left.wparam == right.wparam && left.lparam == right.lparam;
}

TEST(MessageQueue, TakesInPostingOrder) {
  MessageQueue queue;
  EXPECT_FALSE(queue.TryTake().has_value());
  const std::vector<ThreadMessage> posted = {{10, 1, -1}, {11, 2, -2}, {12, 3, -3}};
  for (const ThreadMessage& message : posted) queue.Post(message);
  EXPECT_EQ(queue.Size(), 3u);

  EXPECT_TRUE(queue.Take() == posted[0]);
  const std::optional<ThreadMessage> second = queue.TryTake();
  ASSERT_TRUE(second.has_value());
  EXPECT_TRUE(*second == posted[1]);
  EXPECT_TRUE(queue.Take() == posted[2]);
  EXPECT_EQ(queue.Size(), 0u);
  EXPECT_FALSE(queue.TryTake().has_value());
}

TEST(MessageQueue, TakeWaitsForAMessageFromAnotherThread) {
  MessageQueue queue;
  // Either thread may get there first: Take finds the message waiting or blocks until it is
  // posted, and both orders must pass.
  std::thread poster([&queue] { queue.Post({42, 7, 9}); });
  EXPECT_TRUE(queue.Take() == (ThreadMessage{42, 7, 9}));
  poster.join();
}

TEST(MessageThread, RunsTheBodyOnItsQueueAndJoinsWhenItEnds) {
  std::promise<std::vector<ThreadMessage>> received;
  auto result = received.get_future();
  MessageThread thread([&received](MessageQueue& queue) {
    std::vector<ThreadMessage> messages;
    for (ThreadMessage message = queue.Take(); message.message != kQuit; message = queue.Take()) {
      messages.push_back(message);
    }
    received.set_value(messages);
  });
  EXPECT_TRUE(thread.Running());
  for (uint32_t number = 100; number < 105; ++number) thread.Post({number, number, -static_cast<intptr_t>(number)});
  thread.Post({kQuit, 0, 0});

  // The body ends by itself once it reaches kQuit, after the five messages queued before it.
  EXPECT_TRUE(thread.StopFor(kDefaultWait));
  EXPECT_FALSE(thread.Running());
  EXPECT_TRUE(thread.StopFor(0ms));  // already joined
  // No waiting is needed, because the body fulfils the promise before it returns and StopFor has
  // already seen it end.
  ASSERT_EQ(result.wait_for(0s), std::future_status::ready);
  const std::vector<ThreadMessage> messages = result.get();
  ASSERT_EQ(messages.size(), 5u);
  for (uint32_t index = 0; index < 5; ++index) {
    EXPECT_TRUE(messages[index] == (ThreadMessage{100 + index, 100 + index, -static_cast<intptr_t>(100 + index)}));
  }
}

// A body stuck past StopFor is detached; after its MessageThread is gone it
// still posts to and takes from its own queue.
TEST(MessageThread, DetachesAStuckBodyThatKeepsItsQueue) {
  // The body captures shared copies, not references to locals, because it may still be running
  // when the test returns, for instance if the wait below times out.
  auto release = std::make_shared<std::promise<void>>();
  auto finished = std::make_shared<std::promise<uint32_t>>();
  std::shared_future<void> released = release->get_future().share();
  std::future<uint32_t> outcome = finished->get_future();
  {
    MessageThread thread([released, finished](MessageQueue& queue) {
      released.wait();
      queue.Post({77, 0, 0});
      const std::optional<ThreadMessage> message = queue.TryTake();
      finished->set_value(message ? message->message : 0);
    });
    // This is bound to time out: the body waits for a release that is given only after the block.
    EXPECT_FALSE(thread.StopFor(20ms));
    EXPECT_TRUE(thread.Running());
  }
  release->set_value();
  ASSERT_EQ(outcome.wait_for(kDefaultWait), std::future_status::ready);
  EXPECT_EQ(outcome.get(), 77u);
}

TEST(MessageThread, ABodyEndingWithAnExceptionEndsOnlyItsThread) {
  std::vector<std::string> traces;
  InstallTraceSink([&traces](std::string_view text) { traces.emplace_back(text); });
  MessageThread thread([](MessageQueue&) { throw std::runtime_error("body failed"); });
  EXPECT_TRUE(thread.StopFor(kDefaultWait));
  // The sink refers to the local traces, so it is removed before that goes away. Stopping the
  // thread first ensures that its trace has been written and that nothing appends while the vector
  // is read.
  InstallTraceSink({});
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_NE(traces[0].find("exception"), std::string::npos);
}

}  // namespace
}  // namespace platform
