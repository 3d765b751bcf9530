// The handover from the libraries' threads to the viewer's window thread,
// without Qt: the newest picture of a connection in its mailbox (never
// queued, never torn), and the host window's queue of posted messages.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "reference/viewer/live_feed.h"
#include "reference/viewer/picture_mailbox.h"
#include "reference/viewer/posted_messages.h"

namespace dvr::viewer {
namespace {

constexpr int kWidth = 8;
constexpr int kHeight = 4;

// A frame whose every pixel byte and whose first overlay line carry number.
struct NumberedFrame {
  explicit NumberedFrame(int number) : pixels(kWidth * kHeight * 4, static_cast<uint8_t>(number)) {
    record.pixels = pixels.data();
    record.width = kWidth;
    record.height = kHeight;
    std::snprintf(record.overlay_text_1, sizeof record.overlay_text_1, "%d", number);
  }
  std::vector<uint8_t> pixels;
  FrameRecord record{};
};

// The number a picture carries; fails the test when its pixels and text
// disagree (a picture torn between two writes).
int NumberOf(const host::Picture& picture) {
  const int number = std::stoi(picture.texts.overlay_1);
  EXPECT_EQ(picture.width, kWidth);
  EXPECT_EQ(picture.height, kHeight);
  for (const uint8_t byte : picture.pixels) {
    if (byte != static_cast<uint8_t>(number)) {
      ADD_FAILURE() << "picture " << number << " holds a byte of another picture";
      break;
    }
  }
  return number;
}

// The window thread's side of the wakes: counts them and lets the reader
// wait for one it has not handled yet.
class Wakes {
 public:
  std::function<void()> Callback() {
    return [this] {
      {
        std::lock_guard lock(mutex_);
        ++count_;
      }
      woken_.notify_one();
    };
  }
  // Waits for a wake not handled yet, or for stop() to hold.
  template <typename Stop>
  void Wait(Stop stop) {
    std::unique_lock lock(mutex_);
    woken_.wait(lock, [&] { return count_ > handled_ || stop(); });
    handled_ = count_;
  }
  void Notify() { woken_.notify_one(); }
  int count() {
    std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  int count_ = 0;
  int handled_ = 0;
};

TEST(PictureMailbox, KeepsOnlyTheNewestPictureAndWakesOncePerTake) {
  int wakes = 0;
  PictureMailbox mailbox([&] { ++wakes; });
  EXPECT_EQ(mailbox.Take(), nullptr);
  for (int number = 1; number <= 3; ++number) mailbox.Put(NumberedFrame(number).record);
  EXPECT_EQ(wakes, 1);
  const host::Picture* picture = mailbox.Take();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(NumberOf(*picture), 3);
  EXPECT_EQ(mailbox.Take(), nullptr);
  EXPECT_EQ(mailbox.dropped(), 2);
  mailbox.Put(NumberedFrame(4).record);
  EXPECT_EQ(wakes, 2);
  ASSERT_NE((picture = mailbox.Take()), nullptr);
  EXPECT_EQ(NumberOf(*picture), 4);
}

TEST(PictureMailbox, RefusesARecordWithoutAPicture) {
  PictureMailbox mailbox(nullptr);
  FrameRecord empty{};
  mailbox.Put(empty);
  EXPECT_EQ(mailbox.Take(), nullptr);
  EXPECT_EQ(mailbox.published(), 0);
}

// Writers on their own threads against a reader that takes as a window
// thread does: every picture taken is whole, newer than the one before, and
// the last one written is the last one taken.
TEST(PictureMailbox, HandsOverWholePicturesInOrderAcrossThreads) {
  constexpr int kPictures = 20000;
  Wakes wakes;
  PictureMailbox mailbox(wakes.Callback());
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int number = 1; number <= kPictures; ++number) mailbox.Put(NumberedFrame(number % 250 + 1).record);
    done.store(true);
    wakes.Notify();
  });
  int taken = 0;
  int last = 0;
  for (;;) {
    wakes.Wait([&] { return done.load(); });
    const bool finished = done.load();
    if (const host::Picture* picture = mailbox.Take()) {
      last = NumberOf(*picture);
      ++taken;
    }
    if (finished && mailbox.Take() == nullptr) break;
  }
  writer.join();
  EXPECT_EQ(last, kPictures % 250 + 1);
  EXPECT_GE(taken, 1);
  EXPECT_EQ(mailbox.published(), kPictures);
  EXPECT_EQ(mailbox.published() - mailbox.dropped(), taken);
  EXPECT_LE(wakes.count(), taken + 1);
}

// Two engine threads delivering to one mailbox at once: the one that finds
// the other copying drops its picture instead of waiting; nothing is torn.
TEST(PictureMailbox, TwoWritersAtOnceNeverTearAPicture) {
  constexpr int kPicturesEach = 5000;
  PictureMailbox mailbox(nullptr);
  std::atomic<int> running{2};
  std::vector<std::thread> writers;
  for (int first : {1, 101}) {
    writers.emplace_back([&, first] {
      for (int index = 0; index < kPicturesEach; ++index) mailbox.Put(NumberedFrame(first + index % 100).record);
      running.fetch_sub(1);
    });
  }
  int taken = 0;
  while (running.load() > 0) {
    if (const host::Picture* picture = mailbox.Take()) {
      NumberOf(*picture);
      ++taken;
    }
  }
  for (std::thread& writer : writers) writer.join();
  if (mailbox.Take() != nullptr) ++taken;
  EXPECT_GE(taken, 1);
  EXPECT_LE(mailbox.published(), 2 * kPicturesEach);
}

TEST(LiveFeed, CountsEachPictureInTheMonitorAndLeavesItInTheMailbox) {
  host::ConnectionMonitor monitor(3, "127.0.0.1:80");
  LiveFeed feed(monitor, nullptr);
  const DvrFrameCallbackPair pair = feed.CallbackPair();
  for (int number = 1; number <= 5; ++number) {
    const NumberedFrame frame(number);
    pair.function(pair.user, &frame.record);
  }
  EXPECT_EQ(monitor.pictures(), 5);
  EXPECT_EQ(monitor.LastTexts().overlay_1, "5");
  const host::Picture* picture = feed.mailbox().Take();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(NumberOf(*picture), 5);
}

// The window takes a connection's picture once for every tile that shows
// it: the newest stays until a newer one is taken.
TEST(LiveFeed, TheNewestPictureTakenStaysForEveryTileUntilANewerOne) {
  host::ConnectionMonitor monitor(3, "127.0.0.1:80");
  LiveFeed feed(monitor, nullptr);
  EXPECT_FALSE(feed.TakeNewest());
  EXPECT_EQ(feed.newest(), nullptr);
  const DvrFrameCallbackPair pair = feed.CallbackPair();
  for (const int number : {1, 2}) {
    const NumberedFrame frame(number);
    pair.function(pair.user, &frame.record);
  }
  ASSERT_TRUE(feed.TakeNewest());
  const host::Picture* newest = feed.newest();
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(NumberOf(*newest), 2);
  EXPECT_EQ(feed.full_width, kWidth);
  EXPECT_EQ(feed.full_height, kHeight);
  EXPECT_FALSE(feed.TakeNewest());  // nothing newer: the same picture stays
  EXPECT_EQ(feed.newest(), newest);
  EXPECT_EQ(NumberOf(*feed.newest()), 2);
  const NumberedFrame third(3);
  pair.function(pair.user, &third.record);
  ASSERT_TRUE(feed.TakeNewest());
  EXPECT_EQ(NumberOf(*feed.newest()), 3);
}

// Messages posted from several threads reach the window thread complete, in
// each thread's order, with one wake per batch taken.
TEST(PostedMessages, DeliversEveryMessageInOrderWithOneWakePerBatch) {
  constexpr int kThreads = 4;
  constexpr int kMessages = 2000;
  Wakes wakes;
  PostedMessages messages(wakes.Callback());
  std::vector<std::thread> posters;
  for (int thread = 0; thread < kThreads; ++thread) {
    posters.emplace_back([&, thread] {
      HostWindow* window = messages.window();
      for (int index = 0; index < kMessages; ++index) window->post(window, 2024, static_cast<uintptr_t>(thread), index);
    });
  }
  std::vector<intptr_t> next(kThreads, 0);
  int received = 0;
  int batches = 0;
  while (received < kThreads * kMessages) {
    wakes.Wait([] { return false; });
    const std::vector<PostedMessage> batch = messages.TakeAll();
    if (!batch.empty()) ++batches;
    for (const PostedMessage& message : batch) {
      ASSERT_EQ(message.message, 2024u);
      ASSERT_LT(message.wparam, static_cast<uintptr_t>(kThreads));
      EXPECT_EQ(message.lparam, next[message.wparam]++);
      ++received;
    }
  }
  for (std::thread& poster : posters) poster.join();
  EXPECT_TRUE(messages.TakeAll().empty());
  EXPECT_EQ(wakes.count(), batches);
}

}  // namespace
}  // namespace dvr::viewer
