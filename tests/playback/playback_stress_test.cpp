// Sixteen channels playing, their pictures and the engine's events arriving
// on engine threads, while the host starts, stops, changes files, switches
// displays, runs a download and finally closes the library. Run under the
// thread sanitizer; the checks here are that every callback saw a live
// channel and that nothing reaches the host once the library is closed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/playback/playback_fixture.h"
#include "tests/support/default_wait.h"
#include "tests/support/gate.h"

namespace dvr::test {
namespace {

// The action depends on (round + index) % 5, so 40 rounds give each channel index every action
// eight times.
constexpr int kRounds = 40;
constexpr int kFilesPerChannel = 3;
// Pictures the feeders deliver after the close before the counts are compared.
constexpr int64_t kPicturesAfterClose = 2000;
// Each feeder's pace: about 5000 pictures a second.
constexpr std::chrono::microseconds kFeedPeriod{200};

// The counters are atomic because engine threads raise them while the test thread reads them.
struct CallbackCounts {
  std::atomic<int64_t> frames{0};
  std::atomic<int64_t> reports{0};
  std::atomic<int64_t> wrong_channel{0};
};

// A record without pixels is counted as a wrong channel too, so one counter covers both kinds of
// bad callback.
void CountFrame(uintptr_t user, const void* record) {
  auto* counts = reinterpret_cast<CallbackCounts*>(user);
  if (static_cast<const FrameRecord*>(record)->pixels == nullptr) counts->wrong_channel.fetch_add(1);
  counts->frames.fetch_add(1);
}

// A failed open passes a path instead of a PlayInfo, so the code is tested before the address is
// read as one.
void CountReport(uintptr_t user, int32_t channel, int32_t code, const void* address) {
  auto* counts = reinterpret_cast<CallbackCounts*>(user);
  if (code != REWINDLE_STATUS_OPEN_FAILED && static_cast<const PlayInfo*>(address)->channel != channel) {
    counts->wrong_channel.fetch_add(1);
  }
  counts->reports.fetch_add(1);
}

class PlaybackStressTest : public PlaybackTest {
 protected:
  // The argument is the position in the test's channel table, not the library's channel number.
  // Position 0 gives c0_0.kmx to c0_2.kmx, and the names stay the same when a restart yields
  // another number.
  std::vector<std::string> FileNames(int channel) const {
    std::vector<std::string> names;
    for (int file = 0; file < kFilesPerChannel; ++file) {
      names.push_back("c" + std::to_string(channel) + "_" + std::to_string(file) + ".kmx");
    }
    return names;
  }
};

TEST_F(PlaybackStressTest, SixteenChannelsUnderHostChanges) {
  CallbackCounts counts;
  const DvrFrameCallbackPair frame_pair{&CountFrame, reinterpret_cast<uintptr_t>(&counts)};
  const DvrPlayStatusCallbackPair status_pair{&CountReport, reinterpret_cast<uintptr_t>(&counts)};
  PlaybackSetCallback(&frame_pair);
  PlaybackSetPlayCallback(&status_pair);

  std::vector<int> channels;
  for (int index = 0; index < REWINDLE_FILE_CHANNELS; ++index) channels.push_back(StartChannel(FileNames(index)));
  TestEngineFrame picture;
  for (int channel : channels) engine_.StartFeeding(static_cast<uint8_t>(channel), picture, kFeedPeriod);
  // The download channel is fed before any download exists, so its pictures also arrive while it
  // is free and while it is being started or stopped.
  engine_.StartFeeding(REWINDLE_DOWNLOAD_CHANNEL, picture, kFeedPeriod);
  std::atomic<bool> stop_events{false};
  // Events come from a thread of their own, so they overlap the host calls below. The percentage
  // runs from 0 to 100 and starts over, while the last call cycles through the file channels and
  // event codes 1 to 4.
  std::thread events([&] {
    int round = 0;
    while (!stop_events.load()) {
      const std::string repair = "Status=normal\nRepair.Percent=" + std::to_string(round % 101) + "\n";
      engine_.ReportEvent(REWINDLE_REPAIR_SOURCE, 6, repair.c_str());
      engine_.ReportEvent(REWINDLE_DOWNLOAD_CHANNEL, 5, "Status=normal\nDVR.Percent=12\n");
      engine_.ReportEvent(1 + round % REWINDLE_FILE_CHANNELS, 1 + round % 4);
      ++round;
      std::this_thread::sleep_for(kFeedPeriod);
    }
  });

  DownloadRequest request{};
  for (int round = 0; round < kRounds; ++round) {
    for (int index = 0; index < REWINDLE_FILE_CHANNELS; ++index) {
      const int channel = channels[static_cast<std::size_t>(index)];
      // Neighbouring channels do different things in the same round: in round 0, index 0 plays the
      // next file, index 1 changes file and index 2 restarts. In round 1 the actions move down by
      // one index.
      switch ((round + index) % 5) {
        case 0:
          PlaybackPlayNext(channel, 0, nullptr);
          break;
        case 1: {
          int failed = 0;
          const std::string target = Path(FileNames(index)[static_cast<std::size_t>(round % kFilesPerChannel)]);
          PlaybackChangeFile(channel, target.c_str(), &failed);
          // A failed change is answered with a newly started channel. Its number may differ, so
          // the table entry is replaced.
          if (failed != 0) channels[static_cast<std::size_t>(index)] = StartChannel(FileNames(index));
          break;
        }
        case 2:
          PlaybackStop(channel, 1);
          channels[static_cast<std::size_t>(index)] = StartChannel(FileNames(index));
          break;
        case 3:
          PlaybackSwitchdisplay(0, 0, static_cast<uint8_t>(channel), 1);
          PlaybackFast(channel);
          break;
        default:
          PlaybackSwitchdisplay(1, 0, 0, 0);
          PlaybackPause(channel);
          break;
      }
    }
    // The host's answer to the engine events posted meanwhile; released channels are opened again.
    const std::vector<PostedMessage> posted = window_.Messages(REWINDLE_MSG_PLAYBACK, REWINDLE_PLAYBACK_ENGINE_EVENT);
    window_.Clear();
    // The message holds the channel above bit 16 and the event code in the low 16 bits: 0x00030002
    // means channel 3, code 2.
    for (const PostedMessage& message : posted) {
      PlaybackHandleError(static_cast<uint8_t>(message.lparam >> 16), static_cast<unsigned>(message.lparam & 0xFFFF));
    }
    for (int index = 0; index < REWINDLE_FILE_CHANNELS; ++index) {
      // A reference, so that a reopened channel's number goes back into the table. A null file
      // name marks a channel that was released.
      int& channel = channels[static_cast<std::size_t>(index)];
      if (PlaybackGetFileName(channel) == nullptr) channel = StartChannel(FileNames(index));
    }
    // Downloads start in rounds 0, 8, 16, 24 and 32 and are stopped four rounds later, the last
    // one in round 36.
    if (round % 8 == 0) PlaybackDLStart(nullptr, &request, 1, 0);
    if (round % 8 == 4) PlaybackStop(REWINDLE_DOWNLOAD_CHANNEL, 1);
  }
  // The event thread is still running, so a repair message can arrive even if the Clear calls
  // dropped the earlier ones.
  ASSERT_TRUE(window_.WaitFor(REWINDLE_MSG_REPAIR));
  // Feeders and the event thread keep running through the close on purpose; stopping them first
  // would leave nothing to test.
  PlaybackDllClose();
  started_ = false;

  // Read after the close has returned, when no callback may still be running; any later rise is a
  // failure.
  const int64_t frames = counts.frames.load();
  const int64_t reports = counts.reports.load();
  const int64_t delivered = engine_.Delivered();
  while (engine_.Delivered() < delivered + kPicturesAfterClose) std::this_thread::yield();
  // Stopped only after the wait, so that events as well as pictures kept arriving at the closed
  // library.
  stop_events.store(true);
  events.join();
  engine_.StopFeeding();

  // Without pictures before the close, the equal counts below would prove nothing.
  EXPECT_GT(frames, 0);
  EXPECT_EQ(counts.frames.load(), frames) << "no picture reaches the host after the close";
  EXPECT_EQ(counts.reports.load(), reports);
  EXPECT_EQ(counts.wrong_channel.load(), 0);
}

// A picture whose host callback is held while the host releases the channel.
struct HeldPicture {
  Gate gate;
  std::string title;
};

// The title is read after the gate opens, while the host is already releasing the channel, so a
// record freed too early would show here.
void HoldFrame(uintptr_t user, const void* record) {
  auto* held = reinterpret_cast<HeldPicture*>(user);
  held->gate.Pass();
  held->title = static_cast<const FrameRecord*>(record)->name;  // the channel's own title
}

TEST_F(PlaybackTest, ReleasingAChannelWaitsForItsPictureCallback) {
  HeldPicture held;
  const DvrFrameCallbackPair pair{&HoldFrame, reinterpret_cast<uintptr_t>(&held)};
  PlaybackSetCallback(&pair);
  const int channel = StartChannel({"a.kmx"});
  // Set before the picture is delivered, so the engine thread does not read the title while it is
  // being written.
  std::strcpy(Record(channel)->title, "Held");
  const TestEngineFrame picture;
  // The callback blocks at the gate, so delivery needs another thread; on this one the test would
  // never reach Open.
  engine_.RunOnEngineThread([&] { engine_.DeliverPicture(static_cast<uint8_t>(channel), picture.frame); });
  // Makes sure the callback is inside the library's call before the host thread begins the
  // release.
  ASSERT_TRUE(held.gate.WaitForArrivals(1));

  std::atomic<bool> stopped{false};
  std::thread host([&] {
    PlaybackStop(channel, 1);
    stopped.store(true);
  });
  // The host has closed the file and is about to free the channel.
  const auto deadline = std::chrono::steady_clock::now() + kDefaultWait;
  // The deadline keeps a close that never comes from hanging the test; the count below then
  // reports it.
  while (engine_.Count(PlaybackOperation::kCloseFile, channel) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  EXPECT_EQ(engine_.Count(PlaybackOperation::kCloseFile, channel), 1);
  EXPECT_FALSE(stopped.load()) << "the record must outlive the callback";
  // The gate must open before the join, because the host thread is waiting for the callback held
  // there.
  held.gate.Open();
  host.join();
  engine_.JoinEngineThreads();
  EXPECT_TRUE(stopped.load());
  EXPECT_EQ(held.title, "Held");
  // With the channel released, a new picture is turned away, and the single departure shows that
  // the callback ran just once.
  EXPECT_EQ(engine_.DeliverPicture(static_cast<uint8_t>(channel), picture.frame), 0);
  EXPECT_EQ(held.gate.departures(), 1) << "no picture reaches the released channel";
}

}  // namespace
}  // namespace dvr::test
