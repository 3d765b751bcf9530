// Sixteen connections under load, for the thread sanitizer: engine threads
// deliver pictures, compressed frames, sound and breaks while the host logs
// in and out, switches displays, toggles motion copies and changes the
// volume. Afterwards every log entry is accounted for: one "Logout" per
// logout and per reported break, one "Login" per login and per successful
// relogin, as the engine counted them.
//
// The library is linked in, so that the virtual clock runs the relogin
// worker's timetable (seconds and minutes) in milliseconds.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "keepbook.h"
#include "platform/wave_out_scripted.h"
#include "streamdesk.h"
#include "tests/support/test_capturist_client.h"
#include "tests/support/test_database_client.h"
#include "tests/support/test_host_window.h"
#include "tests/support/test_live_engine.h"
#include "tests/support/virtual_clock.h"

namespace dvr::test {
namespace {

constexpr int kSlots = STREAMDESK_SLOT_COUNT;
constexpr auto kStressDuration = std::chrono::seconds(3);
constexpr auto kFeedPeriod = std::chrono::microseconds(2000);
constexpr auto kBreakPeriod = std::chrono::milliseconds(5);
constexpr auto kHostPeriod = std::chrono::milliseconds(1);
constexpr auto kSoundCardPeriod = std::chrono::milliseconds(2);
// Real time each virtual second of the relogin worker's sleeps takes.
constexpr auto kRealPausePerVirtualSecond = std::chrono::microseconds(1000);
// One relogin attempt in kReloginFailureEvery fails.
constexpr int kReloginFailureEvery = 3;
constexpr unsigned short kVolume = 0x8000;
constexpr std::size_t kMotionBufferSize = 352 * 288 * kPictureBytesPerPixel;
constexpr int kSlotsWithSound = 4;

// Device type codes by slot: recorders, both camera sub-families, type 31
// with its overlay, type 23 with its ServerExtra, and unknown devices.
constexpr std::array<uint16_t, kSlots> kDeviceTypes = {0, 20, 31, 24, 22, 23, 17, 25, 19, 32, 8, 29, 30, 26, 21, 27};

std::string AddressOf(int slot) { return "10.0.0." + std::to_string(slot); }

std::atomic<int64_t> g_pictures_seen{0};

// Reads the record (so that a stale one shows under the sanitizers) and counts it.
void CountPicture(uintptr_t, const void* record) {
  const volatile uint8_t first = *static_cast<const uint8_t*>(record);
  (void)first;
  g_pictures_seen.fetch_add(1);
}

class StreamdeskStressTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("DVR_AUDIO_DEVICE", "null", 1);
    clock_.SetRealPause(kRealPausePerVirtualSecond);
    for (int slot = 1; slot <= kSlots; ++slot) {
      engine_.SetDeviceType(slot, kDeviceTypes[static_cast<std::size_t>(slot - 1)]);
      engine_.SetSoundFlag(slot, slot <= kSlotsWithSound ? 1 : 0);
    }
    // New connections always connect, so that a logged-out slot is taken
    // again at once; relogin attempts fail now and then.
    engine_.SetConnectHook([this](int32_t, ConnectBlock& block, int32_t& result) {
      if (block.relogin_marker == 1 && relogin_attempts_.fetch_add(1) % kReloginFailureEvery == 0) result = 0;
    });
  }

  // Logs slot's device in as a new connection and starts its stream; the
  // slot must be the lowest free one.
  void LoginNew(int slot) {
    LoginParams params{};
    std::snprintf(params.address, sizeof params.address, "%s", AddressOf(slot).c_str());
    params.port = 8000;
    std::strcpy(params.user_name, "stress");
    const int sound_on = slot == 1 ? 1 : 0;
    EXPECT_EQ(Login(0, window_.handle(), &params, &sound_on, kVolume), slot);
    new_logins_.fetch_add(1);
    const DvrFrameCallbackPair pair{&CountPicture, 0};
    StartRun(static_cast<unsigned char>(slot), &pair, nullptr);
  }

  void StartFeeders() {
    for (int slot = 1; slot <= kSlots; ++slot) {
      FeedPlan plan;
      plan.slot = static_cast<uint8_t>(slot);
      plan.kinds = kDeliverPictures | kDeliverBits | (slot <= kSlotsWithSound ? kDeliverAudio : 0u);
      plan.period = kFeedPeriod;
      plan.picture = TestPicture(slot % 2 == 1 ? 704 : 352, slot % 2 == 1 ? 576 : 288);
      plan.picture.SetFieldHeight288(slot % 4 == 1).SetChannelNumber(slot % 3).SetTime(SampleTime());
      plan.bits.SetKind(static_cast<uint8_t>(slot % 8));
      engine_.StartFeeding(std::move(plan));
    }
  }

  // Reports breaks (and stalls) on occupied slots until stopped.
  void Break(std::mt19937& random) {
    constexpr std::array<int, 5> kCodes = {-1, -1, -2, -3, -4};
    while (!stop_.load()) {
      const int slot = 1 + static_cast<int>(random() % kSlots);
      const int code = kCodes[random() % kCodes.size()];
      {
        std::lock_guard lock(slot_mutexes_[static_cast<std::size_t>(slot - 1)]);
        engine_.ReportError(slot, code);
      }
      std::this_thread::sleep_for(kBreakPeriod);
    }
  }

  void SwitchMotionCopy(int slot, bool on) {
    auto& buffer = motion_buffers_[static_cast<std::size_t>(slot - 1)];
    if (on) {
      if (buffer == nullptr) buffer = std::make_unique<std::vector<uint8_t>>(kMotionBufferSize);
      EXPECT_NE(SetMotionSettingSwitch(static_cast<unsigned char>(slot), 1, buffer->data(),
                                       motion_events_[static_cast<std::size_t>(slot - 1)].handle()),
                0);
      return;
    }
    EXPECT_NE(SetMotionSettingSwitch(static_cast<unsigned char>(slot), 0, nullptr, nullptr), 0);
    buffer.reset();  // the host may free it as soon as the switch is off
  }

  // What the host does, on its own thread, until stopped.
  void Host(std::mt19937& random) {
    while (!stop_.load()) {
      const int slot = 1 + static_cast<int>(random() % kSlots);
      const auto byte_slot = static_cast<unsigned char>(slot);
      switch (random() % 8) {
        case 0: {
          std::lock_guard lock(slot_mutexes_[static_cast<std::size_t>(slot - 1)]);
          SwitchMotionCopy(slot, false);
          EXPECT_EQ(Logout(byte_slot), 1);
          host_logouts_.fetch_add(1);
          LoginNew(slot);
          break;
        }
        case 1:
          Switchdisplay(static_cast<unsigned char>(random() % 2), static_cast<unsigned char>(random() % 2),
                        static_cast<unsigned char>(random() % (kSlots + 2)), static_cast<int>(random() % 2));
          break;
        case 2:
          SwitchMotionCopy(slot, random() % 2 == 0);
          break;
        case 3:
          SetAudioVolume(static_cast<unsigned int>(random() & 0xFFFF));
          SetVolumeCtrl(static_cast<int>(random() % 2));
          break;
        case 4:
          SwitchAudio(byte_slot, static_cast<int>(random() % 2), static_cast<int>(random() % 2));
          break;
        case 5:
          SetMsgChannel(byte_slot);
          break;
        case 6:
          EXPECT_EQ(bHasAudio(byte_slot), slot <= kSlotsWithSound ? 1 : 0);
          break;
        default:
          Switchdisplay(0, 0, byte_slot, 1);  // show this connection alone
          break;
      }
      std::this_thread::sleep_for(kHostPeriod);
    }
    for (int slot = 1; slot <= kSlots; ++slot) SwitchMotionCopy(slot, false);
  }

  void CompleteSoundBlocks() {
    while (!stop_.load()) {
      sound_card_.CompleteBlock();
      std::this_thread::sleep_for(kSoundCardPeriod);
    }
  }

  int ReloginSuccesses() const {
    int successes = 0;
    for (const EngineCall& call : engine_.Calls(EngineOperation::kConnect)) {
      if (call.block != nullptr && call.block->relogin_marker == 1 && call.result == 1) ++successes;
    }
    return successes;
  }

  VirtualClock clock_;
  platform::ScriptedWaveOut sound_card_;
  TestLiveEngine engine_;
  TestHostWindow window_;
  TestCapturistClient capturist_;
  TestDatabaseClient database_;
  std::array<std::mutex, kSlots> slot_mutexes_;
  std::array<std::unique_ptr<std::vector<uint8_t>>, kSlots> motion_buffers_;
  std::array<TestHostEvent, kSlots> motion_events_;
  std::atomic<int> relogin_attempts_{0};
  std::atomic<int> new_logins_{0};
  std::atomic<int> host_logouts_{0};
  std::atomic<bool> stop_{false};
};

TEST_F(StreamdeskStressTest, SixteenConnectionsUnderLoadAccountForEveryLogEntry) {
  {
    ScopedClock installed(clock_);
    ASSERT_EQ(LiveDllInitial(database_.handle(), capturist_.handle(), engine_.engine()), 1);
    for (int slot = 1; slot <= kSlots; ++slot) LoginNew(slot);
    StartFeeders();

    std::thread host([this] {
      std::mt19937 random(1);
      Host(random);
    });
    std::thread breaker([this] {
      std::mt19937 random(2);
      Break(random);
    });
    std::thread sound_card([this] { CompleteSoundBlocks(); });
    std::this_thread::sleep_for(kStressDuration);
    stop_.store(true);
    host.join();
    breaker.join();
    engine_.StopFeeding();
    sound_card.join();
    LiveDllClose();
  }

  const int breaks = engine_.ErrorsReported(-1) + engine_.ErrorsReported(-2);
  const int relogins = ReloginSuccesses();
  std::printf("load: %d breaks, %d relogins, %d host logouts, %lld pictures at the host, %d frames at the companion\n",
              breaks, relogins, host_logouts_.load(), static_cast<long long>(g_pictures_seen.load()),
              capturist_.BitsCount(0));
  EXPECT_EQ(database_.Count(KEEPBOOK_LOG_LOGOUT), host_logouts_.load() + breaks + kSlots)
      << "every logout, every break and the logouts at close";
  EXPECT_EQ(database_.Count(KEEPBOOK_LOG_LOGIN), new_logins_.load() + relogins);
  EXPECT_EQ(window_.Count(STREAMDESK_MSG_CONNECTION_BROKEN), breaks);
  EXPECT_EQ(window_.Count(STREAMDESK_MSG_RELOGIN_DONE), relogins);
  int stalls_every_time = 0;
  for (const PostedMessage& message : window_.Messages(STREAMDESK_MSG_STALL)) stalls_every_time += message.lparam == 1;
  EXPECT_EQ(stalls_every_time, engine_.ErrorsReported(-4));

  std::set<std::string> addresses;
  for (int slot = 1; slot <= kSlots; ++slot) addresses.insert(AddressOf(slot));
  for (const DatabaseRow& row : database_.Rows()) EXPECT_EQ(addresses.count(row.text), 1u) << row.text;

  // The load did happen.
  EXPECT_GT(breaks, 0);
  EXPECT_GT(relogins, 0);
  EXPECT_GT(host_logouts_.load(), 0);
  EXPECT_GT(g_pictures_seen.load(), 0);
  EXPECT_GT(capturist_.BitsCount(0), 0);
  EXPECT_GT(sound_card_.Blocks().size(), 0u);
}

}  // namespace
}  // namespace dvr::test
